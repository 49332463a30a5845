// Walks the field list of every record and holds each to the house rules of record JSON.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Json/JsonStream.hpp"
#include "LetterwiseKit/Links/LinkPrompt.hpp"
#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Mailbox/MessageSummary.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {
namespace {

// Tells the tests which keys may be left out of the JSON. OptionalText needs its own
// specialization because it is not a std::optional.
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <>
struct IsOptional<OptionalText> : std::true_type {};

// Picks out the fields written as JSON arrays, which are present even when empty.
template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};
template <>
struct IsList<Bytes> : std::false_type {};  // written as Base64 text

// Strips one optional layer, so a wrong value is chosen for the type inside: an optional string
// must refuse `true` just as a plain one does.
template <typename T>
struct Unwrapped {
  using Type = T;
};
template <typename T>
struct Unwrapped<std::optional<T>> {
  using Type = T;
};
template <>
struct Unwrapped<OptionalText> {
  using Type = std::string;
};

// Inside the generic lambdas decltype(field) is a const reference, which has to be stripped before
// its Value can be named.
template <typename Field>
using ValueOf = typename std::remove_cvref_t<Field>::Value;

// Calls `visit(field)` for each field of Record, in list order.
template <typename Record, typename Visit>
void forEachField(Visit&& visit) {
  // The fields differ in type, so they cannot be looped over. The comma fold calls visit on them
  // from left to right, which keeps the list order.
  std::apply([&](const auto&... field) { (visit(field), ...); }, JsonFieldList<Record>::fields);
}

// Records with no default value start from one of their own.
template <typename T>
T blank() {
  // The branch not taken is never instantiated, so T{} need not compile for MessageProblem.
  if constexpr (std::is_same_v<T, MessageProblem>)
    return MessageProblem(MessageProblem::Kind::damaged, {});
  else
    return T{};
}

// A value for every field, each unlike the others, so a key read into the wrong member shows.
// `full` fills optionals and puts one item in each list; otherwise both stay empty.
struct Sampler {
  bool full = true;
  int seed = 0;

  template <typename T>
  T make() {
    // Counts every call, including those for records, optionals and lists themselves. For a record
    // whose first field is an optional string, the record takes 1, the optional 2 and the string
    // 3, so the text is "value 3".
    ++seed;
    if constexpr (std::is_same_v<T, std::string>) {
      return "value " + std::to_string(seed);
    } else if constexpr (std::is_same_v<T, bool>) {
      // With only two values, neighbouring flags can be equal; the same goes for enums with few
      // cases.
      return seed % 2 == 0;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      return seed;
    } else if constexpr (std::is_same_v<T, double>) {
      // Halves, like the quarter steps used for dates below, are exact in binary, so equality
      // after a round trip is a fair demand.
      return seed + 0.5;
    } else if constexpr (std::is_same_v<T, Date>) {
      return Date::fromReferenceSeconds(seed * 1000.25);
    } else if constexpr (std::is_same_v<T, Bytes> || std::is_same_v<T, SharedBytes>) {
      // 0xff and 0 make sure the content is handled as bytes and not as text.
      return Bytes{static_cast<std::uint8_t>(seed), 0xff, 0};
    } else if constexpr (std::is_enum_v<T>) {
      constexpr auto cases = allCases<T>();
      return cases[static_cast<std::size_t>(seed) % cases.size()];
    } else if constexpr (IsOptional<T>::value) {
      if (!full) return std::nullopt;
      return make<typename T::value_type>();
    } else if constexpr (IsList<T>::value) {
      if (!full) return {};
      return {make<typename T::value_type>()};
    } else {
      // Goes through the record's own field list, so nested records are filled to any depth. A
      // field missing from the list keeps its default and is not tested.
      T record = blank<T>();
      forEachField<T>([&](const auto& field) { record.*field.member = make<ValueOf<decltype(field)>>(); });
      return record;
    }
  }
};

// A value of the wrong kind for a field of type V, and the sentence it must fail with.
template <typename V>
std::vector<std::pair<boost::json::value, std::string>> wrongValues(std::string_view record, std::string_view key) {
  std::string at = "The JSON of " + std::string(record) + ": \"" + std::string(key) + "\" ";
  if constexpr (std::is_same_v<V, std::string>) {
    return {{true, at + "is not a string."}};
  } else if constexpr (std::is_same_v<V, bool>) {
    return {{1, at + "is not a boolean."}};
  } else if constexpr (std::is_same_v<V, std::int64_t>) {
    // Neither a fraction nor a boolean may be quietly converted to an integer.
    return {{2.5, at + "is not an integer."}, {true, at + "is not an integer."}};
  } else if constexpr (std::is_same_v<V, double> || std::is_same_v<V, Date>) {
    // JSON text has no infinity or NaN, so these two can only be tried by placing them straight in
    // the tree.
    return {{"text", at + "is not a number."},
            {true, at + "is not a number."},
            {std::numeric_limits<double>::infinity(), at + "is not a finite number."},
            {std::numeric_limits<double>::quiet_NaN(), at + "is not a finite number."}};
  } else if constexpr (std::is_same_v<V, Bytes> || std::is_same_v<V, SharedBytes>) {
    return {{true, at + "is not a string."}, {"no*base64", at + "is not Base64."}};
  } else if constexpr (std::is_enum_v<V>) {
    return {{true, at + "is not a string."}, {"noSuchCase", at + "has the unknown value \"noSuchCase\"."}};
  } else if constexpr (IsList<V>::value) {
    return {{"text", at + "is not a list."}};
  } else {
    // A nested record names itself.
    return {{"text", "The JSON of " + std::string(JsonFieldList<V>::name) + " is not an object."}};
  }
}

// A Boost.JSON object iterates in insertion order, so the result shows the order in which the keys
// were written.
std::vector<std::string> keysOf(const boost::json::object& o) {
  std::vector<std::string> keys;
  for (const auto& item : o) keys.emplace_back(item.key());
  return keys;
}

template <typename Record>
std::vector<std::string> listedKeys(bool withOptionals) {
  std::vector<std::string> keys;
  forEachField<Record>([&](const auto& field) {
    if (withOptionals || !IsOptional<ValueOf<decltype(field)>>::value) keys.emplace_back(field.key);
  });
  return keys;
}

// Only JsonError is caught; any other exception escapes and fails the test. The closing text
// matches no expected sentence, so a decode that wrongly succeeds shows up as a mismatch.
std::string failureOf(const boost::json::value& json, auto decode) {
  try {
    decode(json);
  } catch (const JsonError& error) {
    return error.sentence();
  }
  return "(no failure)";
}

template <typename Record>
class RecordFieldListTests : public ::testing::Test {
 protected:
  static constexpr std::string_view name = JsonFieldList<Record>::name;
  // Static, so that tests can hand it to failureOf as a plain function.
  static Record decode(const boost::json::value& json) { return fromJson<Record>(json); }
  // A fresh Sampler starts counting from 0, so repeated calls build the same record.
  static Record full() { return Sampler{true}.make<Record>(); }
  static Record sparse() { return Sampler{false}.make<Record>(); }
};

using Records =
    ::testing::Types<MailAddress, MessageEvidence::Header, MessageEvidence::Attachment, MessageEvidence, ParsedMessage,
                     AnalysisLimits, Flag, AuthResult::Property, AuthResult, AuthRecord, Hop, StructureLine, LinkReport,
                     SenderIdentity, AuthenticationReport, RouteReport::Origin, RouteReport, MessageAnalysis,
                     AttachmentReport, DetectedType, LinkPolicy, LinkPrompt::Button, LinkPrompt, LoadedMessage,
                     MessageSummary, MessageProblem>;

struct RecordName {
  template <typename Record>
  static std::string GetName(int) {
    std::string name(JsonFieldList<Record>::name);
    // GoogleTest names may not contain dots.
    for (auto& c : name)
      if (c == '.') c = '_';
    return name;
  }
};

TYPED_TEST_SUITE(RecordFieldListTests, Records, RecordName);

TYPED_TEST(RecordFieldListTests, WritesEveryKeyInFieldOrderAndReadsEachBackIntoItsMember) {
  TypeParam record = this->full();
  auto json = toJson(record);
  EXPECT_EQ(keysOf(json.as_object()), listedKeys<TypeParam>(true));
  // Goes through text rather than decoding the tree directly, so escaping and number formatting
  // are covered as well.
  auto text = serializeJson(json);
  TypeParam back = this->decode(parseJson(text));
  EXPECT_TRUE(back == record) << text;
  // Writing the record again would reveal a difference that its == does not compare.
  EXPECT_EQ(serializeJson(toJson(back)), text);
}

TYPED_TEST(RecordFieldListTests, LeavesAbsentOptionalsOutButWritesEmptyLists) {
  TypeParam record = this->sparse();
  auto json = toJson(record);
  // An absent optional leaves no key at all, not a key holding null.
  EXPECT_EQ(keysOf(json.as_object()), listedKeys<TypeParam>(false));
  forEachField<TypeParam>([&](const auto& field) {
    if constexpr (IsList<ValueOf<decltype(field)>>::value) {
      EXPECT_TRUE(json.at(field.key).as_array().empty());
    }
  });
  EXPECT_TRUE(this->decode(json) == record) << serializeJson(json);
}

// The text written in pieces as the record is walked is the text of its JSON tree, key for key
// and byte for byte, with every optional present and with none.
TYPED_TEST(RecordFieldListTests, StreamsTheSameTextAsItsJsonTree) {
  for (const TypeParam& record : {this->full(), this->sparse()}) {
    std::ostringstream streamed;
    json::writeText(streamed, record);
    EXPECT_EQ(streamed.str(), serializeJson(toJson(record)));
  }
}

TYPED_TEST(RecordFieldListTests, AMissingOrNullRequiredKeyFailsNamingRecordAndKey) {
  auto json = toJson(this->full());
  forEachField<TypeParam>([&](const auto& field) {
    if constexpr (!IsOptional<ValueOf<decltype(field)>>::value) {
      std::string expected = "The JSON of " + std::string(this->name) + ": \"" + std::string(field.key) + "\" is missing.";
      // Each failure starts from a fresh copy of the complete JSON, so only the field at hand can
      // cause it.
      auto without = json;
      without.as_object().erase(field.key);
      EXPECT_EQ(failureOf(without, this->decode), expected);
      // For a required field null counts as missing and must give the same sentence, not one about
      // a wrong kind.
      auto null = json;
      null.as_object()[field.key] = nullptr;
      EXPECT_EQ(failureOf(null, this->decode), expected);
    }
  });
}

TYPED_TEST(RecordFieldListTests, AValueOfTheWrongKindFailsNamingRecordAndKey) {
  auto json = toJson(this->full());
  forEachField<TypeParam>([&](const auto& field) {
    using V = typename Unwrapped<ValueOf<decltype(field)>>::Type;
    // Optional fields are tried too: only null or a missing key means absent, and any other wrong
    // value must still fail.
    for (const auto& [wrong, expected] : wrongValues<V>(this->name, field.key)) {
      auto changed = json;
      changed.as_object()[field.key] = wrong;
      EXPECT_EQ(failureOf(changed, this->decode), expected) << serializeJson(wrong);
    }
  });
  // The outer value itself must be an object; an empty array is not taken as a record without
  // keys.
  EXPECT_EQ(failureOf(boost::json::array{}, this->decode), "The JSON of " + std::string(this->name) + " is not an object.");
}

TYPED_TEST(RecordFieldListTests, IgnoresUnknownKeysAndReadsNullAsAnAbsentOptional) {
  TypeParam record = this->full();
  auto json = toJson(record);
  json.as_object()["aKeyNoRecordHas"] = 1;
  EXPECT_TRUE(this->decode(json) == record);
  forEachField<TypeParam>([&](const auto& field) {
    if constexpr (IsOptional<ValueOf<decltype(field)>>::value) {
      auto null = json;
      null.as_object()[field.key] = nullptr;
      // Only the nulled member is cleared in the expected record, so the comparison also proves
      // that its neighbours kept their values.
      TypeParam expected = record;
      (expected.*field.member).reset();
      EXPECT_TRUE(this->decode(null) == expected) << field.key;
    }
  });
}

}  // namespace
}  // namespace letterwise
