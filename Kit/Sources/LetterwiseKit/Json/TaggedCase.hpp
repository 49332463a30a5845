#pragma once

// A tagged variant in JSON: an object with exactly one key, the name of its case, whose
// object holds the case's value under "_0" ({"load":{"_0":{...}}}). Keys that name no case
// are ignored, so a newer peer may add cases an older one skips.

#include <array>
#include <boost/json.hpp>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"


namespace letterwise::json {

// The one case key of a tagged-variant object, or a JsonError "Invalid number of keys found,
// expected one." when it holds none of `cases` or more than one.
std::string_view caseKey(const boost::json::value& json, std::span<const std::string_view> cases,
                         std::string_view record);
inline std::string_view caseKey(const boost::json::value& json, std::initializer_list<std::string_view> cases,
                                std::string_view record) {
  return caseKey(json, std::span(cases.begin(), cases.size()), record);
}

// The value of a case, required: a missing "_0" or a null fails naming the record and case.
const boost::json::value& caseValue(const boost::json::value& json, std::string_view key, std::string_view record);

// The value of a case whose value is optional: none when "_0" is missing or null.
const boost::json::value* optionalCaseValue(const boost::json::value& json, std::string_view key,
                                            std::string_view record);

// {"<key>":{"_0":value}}, and {"<key>":{}} for a case without its optional value.
boost::json::value tagged(std::string_view key, boost::json::value value);
boost::json::value taggedWithoutValue(std::string_view key);

template <typename T>
boost::json::value caseOf(std::string_view key, const T& value) {
  return tagged(key, valueOf(value));
}

template <typename T>
boost::json::value caseOf(std::string_view key, const std::optional<T>& value) {
  return value ? tagged(key, valueOf(*value)) : taggedWithoutValue(key);
}

template <typename T>
T readCaseValue(const boost::json::value& json, std::string_view key, std::string_view record, As<T>) {
  const std::string valueKey = std::string(key) + "._0";
  return readValue(caseValue(json, key, record), As<T>{}, Place{record, valueKey});
}

template <typename T>
std::optional<T> readCaseValue(const boost::json::value& json, std::string_view key, std::string_view record,
                               As<std::optional<T>>) {
  const auto* value = optionalCaseValue(json, key, record);
  if (!value) return std::nullopt;
  const std::string valueKey = std::string(key) + "._0";
  return readValue(*value, As<T>{}, Place{record, valueKey});
}

// A whole tagged record through its case list.
template <HasJsonCaseList Record>
boost::json::value writeCase(const Record& record) {
  using List = JsonCaseList<Record>;
  boost::json::value out;
  const auto& variant = record.*List::variant;
  auto writeIf = [&]<typename Case, typename Member>(const JsonField<Case, Member>& field) {
    if (const auto* value = std::get_if<Case>(&variant)) out = caseOf(field.key, value->*field.member);
  };
  std::apply([&](const auto&... field) { (writeIf(field), ...); }, List::cases);
  return out;
}

template <HasJsonCaseList Record>
Record readCase(const boost::json::value& json) {
  using List = JsonCaseList<Record>;
  constexpr std::string_view name = List::name;
  const auto keys = std::apply(
      [](const auto&... field) { return std::array<std::string_view, sizeof...(field)>{field.key...}; }, List::cases);
  const std::string_view key = caseKey(json, keys, name);
  Record record;
  auto readIf = [&]<typename Case, typename Member>(const JsonField<Case, Member>& field) {
    if (key != field.key) return false;
    record.*List::variant = Case{readCaseValue(json, key, name, As<Member>{})};
    return true;
  };
  std::apply([&](const auto&... field) { (readIf(field) || ...); }, List::cases);
  return record;
}

}  // namespace letterwise::json
