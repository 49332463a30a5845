#include "LetterwiseKit/Encodings/NativeLegacyMultiByte.hpp"

#include <span>
#include <vector>

#include "LetterwiseKit/Encodings/NativeEncodingTables.hpp"

namespace letterwise::NativeLegacyMultiByte {
namespace {

using MB = NativeTextDecoder::MultiByte;
namespace Tables = NativeEncodingTables;

constexpr char16_t kReplacement = 0xFFFD;

// The indexes one call reads, fetched once so that the loops index plain arrays.
struct Indexes {
  std::span<const char16_t> jis0208 = Tables::jis0208();
  std::span<const char16_t> jis0212 = Tables::jis0212();
  std::span<const char16_t> gb18030 = Tables::gb18030();
  std::span<const char32_t> big5 = Tables::big5();
  std::span<const char16_t> eucKR = Tables::eucKR();
};

// What one multi-byte sequence decodes to: one or two units, or none (count 0).
struct Units {
  char16_t first = 0;
  char16_t second = 0;
  std::uint8_t count = 0;
};

Units fromCodePoint(char32_t cp) {
  if (cp == 0) return {};
  if (cp < 0x10000) return {static_cast<char16_t>(cp), 0, 1};
  cp -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), 2};
}

template <typename Unit>
char32_t at(std::span<const Unit> table, std::size_t pointer) {
  return pointer < table.size() ? static_cast<char32_t>(table[pointer]) : 0;
}

bool inRange(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

// JIS X 0208 rows 9-12, 14-15 and 85-88 and row 13's last cell hold nothing: refused before
// any lookup, so that they never decode to a vendor's private characters.
bool isEmptyJISRow(std::uint8_t j1, std::uint8_t j2) {
  return inRange(j1, 0x29, 0x2C) || inRange(j1, 0x2E, 0x2F) || inRange(j1, 0x75, 0x78) || (j1 == 0x2D && j2 == 0x7E);
}

// The same rows in Shift_JIS form.
bool isEmptyShiftJISRow(std::uint8_t lead, std::uint8_t trail) {
  return lead == 0x85 || lead == 0x86 || lead == 0xEB || lead == 0xEC || (lead == 0x87 && trail >= 0x9E) ||
         (lead == 0x88 && trail < 0x9F);
}

template <MB E>
constexpr bool isLead(std::uint8_t b) {
  if constexpr (E == MB::shiftJIS)
    return inRange(b, 0x81, 0x9F) || inRange(b, 0xE0, 0xFC);
  else
    return inRange(b, 0x81, 0xFE);
}

template <MB E>
constexpr bool isTrail(std::uint8_t t) {
  if constexpr (E == MB::shiftJIS)
    return inRange(t, 0x40, 0x7E) || inRange(t, 0x80, 0xFC);
  else if constexpr (E == MB::gbk || E == MB::gb18030)
    return inRange(t, 0x40, 0x7E) || inRange(t, 0x80, 0xFE);
  else if constexpr (E == MB::big5)
    return inRange(t, 0x40, 0x7E) || inRange(t, 0xA1, 0xFE);
  else
    return inRange(t, 0x41, 0xFE);
}

// Whether the two-byte form may be looked up at all (the trail is valid and, for Shift_JIS,
// the pair is not in an empty row).
template <MB E>
bool isPair(std::uint8_t lead, std::uint8_t trail) {
  if (!isTrail<E>(trail)) return false;
  if constexpr (E == MB::shiftJIS) return !isEmptyShiftJISRow(lead, trail);
  return true;
}

Units shiftJISPair(const Indexes& ix, std::uint8_t lead, std::uint8_t trail) {
  std::size_t leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
  std::size_t trailOffset = trail < 0x7F ? 0x40 : 0x41;
  std::size_t pointer = (lead - leadOffset) * 188 + trail - trailOffset;
  // The user-defined area (leads 0xF0-0xF9) maps onto the private-use block.
  if (pointer >= 8836 && pointer <= 10715) return fromCodePoint(static_cast<char32_t>(0xE000 - 8836 + pointer));
  return fromCodePoint(at(ix.jis0208, pointer));
}

// Big5 pointers that decode to a letter with a combining mark: no single code point exists.
Units big5Pair(const Indexes& ix, std::uint8_t lead, std::uint8_t trail) {
  std::size_t pointer = (lead - 0x81) * 157 + trail - (trail < 0x7F ? 0x40 : 0x62);
  switch (pointer) {
    case 1133:
      return {0x00CA, 0x0304, 2};
    case 1135:
      return {0x00CA, 0x030C, 2};
    case 1164:
      return {0x00EA, 0x0304, 2};
    case 1166:
      return {0x00EA, 0x030C, 2};
    default:
      break;
  }
  char32_t cp = at(ix.big5, pointer);
  // Big5 fixed points: A1 F3 is the circled dot operator, A3 E1 the euro sign; the private
  // range that vendor tables fill is never a decoding.
  if (lead == 0xA1 && trail == 0xF3) cp = 0x2299;
  if (cp == 0 && lead == 0xA3 && trail == 0xE1) cp = 0x20AC;
  if (cp >= 0xF8E0 && cp <= 0xF8FF) return {};
  return fromCodePoint(cp);
}

template <MB E>
Units lookupPair(const Indexes& ix, std::uint8_t lead, std::uint8_t trail) {
  if constexpr (E == MB::shiftJIS) {
    return shiftJISPair(ix, lead, trail);
  } else if constexpr (E == MB::gbk || E == MB::gb18030) {
    std::size_t pointer = (lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41);
    return fromCodePoint(at(ix.gb18030, pointer));
  } else if constexpr (E == MB::big5) {
    return big5Pair(ix, lead, trail);
  } else {
    return fromCodePoint(at(ix.eucKR, (lead - 0x81) * 190 + trail - 0x41));
  }
}

Units gb18030Four(const std::uint8_t* s) {
  std::uint32_t pointer = (s[0] - 0x81) * (10 * 126 * 10) + (s[1] - 0x30) * (10 * 126) + (s[2] - 0x81) * 10 + (s[3] - 0x30);
  std::optional<char32_t> cp = Tables::gb18030RangesCodePoint(pointer);
  return cp ? fromCodePoint(*cp) : Units{};
}

// Every two-byte sequence of an encoding decoded ahead of time, indexed by lead << 8 | trail:
// its unit when the pair is one well-formed character of one unit, otherwise 0 (not a pair,
// unmapped, or a result of two units), which sends the caller to the full lookup. Built once;
// it turns the common case into one load.
template <MB E>
const std::vector<char16_t>& pairTable() {
  static const std::vector<char16_t> table = [] {
    const Indexes ix;
    std::vector<char16_t> units(0x10000, 0);
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      if (!isLead<E>(static_cast<std::uint8_t>(lead))) continue;
      for (int trail = 0; trail <= 0xFF; ++trail) {
        auto l = static_cast<std::uint8_t>(lead), t = static_cast<std::uint8_t>(trail);
        if (!isPair<E>(l, t)) continue;
        Units result = lookupPair<E>(ix, l, t);
        if (result.count == 1) units[static_cast<std::size_t>(lead << 8 | trail)] = result.first;
      }
    }
    return units;
  }();
  return table;
}

template <MB E>
constexpr bool hasFourByteForm() {
  return E == MB::gbk || E == MB::gb18030;
}

void put(char16_t* out, std::size_t& o, const Units& units) {
  out[o++] = units.first;
  if (units.count == 2) out[o++] = units.second;
}

// The fast path over well-formed text. Decodes bytes[0, n) into out from position o and
// returns n when all of it is well formed. Otherwise it returns the start of the line that
// holds the first bad sequence, with o set back to where that line's output begins: a
// well-formed sequence never holds a line feed, so the lines before it decoded exactly as
// they would alone. Each sequence yields no more units than it has bytes, so out needs n.
template <MB E>
std::size_t decodeWellFormed(const Indexes& ix, const std::uint8_t* s, std::size_t n, char16_t* out, std::size_t& o) {
  const char16_t* pairs = pairTable<E>().data();
  std::size_t i = 0, lineStart = 0, lineOut = o;
  while (i < n) {
    std::uint8_t b = s[i];
    if (b < 0x80) {
      out[o++] = b;
      ++i;
      if (b == 0x0A) {
        lineStart = i;
        lineOut = o;
      }
      continue;
    }
    if constexpr (E == MB::shiftJIS) {
      if (inRange(b, 0xA1, 0xDF)) {
        out[o++] = static_cast<char16_t>(0xFF61 + (b - 0xA1));
        ++i;
        continue;
      }
    }
    if (!isLead<E>(b) || i + 1 >= n) break;
    std::uint8_t t = s[i + 1];
    if (char16_t unit = pairs[b << 8 | t]) {
      out[o++] = unit;
      i += 2;
      continue;
    }
    if constexpr (hasFourByteForm<E>()) {
      if (inRange(t, 0x30, 0x39)) {
        if (n - i < 4 || !inRange(s[i + 2], 0x81, 0xFE) || !inRange(s[i + 3], 0x30, 0x39)) break;
        Units units = gb18030Four(s + i);
        if (units.count == 0) break;
        put(out, o, units);
        i += 4;
        continue;
      }
    }
    if (!isPair<E>(b, t)) break;
    Units units = lookupPair<E>(ix, b, t);
    if (units.count == 0) break;
    put(out, o, units);
    i += 2;
  }
  if (i >= n) return n;
  o = lineOut;
  return lineStart;
}

// One character at a time with the Standard's error recovery, for a damaged line: one
// U+FFFD per broken sequence, and an ASCII byte that breaks a sequence is read again.
template <MB E>
void walk(const Indexes& ix, const std::uint8_t* s, std::size_t n, char16_t* out, std::size_t& o) {
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t b = s[i];
    if (b < 0x80) {
      out[o++] = b;
      ++i;
      continue;
    }
    if constexpr (E == MB::shiftJIS) {
      if (b == 0x80 || inRange(b, 0xA1, 0xDF) || !isLead<E>(b)) {
        out[o++] = b == 0x80 ? char16_t{0x80} : inRange(b, 0xA1, 0xDF) ? static_cast<char16_t>(0xFF61 + (b - 0xA1)) : kReplacement;
        ++i;
        continue;
      }
    } else {
      if (b == 0x80 || b == 0xFF) {
        out[o++] = (hasFourByteForm<E>() && b == 0x80) ? char16_t{0x20AC} : kReplacement;
        ++i;
        continue;
      }
    }
    if (i + 1 >= n) {
      out[o++] = kReplacement;
      return;
    }
    std::uint8_t t = s[i + 1];
    if constexpr (hasFourByteForm<E>()) {
      if (inRange(t, 0x30, 0x39)) {
        std::size_t remaining = n - i;
        if (remaining >= 4) {
          if (inRange(s[i + 2], 0x81, 0xFE) && inRange(s[i + 3], 0x30, 0x39)) {
            Units units = gb18030Four(s + i);
            if (units.count == 0) units = {kReplacement, 0, 1};
            put(out, o, units);
            i += 4;
          } else {
            out[o++] = kReplacement;
            i += 1;
          }
        } else if (remaining == 2 || inRange(s[i + 2], 0x81, 0xFE)) {
          out[o++] = kReplacement;
          return;
        } else {
          out[o++] = kReplacement;
          i += 1;
        }
        continue;
      }
    }
    if (isPair<E>(b, t)) {
      Units units = lookupPair<E>(ix, b, t);
      if (units.count != 0) {
        put(out, o, units);
        i += 2;
        continue;
      }
    }
    out[o++] = kReplacement;
    i += t >= 0x80 ? 2 : 1;
  }
}

// Whole text first; when that fails, line by line from the damaged line on, each line by the
// fast path if it can and walked otherwise, so damage stays within its line.
template <MB E>
JSString decodeByLines(ByteView bytes) {
  const Indexes ix;
  const std::uint8_t* s = bytes.data();
  std::size_t n = bytes.size();
  JSString out(n, u'\0');
  std::size_t o = 0;
  std::size_t pos = decodeWellFormed<E>(ix, s, n, out.data(), o);
  bool knownDamaged = true;  // the line the whole-text pass stopped in
  while (pos < n) {
    std::size_t end = pos;
    while (end < n && s[end] != 0x0A) ++end;
    if (end < n) ++end;
    std::size_t length = end - pos;
    if (knownDamaged || decodeWellFormed<E>(ix, s + pos, length, out.data(), o) != length)
      walk<E>(ix, s + pos, length, out.data(), o);
    knownDamaged = false;
    pos = end;
  }
  out.resize(o);
  return out;
}

// Pending JIS X 0208 pairs in Shift_JIS form, converted together and written before any
// other output so that order is kept.
class JISRun {
 public:
  void add(std::uint8_t j1, std::uint8_t j2) {
    pairs_.push_back(static_cast<std::uint8_t>(((j1 + 1) >> 1) + (j1 < 0x5F ? 0x70 : 0xB0)));
    pairs_.push_back(static_cast<std::uint8_t>(j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E)));
  }

  void flush(JSString& out) {
    if (pairs_.empty()) return;
    // The Shift_JIS pair table is the converter: a pair without one unit there is unmapped.
    const char16_t* table = pairTable<MB::shiftJIS>().data();
    for (std::size_t k = 0; k + 1 < pairs_.size(); k += 2) {
      char16_t unit = table[pairs_[k] << 8 | pairs_[k + 1]];
      out += unit != 0 ? unit : kReplacement;
    }
    pairs_.clear();
  }

 private:
  std::vector<std::uint8_t> pairs_;
};

// Output of the state machines below: every unit written goes after the pending JIS run.
struct Emitter {
  JSString& out;
  JISRun run;

  void emit(char16_t unit) {
    run.flush(out);
    out += unit;
  }
  void error() { emit(kReplacement); }
};

JSString decodeEUCJP(ByteView bytes) {
  const Indexes ix;
  const std::uint8_t* s = bytes.data();
  std::size_t n = bytes.size();
  JSString out;
  out.reserve(n);
  Emitter e{out, {}};
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t b = s[i];
    if (b < 0x80) {
      e.emit(b);
      ++i;
      continue;
    }
    bool lead = b == 0x8E || b == 0x8F || inRange(b, 0xA1, 0xFE);
    if (!lead) {
      e.error();
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      e.error();
      break;
    }
    std::uint8_t t = s[i + 1];
    if (b == 0x8E && inRange(t, 0xA1, 0xDF)) {
      e.emit(static_cast<char16_t>(0xFF61 + (t - 0xA1)));
      i += 2;
    } else if (b == 0x8F && inRange(t, 0xA1, 0xFE)) {
      if (i + 2 < n && inRange(s[i + 2], 0xA1, 0xFE)) {
        char32_t cp = at(ix.jis0212, (t - 0xA1) * 94 + (s[i + 2] - 0xA1));
        e.emit(cp == 0 ? kReplacement : static_cast<char16_t>(cp));
        i += 3;
      } else {
        e.error();
        i += (i + 2 >= n || s[i + 2] < 0x80) ? 2 : 3;
      }
    } else if (inRange(b, 0xA1, 0xFE) && inRange(t, 0xA1, 0xFE)) {
      std::uint8_t j1 = b & 0x7F, j2 = t & 0x7F;
      if (isEmptyJISRow(j1, j2))
        e.error();
      else
        e.run.add(j1, j2);
      i += 2;
    } else {
      e.error();
      i += t >= 0x80 ? 2 : 1;
    }
  }
  e.run.flush(out);
  return out;
}

JSString decodeISO2022JP(ByteView bytes) {
  enum class State { ascii, roman, katakana, leadByte, trailByte, escapeStart, escape };
  const std::uint8_t* s = bytes.data();
  std::size_t n = bytes.size();
  JSString out;
  out.reserve(n);
  Emitter e{out, {}};
  State state = State::ascii, outputState = State::ascii;
  std::uint8_t lead = 0;
  bool outputFlag = false;
  std::size_t i = 0;
  // Each byte is read at most twice (an escape that fails is read again from its second
  // byte), plus the end of input once per state; the cap only guards that reasoning.
  const std::size_t maxSteps = 3 * n + 8;
  for (std::size_t step = 0; step < maxSteps; ++step) {
    bool atEnd = i >= n;
    std::uint8_t b = atEnd ? 0 : s[i];
    switch (state) {
      case State::ascii:
      case State::roman:
      case State::katakana:
      case State::leadByte:
        if (atEnd) {
          e.run.flush(out);
          return out;
        }
        ++i;
        if (b == 0x1B) {
          state = State::escapeStart;
          break;
        }
        outputFlag = false;
        if (state == State::ascii && b <= 0x7F && b != 0x0E && b != 0x0F) {
          e.emit(b);
        } else if (state == State::roman && b <= 0x7F && b != 0x0E && b != 0x0F) {
          e.emit(b == 0x5C ? char16_t{0x00A5} : b == 0x7E ? char16_t{0x203E} : char16_t{b});
        } else if (state == State::katakana && inRange(b, 0x21, 0x5F)) {
          e.emit(static_cast<char16_t>(0xFF61 + (b - 0x21)));
        } else if (state == State::leadByte && inRange(b, 0x21, 0x7E)) {
          lead = b;
          state = State::trailByte;
        } else {
          e.error();
        }
        break;
      case State::trailByte:
        state = State::leadByte;
        if (atEnd) {
          e.error();
          break;
        }
        ++i;
        if (b == 0x1B) {
          state = State::escapeStart;
          e.error();
        } else if (inRange(b, 0x21, 0x7E)) {
          if (isEmptyJISRow(lead, b))
            e.error();
          else
            e.run.add(lead, b);
        } else {
          e.error();
        }
        break;
      case State::escapeStart:
        if (!atEnd && (b == 0x24 || b == 0x28)) {
          lead = b;
          state = State::escape;
          ++i;
        } else {
          // The byte is read again in the state before the escape.
          outputFlag = false;
          state = outputState;
          e.error();
        }
        break;
      case State::escape: {
        std::optional<State> next;
        if (!atEnd && lead == 0x28 && b == 0x42) next = State::ascii;
        if (!atEnd && lead == 0x28 && b == 0x4A) next = State::roman;
        if (!atEnd && lead == 0x28 && b == 0x49) next = State::katakana;
        if (!atEnd && lead == 0x24 && (b == 0x40 || b == 0x42)) next = State::leadByte;
        if (next) {
          ++i;
          state = outputState = *next;
          // Two escape sequences with nothing between them.
          if (outputFlag) e.error();
          outputFlag = true;
        } else {
          // The escape's second byte (and this one) are read again as text.
          outputFlag = false;
          state = outputState;
          e.error();
          --i;
        }
        break;
      }
    }
  }
  e.run.flush(out);
  return out;
}

}  // namespace

JSString decode(ByteView bytes, MB encoding) {
  if (bytes.empty()) return {};
  switch (encoding) {
    case MB::iso2022JP:
      return decodeISO2022JP(bytes);
    case MB::eucJP:
      return decodeEUCJP(bytes);
    case MB::shiftJIS:
      return decodeByLines<MB::shiftJIS>(bytes);
    case MB::gbk:  // the Standard decodes gbk as gb18030, so the two share one pair table
    case MB::gb18030:
      return decodeByLines<MB::gb18030>(bytes);
    case MB::big5:
      return decodeByLines<MB::big5>(bytes);
    case MB::eucKR:
      return decodeByLines<MB::eucKR>(bytes);
  }
  return {};
}

}  // namespace letterwise::NativeLegacyMultiByte
