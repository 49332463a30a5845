#include "LetterwiseKit/Encodings/LegacyMultiByte/ISO2022JP.hpp"

#include <optional>

#include "LetterwiseKit/Encodings/LegacyMultiByte/JISPairs.hpp"

namespace letterwise::NativeLegacyMultiByte {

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

}  // namespace letterwise::NativeLegacyMultiByte
