/*
 * Splits one Received header into its date and its clauses. parse cuts at the last semicolon
 * outside parentheses, hands the text after it to MailDate and the text before it to ClauseReader,
 * whose table maps each keyword found to its value. The from, by and with values are then tidied,
 * and the sending address is searched for in the from value. A piece that is missing or unreadable
 * leaves its field empty without disturbing the others. Hop is carried to and from JSON by its
 * field list.
 */
#include "LetterwiseKit/Analysis/Headers/ReceivedHeaders.hpp"

#include <algorithm>
#include <map>

#include "LetterwiseKit/Analysis/Headers/HeaderText.hpp"
#include "LetterwiseKit/Analysis/Headers/MailDate.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace ReceivedParser {
namespace {

bool isKeyword(std::string_view lower) { return std::find(keywords.begin(), keywords.end(), lower) != keywords.end(); }

// Reads "from … by … with …" into clause values by keyword. Comments stay in the values with
// their parentheses; keywords inside comments are never keywords, and a keyword already
// read is an ordinary word.
class ClauseReader {
 public:
  // At depth 0 characters gather in word_ until a separator lets takeWord judge the word; inside a
  // comment they go straight to value_. "from a.example (b) by c" gives from "a.example (b)" and
  // by "c". The table is moved out at the end, so a reader serves for one call.
  std::map<std::string, std::string, std::less<>> read(std::string_view text) {
    for (char c : text) {
      const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      if (!space && c != '(' && c != ')') {
        (depth_ == 0 ? word_ : value_) += c;
        continue;
      }
      if (depth_ == 0) takeWord();
      word_.clear();
      if (space) {
        value_ += ' ';
      } else if (c == '(') {
        ++depth_;
        value_ += c;
      } else {
        // A stray ")" must not take the unsigned depth below zero, or the rest of the text would
        // count as a comment.
        if (depth_ > 0) --depth_;
        value_ += c;
      }
    }
    if (depth_ == 0) takeWord();
    // The last clause has no later keyword to store it.
    if (keyword_) table_[*keyword_] = std::string(trimSpacesAndTabs(value_));
    return std::move(table_);
  }

 private:
  void takeWord() {
    const std::string lower = unicode::toLowerFull(word_);
    if (isKeyword(lower) && !table_.contains(lower)) {
      // A new keyword closes the clause before it. Text ahead of the first keyword has no clause
      // and is dropped by the clear below.
      if (keyword_) table_[*keyword_] = std::string(trimSpacesAndTabs(value_));
      keyword_ = lower;
      value_.clear();
    } else {
      value_ += word_;
    }
  }

  std::size_t depth_ = 0;
  std::string word_;
  std::string value_;
  std::optional<std::string> keyword_;
  std::map<std::string, std::string, std::less<>> table_;
};

// A digit or any other character with a Unicode numeric value, as the first of a word.
bool startsNumeric(std::string_view token) {
  if (token.empty()) return false;
  return unicode::hasNumericType(utf8CodePointAt(token, 0).codePoint);
}

bool isAddressLike(std::string_view token) {
  return (token.find('.') != std::string_view::npos && startsNumeric(token)) ||
         std::count(token.begin(), token.end(), ':') >= 2;
}

std::optional<std::string> canonicalText(std::string_view text) {
  if (auto address = IPAddress::canonical(text)) return address->text;
  return std::nullopt;
}

std::optional<std::string> bracketedAddress(std::string_view text) {
  // Each literal is searched for after the previous one, so the walk ends with the text.
  for (std::size_t from = 0;;) {
    const auto open = text.find('[', from);
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = text.find(']', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (auto address = canonicalText(text.substr(open + 1, close - open - 1))) return address;
    from = close + 1;
  }
}

std::optional<std::string> wordAddress(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ' && text[i] != '(' && text[i] != ')' && text[i] != '=' && text[i] != ',')
      continue;
    std::string_view token = text.substr(start, i - start);
    start = i + 1;
    while (!token.empty() && (token.front() == '[' || token.front() == ']')) token.remove_prefix(1);
    while (!token.empty() && (token.back() == '[' || token.back() == ']')) token.remove_suffix(1);
    if (token.empty() || !isAddressLike(token)) continue;
    if (auto address = canonicalText(token)) return address;
  }
  return std::nullopt;
}

}  // namespace

// Parentheses are counted so that the ";" in "by a (x; y); 1 Jan 2024 10:00" within the comment is
// passed over and the one before the date is found.
std::optional<std::size_t> lastTopLevelSemicolon(std::string_view text) {
  std::optional<std::size_t> last;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')') {
      if (depth > 0) --depth;
    } else if (text[i] == ';' && depth == 0) {
      last = i;
    }
  }
  return last;
}

std::string firstWord(std::string_view text) { return std::string(text.substr(0, text.find(' '))); }

std::optional<std::string> ipAddress(std::string_view fromClause) {
  if (auto address = bracketedAddress(fromClause)) return address;
  return wordAddress(fromClause);
}

Result parse(std::string_view value) {
  Result result;
  std::string_view clauses = value;
  if (const auto semicolon = lastTopLevelSemicolon(value)) {
    clauses = value.substr(0, *semicolon);
    result.rawDate = std::string(trimSpacesAndTabs(value.substr(*semicolon + 1)));
    // The raw text stays in the result even when no date can be read from it.
    result.date = MailDate::parse(*result.rawDate);
  }
  const auto table = ClauseReader().read(clauses);
  if (const auto it = table.find("from"); it != table.end()) {
    result.from = collapseSpacesAndTabs(it->second);
    result.ip = ipAddress(it->second);
  }
  if (const auto it = table.find("by"); it != table.end()) result.by = firstWord(collapseSpacesAndTabs(it->second));
  // Collapsing comes after stripping, since a removed comment leaves the spaces on both its sides:
  // "ESMTP (x) y" would otherwise keep two.
  if (const auto it = table.find("with"); it != table.end())
    result.with = collapseSpacesAndTabs(HeaderText::strippingComments(it->second));
  return result;
}

}  // namespace ReceivedParser

boost::json::value toJson(const Hop& hop) { return json::writeFields(hop); }

template <>
Hop fromJson<Hop>(const boost::json::value& v) {
  return json::readFields<Hop>(v);
}

}  // namespace letterwise
