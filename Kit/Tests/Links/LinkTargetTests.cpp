/*
 * Checks the vetting that turns a raw link string into a normalized target or refuses it. One
 * table serves two tests: the first compares each result with its row, the second feeds the same
 * inputs and some more awkward ones through vetting twice. The JSON test relies on that second
 * property, since a target is written as its address alone and vetted again when read.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Links/LinkTarget.hpp"

namespace letterwise {
namespace {

// The host stays none for refused rows, where it is not compared, and for mail addresses, which
// have no host.
struct Case {
  std::string input;
  std::optional<std::string> address;  // none: refused
  std::optional<std::string> host = std::nullopt;
};

// The count is of pieces, not bytes: "é" takes two bytes in UTF-8, so 4,086 of them make 8,172.
std::string repeated(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

const std::string web = "https://example.com/";  // 20 bytes

// Tabs and line breaks are removed even inside the host, while a plain space there refuses the
// address and one in the path becomes %20. Scheme and host are lower-cased, path and query keep
// their case. Other control characters and the marks that change text direction are refused. The
// length limit is inclusive: 20 + 8,172 = 8,192 bytes pass, and one more does not.
std::vector<Case> cases() {
  return {
      {"https://exa\nmple.com/\tx", "https://example.com/x", "example.com"},
      {"  \thttps://example.com/\r\n  ", "https://example.com/", "example.com"},
      {"https://example.com/a\u00A0b", "https://example.com/a%C2%A0b", "example.com"},  // kept inside
      {"HTTPS://ExAmple.COM/Path?Q=1#F", "https://example.com/Path?Q=1#F", "example.com"},
      {"http://bücher.de/ü", "http://xn--bcher-kva.de/%C3%BC", "xn--bcher-kva.de"},
      {"https://user@example.com:8080/a b", "https://user@example.com:8080/a%20b", "example.com"},
      {"https://example.com/\u00AD", "https://example.com/%C2%AD", "example.com"},  // above the C1 controls
      {web + repeated("a", 8192 - 20), web + repeated("a", 8192 - 20), "example.com"},
      {web + repeated("a", 8193 - 20), std::nullopt},
      {web + repeated("é", 4086) + "a", std::nullopt},  // 8,193 bytes in fewer characters
      {"https://example.com/?q=\u202Ex", std::nullopt},
      {"https://example.com/\u0085", std::nullopt},
      {"https://example.com/\u200E", std::nullopt},
      {"https://example.com/\u2066", std::nullopt},
      {"https://example.com/\u061C", std::nullopt},
      {"https://example.com/\x7f", std::nullopt},
      {"https://example.com/\x01", std::nullopt},
      {"mailto:", "mailto:"},
      {"MAILTO:ann@example.org?subject=hi there", "mailto:ann@example.org?subject=hi%20there"},
      {"ftp://x.org", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"data:text/html,hi", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"tel:+15551234", std::nullopt},
      {"https:///p", std::nullopt},
      {"https:/example.com", std::nullopt},
      {"http://", std::nullopt},
      {"example.com", std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {"http://exa mple.com/", std::nullopt},
  };
}

TEST(LinkTargetTests, VettingFollowsTheTable) {
  for (const auto& c : cases()) {
    const auto target = LinkTarget::make(c.input);
    const std::string shown = c.input.substr(0, 60);
    // Ends the test on a mismatch, so that the lines below do not unwrap an address that the row
    // does not have.
    ASSERT_EQ(target.has_value(), c.address.has_value()) << shown;
    if (!target) continue;
    EXPECT_EQ(target->address(), *c.address) << shown;
    EXPECT_EQ(target->host(), c.host) << shown;
    EXPECT_EQ(target->isMail(), target->scheme() == "mailto") << shown;
  }
  EXPECT_EQ(LinkTarget::maxLength, 8192u);
}

TEST(LinkTargetTests, EveryAcceptedTargetVetsAgainToAnEqualTarget) {
  std::vector<std::string> inputs;
  for (const auto& c : cases()) inputs.push_back(c.input);
  // These have no expected result of their own: a refused one is skipped, and an accepted one must
  // meet the two checks in the loop.
  for (std::string more : {"https://a.com/%zz", "http://%41.com/", "https://a.com/%25", "https://[::1]:8443/x",
                           "https://www.xn--bcher-kva.de/", "http://ехаmple.com/", "https://a.com/?a=b&c=%20#x y",
                           "https://a.com/\xff", "mailto:%E2%80%AEx@y.z"})
    inputs.push_back(more);
  inputs.push_back(web + repeated("é", 2000));  // accepted, but its percent-encoding outgrows the limit
  for (const auto& input : inputs) {
    const auto target = LinkTarget::make(input);
    if (!target) continue;
    // If a second pass changed the address, say %20 into %2520, a link would alter each time it
    // was written and read back.
    EXPECT_EQ(LinkTarget::make(target->address()), target) << input.substr(0, 60);
    EXPECT_LE(target->address().size(), LinkTarget::maxLength);
  }
  // The input has 20 + 4,000 = 4,020 bytes, but each "é" becomes the six bytes %C3%A9, which makes
  // 12,020. The limit therefore holds for the encoded address as well as for the input.
  EXPECT_EQ(LinkTarget::make(web + repeated("é", 2000)), std::nullopt);
  EXPECT_EQ(LinkTarget::make("http://ехаmple.com/")->host(), "xn--mple-43d3a6i.com");  // look-alike letters show
}

TEST(LinkTargetTests, JsonIsTheAddressVettedAgain) {
  const auto target = LinkTarget::make("https://Example.com/x");
  EXPECT_EQ(serializeJson(toJson(*target)), "\"https://example.com/x\"");
  EXPECT_EQ(fromJson<LinkTarget>(toJson(*target)), *target);
  // Reading applies the same vetting, so stored JSON cannot bring in an address that make refuses.
  // A value that is not a string fails with the same error type.
  EXPECT_THROW(fromJson<LinkTarget>(parseJson("\"ftp://x.org\"")), JsonError);
  EXPECT_THROW(fromJson<LinkTarget>(parseJson("1")), JsonError);
}

}  // namespace
}  // namespace letterwise
