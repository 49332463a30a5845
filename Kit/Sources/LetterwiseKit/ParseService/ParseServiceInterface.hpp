#pragma once

// What a transport carries between the mailbox windows and the parse service: the name the
// service is reached under and its one call. Both ends speak only the JSON texts of
// ParseEnvelope and ParseReply, with the open files the envelope's spans name.

#include <functional>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

namespace ParseServiceInterface {

// The service's name, also the identifier in its Info.plist.
inline constexpr std::string_view serviceName = "app.letterwise.mac.parser";

// The one call: the envelope, the files, the reply callback.
inline constexpr std::string_view performCall = "perform:files:reply:";

}  // namespace ParseServiceInterface

// The service's side of the one call. `files` are open, read-only descriptors in the order
// the spans index them; from the call on they belong to the service, which closes every one
// when the request is done, answered or not. `reply` is called at most once, with the
// reply's JSON text; a service that ends before it answers never calls it.
class ParseServiceXPC {
 public:
  using Reply = std::function<void(Bytes reply)>;

  virtual ~ParseServiceXPC() = default;
  virtual void perform(Bytes envelope, std::vector<int> files, Reply reply) = 0;
};

}  // namespace letterwise
