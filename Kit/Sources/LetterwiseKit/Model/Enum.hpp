#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace letterwise {

// Each closed set specialises EnumNames with its cases in declared order and their raw
// values; the functions below give every enum the same conversions and case list.
template <typename E>
struct EnumNames;

template <typename E>
constexpr std::string_view toString(E value) {
  for (const auto& [item, name] : EnumNames<E>::table)
    if (item == value) return name;
  return {};
}

template <typename E>
constexpr std::optional<E> fromString(std::string_view name) {
  for (const auto& [item, itemName] : EnumNames<E>::table)
    if (itemName == name) return item;
  return std::nullopt;
}

template <typename E>
constexpr auto allCases() {
  constexpr auto& table = EnumNames<E>::table;
  std::array<E, table.size()> cases{};
  for (std::size_t i = 0; i < table.size(); ++i) cases[i] = table[i].first;
  return cases;
}

}  // namespace letterwise
