#pragma once

#include <boost/json/value.hpp>
#include <optional>

#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"
#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {

// What every viewer shows: the parsed message and, when the engine gave evidence, its
// analysis.
struct LoadedMessage {
  ParsedMessage message;
  std::optional<MessageAnalysis> analysis;
};

boost::json::value toJson(const LoadedMessage& loaded);
template <>
LoadedMessage fromJson<LoadedMessage>(const boost::json::value& json);

}  // namespace letterwise
