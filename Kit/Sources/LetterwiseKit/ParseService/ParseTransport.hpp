#pragma once

// How the parse client reaches a parse service host: one encoded request with the open
// files it names, answered by the reply's bytes or by a transport failure.

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Model/Error.hpp"

namespace letterwise {

// Why a request got no reply. Two failures are equal when they are the same case and, for
// `unavailable`, say the same.
class TransportFailure : public Error {
 public:
  enum class Kind {
    unavailable,  // the service was not usable; the text says why
    stopped,      // the service's process ended while the request was open
    timedOut,     // no answer in time; the connection was given up
  };

  static TransportFailure unavailable(std::string text) { return TransportFailure(Kind::unavailable, std::move(text)); }
  static TransportFailure stopped() { return TransportFailure(Kind::stopped, "the parse service stopped"); }
  static TransportFailure timedOut() {
    return TransportFailure(Kind::timedOut, "the parse service did not answer in time");
  }

  friend bool operator==(const TransportFailure& a, const TransportFailure& b) {
    return a.kind == b.kind && (a.kind != Kind::unavailable || a.text == b.text);
  }

  Kind kind;
  std::string text;

 protected:
  const std::string& storedSentence() const noexcept override { return text; }

 private:
  TransportFailure(Kind kind, std::string text) : kind(kind), text(std::move(text)) {}
};

template <>
struct EnumNames<TransportFailure::Kind> {
  using K = TransportFailure::Kind;
  static constexpr std::array<std::pair<K, std::string_view>, 3> table{{
      {K::unavailable, "unavailable"},
      {K::stopped, "stopped"},
      {K::timedOut, "timedOut"},
  }};
};

class ParseTransport {
 public:
  // The reply's bytes, or why there is none.
  using Result = std::variant<Bytes, TransportFailure>;
  using Completion = std::function<void(Result result)>;

  virtual ~ParseTransport() = default;

  // Sends the encoded envelope with the open descriptors its spans index. The descriptors
  // belong to the transport from the call on and are closed by it whatever happens.
  // `timeout` is how long to wait for the answer, in seconds. `completion` is called exactly
  // once, on whatever thread the answer arrives on.
  virtual void send(Bytes request, std::vector<int> files, double timeout, Completion completion) = 0;
};

}  // namespace letterwise
