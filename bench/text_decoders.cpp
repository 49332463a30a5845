// Decoding speed of the text decoders over 10 MB texts: well-formed Shift_JIS, GB 18030,
// EUC-JP and windows-1251, and the same CJK texts with one damaged line in ten, which
// sends those lines down the character-by-character path. Figures are input MB/s.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "LetterwiseKit/Encodings/NativeEncodingTables.hpp"
#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"

namespace letterwise {
namespace {

using NativeTextDecoder::Encoding;
using NativeTextDecoder::MultiByte;

constexpr std::size_t kTextSize = 10 * 1000 * 1000;
constexpr std::size_t kLineLength = 72;

// A deterministic stream of choices, so every run decodes the same text.
struct Choices {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::size_t next(std::size_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>((state >> 33) % n);
  }
};

// Lines of characters drawn from `characters` (each a byte sequence), with a space now and
// then; with `damageEvery`, every such line gets one lead byte followed by an ASCII byte.
Bytes makeText(const std::vector<Bytes>& characters, std::size_t damageEvery, std::uint8_t damageLead) {
  Choices choices;
  Bytes text;
  text.reserve(kTextSize + kLineLength);
  std::size_t line = 0;
  while (text.size() < kTextSize) {
    std::size_t lineStart = text.size();
    while (text.size() - lineStart < kLineLength) {
      if (choices.next(12) == 0) {
        text.push_back(' ');
        continue;
      }
      const Bytes& character = characters[choices.next(characters.size())];
      text.insert(text.end(), character.begin(), character.end());
    }
    if (damageEvery != 0 && line % damageEvery == damageEvery - 1) {
      text.push_back(damageLead);
      text.push_back('!');
    }
    text.push_back('\n');
    ++line;
  }
  return text;
}

// Hiragana, katakana and the first level of kanji that the index maps.
std::vector<Bytes> shiftJISCharacters() {
  std::vector<Bytes> characters;
  auto jis = NativeEncodingTables::jis0208();
  for (std::uint8_t lead = 0x82; lead <= 0x98; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      std::size_t pointer = (lead - 0x81) * 188 + trail - (trail < 0x7F ? 0x40 : 0x41);
      if (lead >= 0x85 && lead <= 0x88) continue;
      if (pointer < jis.size() && jis[pointer] != 0) characters.push_back({lead, static_cast<std::uint8_t>(trail)});
    }
  }
  return characters;
}

// The common hanzi block plus a share of four-byte sequences.
std::vector<Bytes> gb18030Characters() {
  std::vector<Bytes> characters;
  for (std::uint8_t lead = 0xB0; lead <= 0xD7; ++lead)
    for (std::uint8_t trail = 0xA1; trail <= 0xFE; ++trail) characters.push_back({lead, trail});
  for (int third = 0x81; third <= 0xFE; third += 5)
    for (int fourth = 0x30; fourth <= 0x39; ++fourth)
      characters.push_back({0x81, 0x30, static_cast<std::uint8_t>(third), static_cast<std::uint8_t>(fourth)});
  return characters;
}

std::vector<Bytes> eucJPCharacters() {
  std::vector<Bytes> characters;
  for (std::uint8_t lead = 0xA4; lead <= 0xCF; ++lead) {
    if (lead >= 0xA9 && lead <= 0xAF) continue;
    for (std::uint8_t trail = 0xA1; trail <= 0xFE; ++trail) characters.push_back({lead, trail});
  }
  return characters;
}

std::vector<Bytes> cyrillicCharacters() {
  std::vector<Bytes> characters;
  for (int b = 0xC0; b <= 0xFF; ++b) characters.push_back({static_cast<std::uint8_t>(b)});
  for (std::uint8_t b : {',', '.', 'a'}) characters.push_back({b});
  return characters;
}

void decodeText(benchmark::State& state, const Bytes& text, Encoding encoding) {
  for (auto _ : state) {
    JSString decoded = NativeTextDecoder::decode(text, encoding);
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_ShiftJIS(benchmark::State& state) {
  static const Bytes text = makeText(shiftJISCharacters(), 0, 0);
  decodeText(state, text, Encoding::multiByte(MultiByte::shiftJIS));
}

void BM_ShiftJISDamaged(benchmark::State& state) {
  static const Bytes text = makeText(shiftJISCharacters(), 10, 0x85);
  decodeText(state, text, Encoding::multiByte(MultiByte::shiftJIS));
}

void BM_GB18030(benchmark::State& state) {
  static const Bytes text = makeText(gb18030Characters(), 0, 0);
  decodeText(state, text, Encoding::multiByte(MultiByte::gb18030));
}

void BM_GB18030Damaged(benchmark::State& state) {
  static const Bytes text = makeText(gb18030Characters(), 10, 0xB0);
  decodeText(state, text, Encoding::multiByte(MultiByte::gb18030));
}

void BM_EUCJP(benchmark::State& state) {
  static const Bytes text = makeText(eucJPCharacters(), 0, 0);
  decodeText(state, text, Encoding::multiByte(MultiByte::eucJP));
}

void BM_Windows1251(benchmark::State& state) {
  static const Bytes text = makeText(cyrillicCharacters(), 0, 0);
  decodeText(state, text, *NativeTextDecoder::encodingForLabel(u"windows-1251"));
}

BENCHMARK(BM_ShiftJIS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftJISDamaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GB18030)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GB18030Damaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EUCJP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Windows1251)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace letterwise
