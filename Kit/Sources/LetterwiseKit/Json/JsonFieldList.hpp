#pragma once

// A record's JSON is described once, as its name and a list of (key, member) pairs that both
// directions walk: writing in list order, reading by member, so the order of a struct's
// fields can change without values trading places.

#include <string_view>
#include <tuple>

namespace letterwise {

namespace json {

// How a field's value is written where its type alone does not settle it.
struct ByType {};       // by the overloads for its type
struct WholeNumber {};  // a double whose whole values are written as integers (60, not 6E1)
struct UnixDate {};     // a Date as seconds since 1970, whole ones as integers
inline constexpr WholeNumber wholeNumber{};
inline constexpr UnixDate unixDate{};

}  // namespace json

template <typename Record, typename Member, typename Kind = json::ByType>
struct JsonField {
  using Value = Member;

  std::string_view key;
  Member Record::*member;
  Kind kind{};
};

template <typename Record, typename Member>
constexpr JsonField<Record, Member> jsonField(std::string_view key, Member Record::*member) {
  return {key, member};
}

// A field written in a kind of its own: jsonField("at", &X::at, json::unixDate).
template <typename Record, typename Member, typename Kind>
constexpr JsonField<Record, Member, Kind> jsonField(std::string_view key, Member Record::*member, Kind kind) {
  return {key, member, kind};
}

// Each record specialises this with `name` (as error sentences call it) and `fields`, a
// tuple of jsonField(...) in the order the keys are written.
template <typename Record>
struct JsonFieldList;

template <typename Record>
concept HasJsonFieldList = requires {
  JsonFieldList<Record>::name;
  JsonFieldList<Record>::fields;
};

// A record that is one of several cases, declared once like a field list: `name` (as error
// sentences call it), `variant` (the member holding the case) and `cases`, a tuple of
// jsonField("key", &Case::member) in the variant's order, where each case is a struct of that
// one member. An optional member is written as the case without its value when absent.
template <typename Record>
struct JsonCaseList;

template <typename Record>
concept HasJsonCaseList = requires {
  JsonCaseList<Record>::name;
  JsonCaseList<Record>::variant;
  JsonCaseList<Record>::cases;
};

}  // namespace letterwise
