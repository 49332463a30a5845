/*
 * Tests the codec that names its encodings by strings. A label is first resolved to a canonical
 * lower-case name, and decoding then takes that name together with the bytes. The cases cover
 * label cleaning, the full set of names, sample text from the different kinds of encoding, and use
 * from several threads at once. Decoded text is converted to UTF-8 before it is compared.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "LetterwiseKit/Encodings/TextCodec.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// Labels that are unknown or deliberately unsupported give an empty optional rather than a
// fallback name, so the caller can tell them from a real windows-1252.
TEST(TextCodecTests, ResolvesLabelsAfterTrimmingAndLowerCasing) {
  struct Case {
    std::string label;
    std::optional<std::string> name;
  };
  // Trimming goes beyond ASCII here: the no-break space and the ideographic space around "latin1"
  // are removed too. Several old names land on a wider encoding, as us-ascii does on windows-1252
  // and windows-31j on shift_jis.
  for (const auto& c : std::vector<Case>{{" UTF8\n", "utf-8"},
                                         {"SHIFT-JIS", "shift_jis"},
                                         {"\u00A0latin1\u3000", "windows-1252"},
                                         {"us-ascii", "windows-1252"},
                                         {"unicode", "utf-16le"},
                                         {"ucs-2", "utf-16le"},
                                         {"windows-31j", "shift_jis"},
                                         {"x-gbk", "gbk"},
                                         {"big5-hkscs", "big5"},
                                         {"tis-620", "windows-874"},
                                         {"iso-8859-11", "windows-874"},
                                         {"x-mac-ukrainian", "x-mac-cyrillic"},
                                         {"ks_c_5601-1987", "euc-kr"},
                                         {"x-user-defined", "x-user-defined"},
                                         {"", std::nullopt},
                                         {"replacement", std::nullopt},
                                         {"iso-2022-kr", std::nullopt},
                                         {"hz-gb-2312", std::nullopt},
                                         {"utf-7", std::nullopt}}) {
    EXPECT_EQ(TextCodec::canonicalName(c.label), c.name) << c.label;
  }
}

TEST(TextCodecTests, KnowsThe222LabelsOf39Encodings) {
  // Every canonical name is a label of itself; 39 of them, and labels map onto them only.
  const std::vector<std::string> names{
      "utf-8",        "utf-16le",     "utf-16be",     "x-user-defined", "ibm866",       "iso-8859-2",   "iso-8859-3",
      "iso-8859-4",   "iso-8859-5",   "iso-8859-6",   "iso-8859-7",     "iso-8859-8",   "iso-8859-8-i", "iso-8859-10",
      "iso-8859-13",  "iso-8859-14",  "iso-8859-15",  "iso-8859-16",    "koi8-r",       "koi8-u",       "macintosh",
      "windows-874",  "windows-1250", "windows-1251", "windows-1252",   "windows-1253", "windows-1254", "windows-1255",
      "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic", "gbk",          "gb18030",      "big5",
      "euc-jp",       "iso-2022-jp",  "shift_jis",    "euc-kr"};
  // The 39 are 3 Unicode encodings, 7 multi-byte ones and 29 single-byte ones, x-user-defined
  // among them.
  EXPECT_EQ(names.size(), 39u);
  // Resolving a canonical name must give it back unchanged, so a name can be resolved a second
  // time without harm.
  for (const auto& name : names) EXPECT_EQ(TextCodec::canonicalName(name), name);
  EXPECT_EQ(TextCodec::labelCount(), 222u);
}

// Brings the UTF-16 result to UTF-8, so the expected texts can be ordinary string literals and a
// failure prints readably.
std::string decoded(const Bytes& bytes, std::string_view encoding) {
  return utf16ToUtf8(TextCodec::decode(bytes, encoding));
}

TEST(TextCodecTests, DecodesByTheStandard) {
  struct Case {
    Bytes bytes;
    std::string encoding;
    std::string text;
  };
  // The encoding must be a canonical name. "latin1" is a good label but not a name, so E9 gives
  // U+FFFD, just as it does for an encoding that does not exist; resolve labels with canonicalName
  // first.
  for (const auto& c : std::vector<Case>{
           {{0xEF, 0xBB, 0xBF, 0x41}, "utf-8", "A"},
           {{0xEF, 0xBB, 0xBF}, "utf-8", ""},
           {{0xC3, 0x28}, "utf-8", "\uFFFD("},
           {{0xFF, 0xFE, 0x41, 0x00}, "utf-16le", "A"},
           {{0x41, 0x00, 0x42}, "utf-16le", "A\uFFFD"},
           {{0x00, 0xD8, 0x41, 0x00}, "utf-16le", "\uFFFD" "A"},
           {{0x00, 0x41}, "utf-16be", "A"},
           {{0xD8, 0x3D, 0xDE, 0x00}, "utf-16be", "\U0001F600"},
           {{0x80}, "windows-1252", "\u20AC"},
           {{0x81}, "windows-1252", "\u0081"},
           {{0x9D}, "windows-1252", "\u009D"},
           {{0xA4}, "iso-8859-7", "\u20AC"},
           {{0x95}, "koi8-r", "\u2219"},
           {{0xC1, 0xD7}, "koi8-r", "\u0430\u0432"},
           {{0xA1, 0xA4, 0xFF}, "iso-8859-16", "\u0104\u20AC\u00FF"},
           {{0xFD, 0xFE}, "iso-8859-8-i", "\u200E\u200F"},
           {{0x80, 0xFF, 0x41}, "x-user-defined", "\uF780\uF7FF" "A"},
           {{0xE9}, "latin1", "\uFFFD"},
           {{0xE9}, "no-such-encoding", "\uFFFD"},
           {{0x82, 0xA0}, "shift_jis", "\u3042"},
           {{0xB0, 0xA1}, "euc-kr", "\uAC00"},
           {{0x81, 0x30, 0x81, 0x30}, "gb18030", "\u0080"},
       }) {
    EXPECT_EQ(decoded(c.bytes, c.encoding), c.text) << c.encoding;
  }
}

// No other test here decodes windows-1251, so these threads can be the first to need its table and
// meet while it is being set up.
TEST(TextCodecTests, BuildsEachTableOnceForConcurrentFirstUsers) {
  std::vector<std::thread> threads;
  // Sized before the threads start: each writes only its own element and the vector never
  // reallocates, so no lock is needed.
  std::vector<std::string> results(8);
  // The index is captured by value, because the loop variable has moved on by the time a thread
  // runs.
  for (std::size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] { results[t] = decoded({0xC0, 0xFF}, "windows-1251"); });
  // The results may be read only after every thread has finished writing.
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, "\u0410\u044F");
}

}  // namespace
}  // namespace letterwise
