/*
 * Reads a date text into milliseconds since the start of 1970 in UTC, and converts between
 * calendar dates and day numbers. A scanner cuts the text into tokens with one token of
 * look-ahead. The strict ISO reader goes first; if the text does not fit, it hands its current
 * token to the looser reader, which carries on with the fields stored so far. Day, time and zone
 * each check and complete their own fields before the value is computed, so their write steps must
 * come before the components are used. A text that names no zone is converted with the caller's
 * time zone.
 */
#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "LetterwiseKit/Text/Ascii.hpp"


namespace letterwise::NativeJSDate {
namespace {

// Nine digits are at most 999999999, which fits an int.
constexpr int maxSignificantDigits = 9;
constexpr std::int64_t maxYear = 1000000;
// The range of an ECMAScript time value: 100 million days on either side of 1970.
constexpr double maxTimeMs = 8.64e15;
// A local time may lie up to a month beyond the range before its zone is applied.
constexpr double maxLocalTimeMs = 8640002678400000.0;
constexpr std::int64_t maxZoneSeconds = std::int64_t{1} << 30;
constexpr double msPerDay = 86400000.0;

// `invalid` is the type of a word that is not in the table; its token is still a keyword.
enum class KeywordType { invalid, monthName, amPm, timeZoneName, timeSeparator };

// Places of the prefix beyond a short word are 0. The value depends on the type: the month's
// number, the hours to add for am or pm, or a zone's offset in whole hours.
struct Keyword {
  std::array<char16_t, 3> prefix;
  KeywordType type;
  int value;
};

// The order matters: the first row whose prefix matches wins.
constexpr std::array<Keyword, 27> keywords{{
    {{u'j', u'a', u'n'}, KeywordType::monthName, 1},
    {{u'f', u'e', u'b'}, KeywordType::monthName, 2},
    {{u'm', u'a', u'r'}, KeywordType::monthName, 3},
    {{u'a', u'p', u'r'}, KeywordType::monthName, 4},
    {{u'm', u'a', u'y'}, KeywordType::monthName, 5},
    {{u'j', u'u', u'n'}, KeywordType::monthName, 6},
    {{u'j', u'u', u'l'}, KeywordType::monthName, 7},
    {{u'a', u'u', u'g'}, KeywordType::monthName, 8},
    {{u's', u'e', u'p'}, KeywordType::monthName, 9},
    {{u'o', u'c', u't'}, KeywordType::monthName, 10},
    {{u'n', u'o', u'v'}, KeywordType::monthName, 11},
    {{u'd', u'e', u'c'}, KeywordType::monthName, 12},
    {{u'a', u'm', 0}, KeywordType::amPm, 0},
    {{u'p', u'm', 0}, KeywordType::amPm, 12},
    {{u'u', u't', 0}, KeywordType::timeZoneName, 0},
    {{u'u', u't', u'c'}, KeywordType::timeZoneName, 0},
    {{u'z', 0, 0}, KeywordType::timeZoneName, 0},
    {{u'g', u'm', u't'}, KeywordType::timeZoneName, 0},
    {{u'c', u'd', u't'}, KeywordType::timeZoneName, -5},
    {{u'c', u's', u't'}, KeywordType::timeZoneName, -6},
    {{u'e', u'd', u't'}, KeywordType::timeZoneName, -4},
    {{u'e', u's', u't'}, KeywordType::timeZoneName, -5},
    {{u'm', u'd', u't'}, KeywordType::timeZoneName, -6},
    {{u'm', u's', u't'}, KeywordType::timeZoneName, -7},
    {{u'p', u'd', u't'}, KeywordType::timeZoneName, -7},
    {{u'p', u's', u't'}, KeywordType::timeZoneName, -8},
    {{u't', 0, 0}, KeywordType::timeSeparator, 0},
}};

// The rows whose prefix starts with each letter, in table order: a value can be a
// mebibyte of one-letter words, each looked up.
class KeywordIndex {
 public:
  KeywordIndex() {
    for (std::size_t row = 0; row < keywords.size(); ++row) {
      // Every prefix in the table has to start with a letter from a to z, or this index would
      // leave the array.
      std::vector<std::uint8_t>& rows = byLetter_[keywords[row].prefix[0] - u'a'];
      rows.push_back(static_cast<std::uint8_t>(row));
    }
  }
  const Keyword* find(const std::array<char16_t, 3>& prefix) const {
    // Folding can yield units outside a to z: "[" becomes "{", and letters beyond ASCII come
    // through as well.
    if (prefix[0] < u'a' || prefix[0] > u'z') return nullptr;
    for (std::uint8_t row : byLetter_[prefix[0] - u'a']) {
      const Keyword& keyword = keywords[row];
      // The zeros are compared too, so the row for "ut" matches only a word of exactly two units.
      if (keyword.prefix[1] == prefix[1] && keyword.prefix[2] == prefix[2]) return &keyword;
    }
    return nullptr;
  }

 private:
  std::array<std::vector<std::uint8_t>, 26> byLetter_;
};

// The index is built on the first call. The result points into the constant table and stays valid.
const Keyword* keywordWithPrefix(const std::array<char16_t, 3>& prefix) {
  static const KeywordIndex index;
  return index.find(prefix);
}

// The kind decides which fields mean something: value and length for numbers and keywords,
// keywordType for keywords, symbol for symbols.
struct Token {
  enum class Kind { number, symbol, keyword, whitespace, unknown, endOfInput, invalid };
  Kind kind = Kind::invalid;
  int value = 0;            // a number's value or a keyword's value
  std::size_t length = 0;   // units of a number or a keyword
  char16_t symbol = 0;
  KeywordType keywordType = KeywordType::invalid;

  static Token of(Kind kind) { return Token{kind}; }
  bool isNumber() const { return kind == Kind::number; }
  bool isFixedLengthNumber(std::size_t n) const { return isNumber() && length == n; }
  bool isSymbol(char16_t c) const { return kind == Kind::symbol && symbol == c; }
  bool isSign() const { return isSymbol(u'+') || isSymbol(u'-'); }
  // Meaningful only after isSign; any symbol other than "-" counts as plus.
  int sign() const { return symbol == u'-' ? -1 : 1; }
  bool isKeyword() const { return kind == Kind::keyword; }
  bool isKeywordType(KeywordType type) const { return isKeyword() && keywordType == type; }
  // The length tells "z" apart from "ut", "utc" and "gmt", which have the same type and value.
  bool isKeywordZ() const { return isKeywordType(KeywordType::timeZoneName) && length == 1 && value == 0; }
  bool isEnd() const { return kind == Kind::endOfInput; }
  bool isWhitespace() const { return kind == Kind::whitespace; }
  bool isInvalid() const { return kind == Kind::invalid; }
};

// Takes in every unit from "A" up that is not white space, so "[", "_" and letters beyond ASCII
// are part of words.
bool isWordUnit(char16_t u) { return u >= 0x41 && !NJS::isWhitespace(u); }

// One token of look-ahead over the text; every unit is consumed by exactly one token, so a
// whole parse is linear in the text.
class Scanner {
 public:
  // Scans the first token at once, so that peek() is valid from the start.
  explicit Scanner(JSStringView text) : text_(text) { peek_ = scan(); }

  const Token& peek() const { return peek_; }
  // Returns the token that was being peeked at and scans the one after it. At the end it goes on
  // returning endOfInput.
  Token next() {
    Token current = peek_;
    peek_ = scan();
    return current;
  }
  // Consumes the symbol only if it is the next token; otherwise nothing changes.
  bool skipSymbol(char16_t c) {
    if (!peek_.isSymbol(c)) return false;
    next();
    return true;
  }

 private:
  // A zero unit ends the text as well, and what follows it is ignored.
  bool atEnd() const { return pos_ >= text_.size() || text_[pos_] == 0; }

  Token scan() {
    if (atEnd()) return Token::of(Token::Kind::endOfInput);
    char16_t u = text_[pos_];
    if (ascii::isDigit(u)) return scanNumber();
    if (u == u':' || u == u'-' || u == u'+' || u == u'.' || u == u')') {
      ++pos_;
      Token token = Token::of(Token::Kind::symbol);
      token.symbol = u;
      return token;
    }
    if (isWordUnit(u)) return scanWord();
    if (NJS::isWhitespace(u)) {
      ++pos_;
      return Token::of(Token::Kind::whitespace);
    }
    // A whole comment becomes one unknown token, which the legacy rules step over.
    if (u == u'(') {
      skipComment();
      return Token::of(Token::Kind::unknown);
    }
    ++pos_;
    return Token::of(Token::Kind::unknown);
  }

  Token scanNumber() {
    // Leading zeros add to the length but not to the significant digits: "007" has value 7 and
    // length 3. The length is what tells a four-digit year or a two-digit month.
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] == u'0') ++pos_;
    int value = 0;
    int significant = 0;
    while (pos_ < text_.size() && ascii::isDigit(text_[pos_])) {
      // Digits past the ninth are read but cannot change the value.
      if (significant < maxSignificantDigits) value = value * 10 + (text_[pos_] - u'0');
      ++significant;
      ++pos_;
    }
    Token token = Token::of(Token::Kind::number);
    token.value = value;
    token.length = pos_ - start;
    return token;
  }

  Token scanWord() {
    std::size_t start = pos_;
    std::array<char16_t, 3> prefix{0, 0, 0};
    while (pos_ < text_.size() && isWordUnit(text_[pos_])) {
      std::size_t index = pos_ - start;
      // Setting this bit turns A-Z into a-z, the case of the table.
      if (index < 3) prefix[index] = static_cast<char16_t>(text_[pos_] | 0x20);
      ++pos_;
    }
    Token token = Token::of(Token::Kind::keyword);
    token.length = pos_ - start;
    if (const Keyword* keyword = keywordWithPrefix(prefix)) {
      // Only month names may be longer than their prefix, so "September" is month 9 and any word
      // starting with "mar" is March. "Estonia" has the prefix of "est" but stays an invalid
      // keyword.
      if (token.length <= 3 || keyword->type == KeywordType::monthName) {
        token.keywordType = keyword->type;
        token.value = keyword->value;
      }
    }
    return token;
  }

  // Called with the position on "(", so the first round raises the depth to 1 and the decrement
  // cannot go below zero. Nested comments are skipped along with the outer one, and an unclosed
  // one runs to the end of the text.
  void skipComment() {
    std::size_t depth = 0;
    while (!atEnd()) {
      char16_t u = text_[pos_++];
      if (u == u'(') {
        ++depth;
      } else if (u == u')') {
        if (--depth == 0) return;
      }
    }
  }

  JSStringView text_;
  std::size_t pos_ = 0;
  Token peek_;
};

bool isMonth(int n) { return n >= 1 && n <= 12; }
// Allows 31 for every month. A day past the month's end carries over in daysFromCivil, so 30
// February 2023 counts as 2 March.
bool isDay(int n) { return n >= 1 && n <= 31; }
bool isHour(int n) { return n >= 0 && n <= 23; }
bool isMinute(int n) { return n >= 0 && n <= 59; }
bool isSecond(int n) { return n >= 0 && n <= 59; }
bool isMillisecond(int n) { return n >= 0 && n <= 999; }

// Reads the digits as a fraction of a second, cut to thousandths: "5" gives 500, "25" gives 250,
// and "123456" is divided by 1000 to give 123.
int readMilliseconds(const Token& number) {
  int value = number.value;
  std::size_t length = number.length;
  if (length == 1) return value * 100;
  if (length == 2) return value * 10;
  if (length == 3) return value;
  // The value holds at most nine significant digits, so a greater length would divide too often.
  if (length > static_cast<std::size_t>(maxSignificantDigits)) length = maxSignificantDigits;
  int factor = 1;
  for (; length > 3; --length) factor *= 10;
  return value / factor;
}

// Collects up to three numbers in the order they are read, with a month name if there was one.
// Which number is the year, the month or the day is settled only in write().
struct Day {
  std::array<int, 3> components{};
  int count = 0;
  std::optional<int> namedMonth;
  bool iso = false;

  bool add(int n) {
    // A fourth number is refused, which makes the legacy rules reject the text.
    if (count >= 3) return false;
    components[static_cast<std::size_t>(count++)] = n;
    return true;
  }

  struct Written {
    std::int64_t year;
    int month;  // 1-12
    int day;
  };

  // Fills missing numbers with 1 and then assigns them. "May 2020" has 2020 alone, which is no
  // day, so it becomes the year and the day is 1.
  std::optional<Written> write() {
    if (count < 1) return std::nullopt;
    while (count < 3) components[static_cast<std::size_t>(count++)] = 1;
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    if (!namedMonth) {
      // Without a month name, a first number that cannot be a day is the year: "2020/5/7" is read
      // as year, month, day, and "5/7/2020" as month, day, year.
      if (iso || !isDay(components[0])) {
        year = components[0];
        month = components[1];
        day = components[2];
      } else {
        month = components[0];
        day = components[1];
        year = components[2];
      }
    } else {
      month = *namedMonth;
      // "7 May 2020" puts the day first, "2020 May 7" the year.
      if (isDay(components[0])) {
        day = components[0];
        year = components[1];
      } else {
        year = components[0];
        day = components[1];
      }
    }
    // Short years outside the ISO form are moved into a century: 49 becomes 2049 and 50 becomes
    // 1950. An ISO year of 0049 stays 49.
    if (!iso) {
      if (year >= 0 && year <= 49) {
        year += 2000;
      } else if (year >= 50 && year <= 99) {
        year += 1900;
      }
    }
    if (!isMonth(month) || !isDay(day)) return std::nullopt;
    return Written{year, month, day};
  }
};

// Hour, minute, second and millisecond in this order, with the count telling how many have been
// read. The am or pm offset is kept apart until write(), because it comes after the numbers.
struct Time {
  std::array<int, 4> components{};
  int count = 0;
  std::optional<int> hourOffset;

  bool empty() const { return count == 0; }
  bool add(int n) {
    if (count >= 4) return false;
    components[static_cast<std::size_t>(count++)] = n;
    return true;
  }
  // Stores the last number given and fills the rest with zeros. The count is then 4, so no later
  // number is taken as part of the time.
  void addFinal(int n) {
    add(n);
    while (count < 4) components[static_cast<std::size_t>(count++)] = 0;
  }
  // Tells whether n can be the next field after the hour. It is false while the time is empty, so
  // a bare number never starts a time; that takes a ":" after it.
  bool expects(int n) const {
    return (count == 1 && isMinute(n)) || (count == 2 && isSecond(n)) || (count == 3 && isMillisecond(n));
  }

  bool write() {
    while (count < 4) components[static_cast<std::size_t>(count++)] = 0;
    int& hour = components[0];
    if (hourOffset) {
      if (hour < 0 || hour > 12) return false;
      // The remainder turns 12 into 0 before the offset is added, so 12:30 am is 0:30, 12:30 pm
      // stays 12:30 and 3 pm is 15.
      hour = hour % 12 + *hourOffset;
    }
    int minute = components[1];
    int second = components[2];
    int millisecond = components[3];
    if (isHour(hour) && isMinute(minute) && isSecond(second) && isMillisecond(millisecond)) return true;
    // 24:00:00.000 is accepted as the end of the day; the sum in parse() then lands on the next
    // midnight.
    return hour == 24 && minute == 0 && second == 0 && millisecond == 0;
  }
};

// Plain ints with a marker for "not given": the compiler cannot see through optionals here.
constexpr int notGiven = -1;

// An offset as it was written, sign apart from hours and minutes, so that "+5:30" can be put
// together from several tokens.
struct Zone {
  int sign = 0;  // +1, -1, or 0 when the text named no offset
  int hour = notGiven;
  int minute = notGiven;

  bool empty() const { return sign == 0 && hour == notGiven && minute == notGiven; }
  // Used for named zones: -5 gives sign -1, hour 5, minute 0. Zero gets the sign +1, as sign 0
  // would mean that no zone was named.
  void set(int offsetHours) {
    sign = offsetHours < 0 ? -1 : 1;
    hour = std::abs(offsetHours);
    minute = 0;
  }
  // True after "GMT", "UTC" or "Z". It lets a following sign be read as an offset, as in "GMT+2",
  // even before any time was read.
  bool isUTC() const { return hour == 0 && minute == 0; }
  bool expectsMinute(int n) const { return hour != notGiven && minute == notGiven && isMinute(n); }

  // ok, and the offset in seconds when the text named one.
  std::optional<std::optional<std::int64_t>> write() const {
    // An empty inner value means that no zone was named, and the caller then treats the time as
    // local. An empty outer value is a failure.
    if (sign == 0) return std::optional<std::int64_t>{};
    // Computed in 64 bits, since an hour of up to nine digits times 3600 would overflow an int.
    std::int64_t total = std::int64_t{hour == notGiven ? 0 : hour} * 3600 + std::int64_t{minute == notGiven ? 0 : minute} * 60;
    if (total >= maxZoneSeconds) return std::nullopt;
    return std::optional<std::int64_t>{sign * total};
  }
};

// The ISO date-time form. Returns end of input when it read the whole text, invalid when
// the text is an ISO form gone wrong, or the token the legacy rules continue with.
Token parseES5(Scanner& scanner, Day& day, Time& time, Zone& zone) {
  if (scanner.peek().isSign()) {
    Token signToken = scanner.next();
    // A signed year needs exactly six digits, as in "+002020". Otherwise the sign goes to the
    // legacy rules with nothing stored.
    if (!scanner.peek().isFixedLengthNumber(6)) return signToken;
    int year = scanner.next().value;
    if (signToken.sign() < 0 && year == 0) return signToken;
    day.add(signToken.sign() * year);
  } else if (scanner.peek().isFixedLengthNumber(4)) {
    day.add(scanner.next().value);
  } else {
    // The token handed back has been consumed. The legacy rules treat it as their current one and
    // continue with the scanner behind it.
    return scanner.next();
  }
  if (scanner.skipSymbol(u'-')) {
    // The year stored above is kept when the legacy rules take over. In "2020-5-7" the month has
    // one digit, so they add 5 and 7 to it and still read year, month, day.
    if (!scanner.peek().isFixedLengthNumber(2) || !isMonth(scanner.peek().value)) return scanner.next();
    day.add(scanner.next().value);
    if (scanner.skipSymbol(u'-')) {
      if (!scanner.peek().isFixedLengthNumber(2) || !isDay(scanner.peek().value)) return scanner.next();
      day.add(scanner.next().value);
    }
  }
  // Without a "T" only a bare date is an ISO form. In "2020-05-07 10:00" the space hands over to
  // the legacy rules, which read the time.
  if (!scanner.peek().isKeywordType(KeywordType::timeSeparator)) {
    if (!scanner.peek().isEnd()) return scanner.next();
  } else {
    scanner.next();
    const Token invalid = Token::of(Token::Kind::invalid);
    // After the "T" there is no way back to the legacy rules: any mismatch from here on rejects
    // the whole text.
    if (!scanner.peek().isFixedLengthNumber(2) || scanner.peek().value > 24) return invalid;
    // Hour 24 stands only for midnight at the end of the day, so every later field has to be 0.
    bool hourIs24 = scanner.peek().value == 24;
    time.add(scanner.next().value);
    if (!scanner.skipSymbol(u':')) return invalid;
    if (!scanner.peek().isFixedLengthNumber(2) || !isMinute(scanner.peek().value) ||
        (hourIs24 && scanner.peek().value > 0))
      return invalid;
    time.add(scanner.next().value);
    if (scanner.skipSymbol(u':')) {
      if (!scanner.peek().isFixedLengthNumber(2) || !isSecond(scanner.peek().value) ||
          (hourIs24 && scanner.peek().value > 0))
        return invalid;
      time.add(scanner.next().value);
      if (scanner.skipSymbol(u'.')) {
        if (!scanner.peek().isNumber() || (hourIs24 && scanner.peek().value > 0)) return invalid;
        time.add(readMilliseconds(scanner.next()));
      }
    }
    if (scanner.peek().isKeywordZ()) {
      scanner.next();
      zone.set(0);
    } else if (scanner.peek().isSign()) {
      zone.sign = scanner.next().sign();
      if (scanner.peek().isFixedLengthNumber(4)) {
        // "+0530" arrives as the number 530, which splits into 5 hours and 30 minutes.
        int hourMinute = scanner.next().value;
        int hour = hourMinute / 100;
        int minute = hourMinute % 100;
        if (!isHour(hour) || !isMinute(minute)) return invalid;
        zone.hour = hour;
        zone.minute = minute;
      } else {
        if (!scanner.peek().isFixedLengthNumber(2) || !isHour(scanner.peek().value)) return invalid;
        zone.hour = scanner.next().value;
        // Two digits alone are not enough here: the ISO form wants "+05:30", with the colon and
        // the minutes.
        if (!scanner.skipSymbol(u':')) return invalid;
        if (!scanner.peek().isFixedLengthNumber(2) || !isMinute(scanner.peek().value)) return invalid;
        zone.minute = scanner.next().value;
      }
    }
    if (!scanner.peek().isEnd()) return invalid;
  }
  // A date alone is a UTC date; a date with a time but no zone is local.
  if (zone.empty() && time.empty()) zone.set(0);
  // Set only when the whole text was read, so a text handed over halfway still gets the legacy
  // rules for short years.
  day.iso = true;
  return Token::of(Token::Kind::endOfInput);
}

// The legacy rules; false when the text cannot be a date.
bool parseLegacy(Scanner& scanner, Token token, Day& day, Time& time, Zone& zone) {
  // The ISO reader may already have stored a year, which counts as a number read.
  bool hasReadNumber = day.count > 0;
  // Each round consumes at least one token, and tokens consume the text.
  for (; !token.isEnd(); token = scanner.next()) {
    if (token.isNumber()) {
      hasReadNumber = true;
      int n = token.value;
      if (scanner.skipSymbol(u':')) {
        // A double colon leaves out the minutes: "10::30" is 10:00:30.
        if (scanner.skipSymbol(u':')) {
          if (!time.empty()) return false;
          time.add(n);
          time.add(0);
        } else {
          if (!time.add(n)) return false;
          scanner.skipSymbol(u'.');
        }
      } else if (scanner.skipSymbol(u'.') && time.expects(n)) {
        // The number before the "." is the next time field, and the one after it is the fraction
        // that completes the time.
        time.add(n);
        if (!scanner.peek().isNumber()) return false;
        time.addFinal(readMilliseconds(scanner.next()));
      } else if (zone.expectsMinute(n)) {
        // The second half of an offset such as "+5:30". The sign branch stored the 5 and left the
        // minute open because a ":" was next.
        zone.minute = n;
      } else if (time.expects(n)) {
        time.addFinal(n);
        const Token& peek = scanner.peek();
        // Only the end, white space, "Z" or a sign may directly follow the last field, so "10:30x"
        // is rejected.
        if (!peek.isEnd() && !peek.isWhitespace() && !peek.isKeywordZ() && !peek.isSign()) return false;
      } else {
        // A "." after the number was consumed by the test above even if no time was open, so
        // "7.5.2020" gives three date numbers.
        if (!day.add(n)) return false;
        // Consumes the dash of "7-May-2020"; left in place, it would be taken for a sign after a
        // number and rejected. The dash after the month's name is skipped for the same reason.
        scanner.skipSymbol(u'-');
      }
    } else if (token.isKeyword()) {
      // Counts only once a time has begun; before that it is treated like any other stray word.
      if (token.keywordType == KeywordType::amPm && !time.empty()) {
        time.hourOffset = token.value;
      } else if (token.keywordType == KeywordType::monthName) {
        day.namedMonth = token.value;
        scanner.skipSymbol(u'-');
      } else if (token.keywordType == KeywordType::timeZoneName && hasReadNumber) {
        zone.set(token.value);
      } else {
        // A stray word is tolerated only before the first number, and apart from it.
        if (hasReadNumber) return false;
        if (scanner.peek().isNumber()) return false;
      }
    } else if (token.isSign() && (zone.isUTC() || !time.empty())) {
      // A sign starts an offset only after a time or a UTC name, as in "10:00 +0200" or "GMT+2".
      zone.sign = token.sign();
      int n = 0;
      std::size_t length = 0;
      if (scanner.peek().isNumber()) {
        Token number = scanner.next();
        n = number.value;
        length = number.length;
      }
      hasReadNumber = true;
      // With a ":" next, the number is the hours and the minute is left open for the number that
      // follows.
      if (scanner.peek().isSymbol(u':')) {
        zone.hour = n;
        zone.minute = notGiven;
      } else if (length == 1 || length == 2) {
        zone.hour = n;
        zone.minute = 0;
      } else if (length == 3 || length == 4) {
        // "+530" and "+0530" both give 530, so 5 hours and 30 minutes.
        zone.hour = n / 100;
        zone.minute = n % 100;
      } else {
        return false;
      }
    } else if ((token.isSign() || token.isSymbol(u')')) && hasReadNumber) {
      // Any other sign or ")" after a number rejects the text. Commas, slashes, white space and
      // comments reach no branch and are ignored.
      return false;
    }
  }
  return true;
}

}  // namespace

// Finds the UTC time of a local one by trying the offsets in force a day before and a day after. A
// candidate holds if the zone has the assumed offset at that moment.
double localToUTC(double localMs, const TimeZone& zone) {
  double before = zone.offsetAt(localMs - msPerDay);
  double after = zone.offsetAt(localMs + msPerDay);
  double a = localMs - before;
  double b = localMs - after;
  bool aConsistent = zone.offsetAt(a) == before;
  bool bConsistent = zone.offsetAt(b) == after;
  // Both hold when no change is near, or when the local time occurs twice as clocks go back; the
  // earlier moment wins.
  if (aConsistent && bConsistent) return std::min(a, b);
  if (bConsistent && !aConsistent) return b;
  // If neither holds, the local time was skipped. With a change from +1 to +2 hours at 02:00,
  // 02:30 is taken at +1 and gives 01:30 UTC, which clocks show as 03:30.
  return a;
}

// Days since 1 January 1970, negative before it. Years are counted from March, so the leap day
// comes last, and 400 of them form an era of 146097 days. For 1970-01-01 the era is 4 and the day
// of the era 135080, so 584388 + 135080 - 719468 = 0.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  std::int64_t y = month <= 2 ? year - 1 : year;
  // Division cuts toward zero; taking off 399 first rounds negative years down, so year -1 falls
  // in era -1.
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yearOfEra = y - era * 400;
  std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil. Day 0 gives era 4, year 369 of the era and day 306 of the year,
// which leads back to 1 January 1970.
CivilDate civilFromDays(std::int64_t days) {
  std::int64_t z = days + 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t dayOfEra = z - era * 146097;
  // Takes out the leap days passed so far, so that dividing by 365 gives the year even on the last
  // day of a leap year.
  std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  std::int64_t mp = (5 * dayOfYear + 2) / 153;
  int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return CivilDate{year, month, day};
}

// Gives none for a text that is no date and for a time outside the allowed range.
std::optional<double> parse(JSStringView text, const TimeZone& zone) {
  Scanner scanner(text);
  Day day;
  Time time;
  Zone timeZone;
  Token next = parseES5(scanner, day, time, timeZone);
  if (next.isInvalid()) return std::nullopt;
  // If the ISO reader took the whole text, `next` is the end token and this returns true at once.
  if (!parseLegacy(scanner, next, day, time, timeZone)) return std::nullopt;

  std::optional<Day::Written> date = day.write();
  // Both calls also change their object: time.write() applies am or pm and fills in zeros, so the
  // components must not be read before it.
  if (!date || !time.write()) return std::nullopt;
  std::optional<std::optional<std::int64_t>> offset = timeZone.write();
  if (!offset) return std::nullopt;
  // Limits the year before the day arithmetic, as a year may have up to nine digits.
  if (date->year < -maxYear || date->year > maxYear) return std::nullopt;

  double days = static_cast<double>(daysFromCivil(date->year, date->month, date->day));
  const auto& c = time.components;
  double t = c[3] + (c[2] * 1000.0 + (c[1] * 60000.0 + (c[0] * 3600000.0 + days * msPerDay)));
  if (*offset) {
    // An offset is ahead of UTC when positive, so 10:00 +0200 becomes 08:00.
    t -= static_cast<double>(**offset) * 1000.0;
  } else {
    // Keeps times far out of range from the zone lookup. The limit is wider than the final one,
    // because the offset may still bring the time back into range.
    if (std::fabs(t) > maxLocalTimeMs) return std::nullopt;
    t = localToUTC(t, zone);
  }
  if (!std::isfinite(t) || std::fabs(t) > maxTimeMs) return std::nullopt;
  double result = std::trunc(t);
  // Turns a negative zero into a plain 0.
  return result == 0 ? 0.0 : result;
}

}  // namespace letterwise::NativeJSDate
