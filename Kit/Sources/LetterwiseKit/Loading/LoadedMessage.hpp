#pragma once

#include <boost/json/value.hpp>
#include <memory>
#include <optional>

#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"
#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {

struct ShownBody;

// What every viewer shows: the parsed message and, when the engine gave evidence, its
// analysis.
struct LoadedMessage {
  ParsedMessage message;
  std::optional<MessageAnalysis> analysis;
  // The HTML body as the preview's parsing process reduced it for drawing, when it came so;
  // not part of the record's JSON.
  std::shared_ptr<const ShownBody> shownBody = nullptr;

  friend bool operator==(const LoadedMessage&, const LoadedMessage&) = default;
};

template <>
struct JsonFieldList<LoadedMessage> {
  static constexpr std::string_view name = "LoadedMessage";
  static constexpr auto fields = std::tuple{
      jsonField("message", &LoadedMessage::message),
      jsonField("analysis", &LoadedMessage::analysis),
  };
};

boost::json::value toJson(const LoadedMessage& loaded);
template <>
LoadedMessage fromJson<LoadedMessage>(const boost::json::value& json);

}  // namespace letterwise
