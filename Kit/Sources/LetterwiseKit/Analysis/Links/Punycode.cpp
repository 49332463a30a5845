#include "LetterwiseKit/Analysis/Links/Punycode.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::Punycode {
namespace {

constexpr std::int64_t base = 36;
constexpr std::int64_t tMin = 1;
constexpr std::int64_t tMax = 26;
constexpr std::int64_t skew = 38;
constexpr std::int64_t damp = 700;
constexpr std::int64_t initialBias = 72;
constexpr std::int64_t initialN = 128;
constexpr char32_t delimiter = U'-';
// A label has at most 63 bytes; a longer input is no label and decoding refuses it unread.
constexpr std::size_t maxDecodedInput = 256;

char32_t digit(std::int64_t value) {
  return value < 26 ? static_cast<char32_t>(U'a' + value) : static_cast<char32_t>(U'0' + (value - 26));
}

std::int64_t digitValue(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - U'a';
  if (c >= U'A' && c <= U'Z') return c - U'A';
  if (c >= U'0' && c <= U'9') return c - U'0' + 26;
  return -1;
}

std::int64_t threshold(std::int64_t k, std::int64_t bias) {
  if (k <= bias) return tMin;
  if (k >= bias + tMax) return tMax;
  return k - bias;
}

std::int64_t adapt(std::int64_t delta, std::int64_t count, bool first) {
  delta = first ? delta / damp : delta / 2;
  delta += delta / count;
  std::int64_t k = 0;
  while (delta > ((base - tMin) * tMax) / 2) {
    delta /= base - tMin;
    k += base;
  }
  return k + ((base - tMin + 1) * delta) / (delta + skew);
}

bool addChecked(std::int64_t& to, std::int64_t value) { return !__builtin_add_overflow(to, value, &to); }
bool multiplyChecked(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

void writeNumber(std::u32string& out, std::int64_t q, std::int64_t bias) {
  for (std::int64_t k = base;; k += base) {
    const std::int64_t t = threshold(k, bias);
    if (q < t) break;
    out += digit(t + (q - t) % (base - t));
    q = (q - t) / (base - t);
  }
  out += digit(q);
}

// Counts of earlier positions holding a code point already encoded, so that each insertion
// costs a logarithm instead of a pass over the whole label (a hostile label can hold tens of
// thousands of distinct code points).
class PositionCounter {
 public:
  explicit PositionCounter(std::size_t size) : tree_(size + 1, 0) {}
  void add(std::size_t position) {
    ++total_;
    for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  }
  // How many added positions lie before `position`.
  std::int64_t before(std::size_t position) const {
    std::int64_t sum = 0;
    for (std::size_t i = position; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }
  std::int64_t total() const { return total_; }

 private:
  std::vector<std::int64_t> tree_;
  std::int64_t total_ = 0;
};

}  // namespace

// The encoding of RFC 3492 section 6.3. Instead of one pass over the input per distinct
// code point, the deltas a pass would count are read from a counter of the positions
// already encoded; the output is the same.
std::optional<std::u32string> encode(std::u32string_view input) {
  std::u32string out;
  PositionCounter encoded(input.size());
  std::vector<std::pair<char32_t, std::size_t>> pending;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] < 0x80) {
      out += input[i];
      encoded.add(i);
    } else {
      pending.emplace_back(input[i], i);
    }
  }
  const auto basicCount = static_cast<std::int64_t>(out.size());
  if (basicCount > 0) out += delimiter;
  std::sort(pending.begin(), pending.end());

  std::int64_t n = initialN;
  std::int64_t delta = 0;
  std::int64_t bias = initialBias;
  std::int64_t h = basicCount;
  for (std::size_t first = 0; first < pending.size();) {
    std::size_t last = first;
    while (last + 1 < pending.size() && pending[last + 1].first == pending[first].first) ++last;
    const auto m = static_cast<std::int64_t>(pending[first].first);
    std::int64_t step = 0;
    if (!multiplyChecked(m - n, h + 1, step) || !addChecked(delta, step)) return std::nullopt;
    n = m;
    std::size_t previous = 0;
    for (std::size_t r = first; r <= last; ++r) {
      const std::size_t position = pending[r].second;
      const std::int64_t smaller = encoded.before(position) - (r == first ? 0 : encoded.before(previous));
      if (!addChecked(delta, smaller)) return std::nullopt;
      writeNumber(out, delta, bias);
      bias = adapt(delta, h + 1, h == basicCount);
      delta = 0;
      ++h;
      previous = position;
    }
    // The rest of this pass: smaller code points after the last occurrence.
    if (!addChecked(delta, encoded.total() - encoded.before(previous) + 1)) return std::nullopt;
    ++n;
    for (std::size_t r = first; r <= last; ++r) encoded.add(pending[r].second);
    first = last + 1;
  }
  return out;
}

std::optional<std::string> encode(std::string_view text) {
  auto encoded = encode(utf8ToCodePoints(text));
  if (!encoded) return std::nullopt;
  return codePointsToUtf8(*encoded);
}

std::optional<std::string> decode(std::string_view punycode) {
  // Every code point takes at most four bytes, so a longer text is refused before decoding.
  if (punycode.size() > 4 * maxDecodedInput) return std::nullopt;
  const std::u32string input = utf8ToCodePoints(punycode);
  if (input.size() > maxDecodedInput) return std::nullopt;

  std::u32string out;
  std::size_t position = 0;
  const std::size_t lastDelimiter = input.rfind(delimiter);
  if (lastDelimiter != std::u32string::npos && lastDelimiter >= 1) {
    for (std::size_t i = 0; i < lastDelimiter; ++i) {
      if (input[i] >= 0x80) return std::nullopt;
      out += input[i];
    }
    position = lastDelimiter + 1;
  } else if (lastDelimiter == 0) {
    position = 1;
  }

  std::int64_t n = initialN;
  std::int64_t i = 0;
  std::int64_t bias = initialBias;
  while (position < input.size()) {
    const std::int64_t oldI = i;
    std::int64_t w = 1;
    for (std::int64_t k = base;; k += base) {
      if (position >= input.size()) return std::nullopt;
      const std::int64_t value = digitValue(input[position++]);
      if (value < 0) return std::nullopt;
      std::int64_t term = 0;
      if (!multiplyChecked(value, w, term) || !addChecked(i, term)) return std::nullopt;
      const std::int64_t t = threshold(k, bias);
      if (value < t) break;
      if (!multiplyChecked(w, base - t, w)) return std::nullopt;
    }
    const auto length = static_cast<std::int64_t>(out.size()) + 1;
    bias = adapt(i - oldI, length, oldI == 0);
    if (!addChecked(n, i / length)) return std::nullopt;
    i %= length;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return codePointsToUtf8(out);
}

}  // namespace letterwise::Punycode
