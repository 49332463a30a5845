/*
 * Checks how single code points are sorted into scripts, how those scripts are named, and the two
 * judgements built on them: whether a text mixes scripts, and whether a text in one other script
 * could pass for Latin. The tables pair each input with its expected result, so a new rule is best
 * shown by a new row.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Links/Script.hpp"

namespace letterwise {
namespace {

using K = Script::Kind;

// Characters without a script of their own kind fall under the start of their block. The "@" is
// such a character while "7" and "-" are common, which is why "a@b" counts as mixed further down
// and "abc-123_x.y" does not.
TEST(ScriptTests, ScriptOfCodePoint) {
  const std::vector<std::pair<char32_t, Script>> cases{
      {U'a', K::latin},          {U'Z', K::latin},           {U'7', K::common},
      {U'-', K::common},         {U'@', Script::other(0)},   {0x00D7, Script::other(0x80)},
      {0x00E9, K::latin},        {0x00AD, K::invisible},     {0x200B, K::invisible},
      {0x0301, K::inherited},    {0x034F, K::invisible},     {0x0430, K::cyrillic},
      {0x03B1, K::greek},        {0x0660, K::arabic},        {0x0966, K::common},
      {0x0905, Script::other(0x900)}, {0x30FC, K::katakana}, {0x3001, K::common},
      {0x3005, K::han},          {0x3042, K::hiragana},      {0xAC00, K::hangul},
      {0x3105, K::bopomofo},     {0x0E01, K::thai},          {0x05D0, K::hebrew},
      {0x0531, K::armenian},     {0x10D0, K::georgian},      {0x13A0, K::cherokee},
      {0xFF10, K::common},       {0xFF21, Script::other(0xFF00)}, {0x3164, K::invisible},
      {0x20000, K::han},         {0x10400, Script::other(0x10400)},
  };
  for (const auto& [codePoint, script] : cases)
    EXPECT_EQ(Script::of(codePoint), script) << std::hex << static_cast<std::uint32_t>(codePoint);
}

TEST(ScriptTests, Names) {
  EXPECT_EQ(Script::other(0).name(), "U+0 block");
  EXPECT_EQ(Script::of(0x00D7).name(), "U+80 block");
  // A code point inside a block is rounded down to its start, 0x905 to 0x900, so two characters of
  // one block compare equal as scripts.
  EXPECT_EQ(Script::other(0x905).name(), "U+900 block");
  EXPECT_EQ(Script::other(0x10400).name(), "U+10400 block");
  EXPECT_EQ(Script(K::inherited).name(), "combining");
  EXPECT_EQ(Script(K::cyrillic).name(), "Cyrillic");
  EXPECT_EQ(Script(K::invisible).name(), "invisible");
}

TEST(ScriptTests, ScriptsInTextAndMixing) {
  struct Case {
    std::string text;
    std::set<Script> scripts;
    bool mixed;
  };
  // Common and combining characters leave no entry in the set, but invisible ones do. Several
  // scripts are not mixed when they are written together by custom, as Han with both kana or Latin
  // with Hangul and Han; Hangul with Hiragana is no such group.
  const std::vector<Case> cases{
      {"p\u0430ypal", {K::latin, K::cyrillic}, true},
      {"\u6771\u4EAC\u306E\u30AB\u30E1\u30E9", {K::han, K::hiragana, K::katakana}, false},
      {"abc\uD55C\uAD6D\u4E2D", {K::latin, K::hangul, K::han}, false},
      {"\uD55C\u3042", {K::hangul, K::hiragana}, true},
      {"abc-123_x.y", {K::latin}, false},
      {"ab\u200Bcd", {K::latin, K::invisible}, true},
      {"cafe\u0301", {K::latin}, false},
      {"a@b", {K::latin, Script::other(0)}, true},
      {"", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Script::scripts(c.text), c.scripts) << c.text;
    EXPECT_EQ(Script::isMixed(c.text), c.mixed) << c.text;
  }
}

TEST(ScriptTests, WholeScriptLookalikes) {
  // Two letters are enough for a verdict, and each has to resemble a Latin one. Latin text is
  // never its own lookalike.
  const std::vector<std::pair<std::string, bool>> cases{
      {"\u0441\u043E\u0441\u043E", true},          // "coco" in Cyrillic
      {"\u0441\u043E-\u0441\u043E", true},         // hyphens and digits are set aside first
      {"\u0441\u043E12\u0441\u043E", true},
      {"\u0430", false},                           // one letter is too little to judge
      {"\u0430-1", false},
      {"\u03B1\u03B2", false},                     // beta looks like no Latin letter
      {"\u03BF\u03B1", true},
      {"\u03BF\u0430", false},                     // two scripts
      {"coco", false},
      {"\u0441\u0442\u043E\u043B\u0431", false},   // a real Russian word with unlike letters
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Script::isWholeScriptLookalike(text), expected) << text;
}

}  // namespace
}  // namespace letterwise
