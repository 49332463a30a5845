/*
 * Feeds address header text to the parser and compares the whole entry tree it returns, mailboxes
 * and groups alike. Two small builders make the expected trees, and tables of input and result
 * drive two of the tests. The depth test generates nested groups instead, and the last test calls
 * the loose-address search by itself, comparing offsets rather than text.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/MIME/NativeAddressParser.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// A mailbox leaves the group unset. An entry with no address, such as Nobody, still holds an empty
// address string rather than nullopt.
NativeAddressEntry mailbox(JSString address, JSString name) { return {std::move(address), std::move(name), std::nullopt}; }

// The member list is set even when it is empty, which is how Empty:; differs from a mailbox
// without an address.
NativeAddressEntry group(JSString name, std::vector<NativeAddressEntry> members) {
  return {std::nullopt, std::move(name), std::move(members)};
}

struct AddressCase {
  JSString input;
  std::vector<NativeAddressEntry> expected;
};

TEST(NativeAddressParserTests, ReadsEveryShapeMailersWrite) {
  const AddressCase cases[] = {
      {u"a@b.c", {mailbox(u"a@b.c", u"")}},
      {u"John Doe <a@b.c>", {mailbox(u"a@b.c", u"John Doe")}},
      {u"a@b.c (John)", {mailbox(u"a@b.c", u"John")}},
      {u"\"Doe, John\" <a@b.c>", {mailbox(u"a@b.c", u"Doe, John")}},
      {u"\"Doe \\\"JD\\\" John\" <a@b.c>", {mailbox(u"a@b.c", u"Doe \"JD\" John")}},
      {u"a@b.c, d@e.f; g@h.i", {mailbox(u"a@b.c", u""), mailbox(u"d@e.f", u""), mailbox(u"g@h.i", u"")}},
      {u"Friends: a@b.c, d@e.f;", {group(u"Friends", {mailbox(u"a@b.c", u""), mailbox(u"d@e.f", u"")})}},
      {u"Empty:;", {group(u"Empty", {})}},
      {u"John a@b.c", {mailbox(u"a@b.c", u"John")}},
      {u"mail me at a@b.c now", {mailbox(u"a@b.c", u"mail me at now")}},
      {u"Name <garbage<a@b.c>", {mailbox(u"a@b.c", u"Name")}},
      {u"Nobody", {mailbox(u"", u"Nobody")}},
      {u"a@b.c <a@b.c>", {mailbox(u"a@b.c", u"")}},
      // A quoted name that looks like an address stays a name.
      {u"\"x@y.z\" <a@b.c>", {mailbox(u"a@b.c", u"x@y.z")}},
      {u"\"x@y.z\"", {mailbox(u"x@y.z", u"")}},
      {u"=?utf-8?Q?Jos=C3=A9?= <a@b.c>", {mailbox(u"a@b.c", u"José")}},
      // One base64 word (no padding) hiding a whole "Name <address>".
      {u"=?utf-8?B?SmFuZSA8YUBiLmM+?=", {mailbox(u"a@b.c", u"Jane")}},
      {u"=?utf-8?B?SmFuZQ?=", {mailbox(u"", u"Jane")}},
      {u"<a@b.c>, <d@e.f>", {mailbox(u"a@b.c", u""), mailbox(u"d@e.f", u"")}},
      {u"A <a@b.c> <d@e.f>", {mailbox(u"a@b.c", u"A d@e.f")}},
      {u"a\r\n b <c@d.e>", {mailbox(u"c@d.e", u"a  b")}},
      {u"", {}},
      {u",,;", {}},
      // A source route names hops, not the mailbox.
      {u"<@relay1.example,@relay2.example:user@host.example>", {mailbox(u"user@host.example", u"")}},
      {u"Name <@r.example:u@h.example>, d@e.f", {mailbox(u"u@h.example", u"Name"), mailbox(u"d@e.f", u"")}},
      // White space inside quotes belongs to the name.
      {u"First\" M. \"Last <a@b.c>", {mailbox(u"a@b.c", u"First M. Last")}},
      {u"\"  Doe  \" <a@b.c>", {mailbox(u"a@b.c", u"Doe")}},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(utf16ToUtf8(c.input));
    EXPECT_EQ(NativeAddressParser::parse(c.input), c.expected);
  }
}

TEST(NativeAddressParserTests, NestedGroupsStopAtTheDepthLimit) {
  auto nested = [](int levels) {
    JSString text;
    for (int i = 0; i < levels; ++i) text += u"g:";
    text += u"a@b.c";
    return text;
  };
  // A group's members are parsed one level deeper; groups inside groups are flattened.
  std::vector<NativeAddressEntry> shallow = NativeAddressParser::parse(nested(3));
  ASSERT_EQ(shallow.size(), 1u);
  EXPECT_EQ(shallow[0].name, u"g");
  EXPECT_EQ(shallow[0].group, std::vector<NativeAddressEntry>{mailbox(u"a@b.c", u"")});

  std::vector<NativeAddressEntry> deep = NativeAddressParser::parse(nested(60));
  // Sixty levels pass the limit, so the innermost address is dropped while the outer group
  // survives with an empty list. Too much nesting is not an error.
  ASSERT_EQ(deep.size(), 1u);
  EXPECT_EQ(deep[0].group, std::vector<NativeAddressEntry>{});
  EXPECT_TRUE(NativeAddressParser::parse(u"a@b.c", NativeAddressParser::maxDepth + 1).empty());
}

TEST(NativeAddressParserTests, FindsLooseAddressesLikeABacktrackingSearch) {
  using Match = std::optional<std::pair<std::size_t, std::size_t>>;
  struct Case {
    JSString text;
    Match expected;
  };
  const Case cases[] = {
      {u"mail me at a@b.c now", Match{{10, 17}}},
      {u"a@b.c", Match{{0, 5}}},
      {u"no address here", std::nullopt},
      {u"@b.c", std::nullopt},
      {u"a@", std::nullopt},
      {u"x a@b.. y", Match{{1, 5}}},
      {u".a@b.c", Match{{1, 6}}},
      {u"a@b@c d", Match{{0, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16ToUtf8(c.text));
    EXPECT_EQ(NativeAddressParser::findLooseAddress(c.text), c.expected);
  }
}

}  // namespace
}  // namespace letterwise
