/*
 * Holds UTF-16 text with attributes laid over it as runs, edits and searches those runs, and
 * compares or dumps the result. A span stores only its start and reaches to the next span's start
 * or the end of the text. The methods keep four rules: spans are sorted, the first starts at 0,
 * neighbours differ in their attributes, and empty text has no span. Range edits go through
 * change(), which splits at the edges, alters the runs between and joins equal neighbours again.
 * Equality and the JSON dump treat text block identities as sharing, not as fixed numbers.
 */
#include "LetterwiseKit/Platform/StyledText.hpp"

#include <algorithm>
#include <atomic>
#include <boost/json.hpp>
#include <cmath>
#include <map>
#include <stdexcept>

#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

namespace {

std::uint64_t nextBlockIdentity() {
  // Atomic, so blocks made on different threads get different numbers; the first is 1.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// The variant index each standard key takes; custom keys take a Boolean or a text.
std::optional<std::size_t> expectedIndex(std::string_view key) {
  // The numbers are positions of the alternatives in AttributeValue, so a change to their order
  // there must be followed here.
  static constexpr std::array<std::pair<std::string_view, std::size_t>, 9> table{{
      {TextKey::font, 2},
      {TextKey::foregroundColor, 3},
      {TextKey::backgroundColor, 3},
      {TextKey::underline, 4},
      {TextKey::strikethrough, 4},
      {TextKey::toolTip, 1},
      {TextKey::cursor, 5},
      {TextKey::picture, 6},
      {TextKey::paragraphStyle, 7},
  }};
  for (const auto& [name, index] : table)
    if (name == key) return index;
  return std::nullopt;
}

void checkAttribute(std::string_view key, const AttributeValue& value) {
  if (auto index = expectedIndex(key)) {
    if (value.index() != *index)
      throw std::invalid_argument("The text attribute " + std::string(key) + " got a value of the wrong type.");
    return;
  }
  // The bare prefix with nothing after it is no key, and falls through to the last throw.
  if (key.size() > TextKey::customPrefix.size() && key.starts_with(TextKey::customPrefix)) {
    if (!std::holds_alternative<bool>(value) && !std::holds_alternative<std::string>(value))
      throw std::invalid_argument("The text attribute " + std::string(key) + " takes a Boolean or a text.");
    return;
  }
  throw std::invalid_argument("There is no text attribute named " + std::string(key) + ".");
}

bool sameValue(const AttributeValue* a, const AttributeValue* b) {
  // A null pointer means the attribute is absent: two absent values are the same, an absent and a
  // present one are not.
  if (!a || !b) return a == b;
  return *a == *b;
}

}  // namespace

TextBlock::TextBlock() : identity(nextBlockIdentity()) {}

// Compares what shows and leaves out the identity, which BlockMatcher weighs separately.
bool TextBlock::looksAlike(const TextBlock& a, const TextBlock& b) {
  return a.contentWidthPercent == b.contentWidthPercent && a.background == b.background &&
         a.borderColor == b.borderColor && a.border == b.border && a.padding == b.padding && a.margin == b.margin;
}

// Goes through set(), so the items end up sorted and checked, and the later of two equal keys
// wins.
Attributes::Attributes(std::initializer_list<std::pair<std::string_view, AttributeValue>> items) {
  for (const auto& [key, value] : items) set(key, value);
}

void Attributes::set(std::string_view key, AttributeValue value) {
  checkAttribute(key, value);
  // items_ stays sorted by key without duplicates. The binary searches here, in remove() and in
  // find() depend on it, and so does the item by item comparison in BlockMatcher.
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const auto& item, std::string_view k) { return item.first < k; });
  if (it != items_.end() && it->first == key)
    it->second = std::move(value);
  else
    items_.insert(it, {std::string(key), std::move(value)});
}

void Attributes::remove(std::string_view key) {
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const auto& item, std::string_view k) { return item.first < k; });
  if (it != items_.end() && it->first == key) items_.erase(it);
}

// On a key that both hold, the value from `other` replaces this one.
void Attributes::merge(const Attributes& other) {
  for (const auto& [key, value] : other.items_) set(key, value);
}

const AttributeValue* Attributes::find(std::string_view key) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const auto& item, std::string_view k) { return item.first < k; });
  return it != items_.end() && it->first == key ? &it->second : nullptr;
}

StyledText::StyledText(std::string_view utf8, const Attributes& attributes) : text_(utf8ToUtf16(utf8)) {
  // Empty text drops the attributes, since a span at 0 would then cover nothing.
  if (!text_.empty()) spans_.push_back({0, attributes});
}

StyledText StyledText::fromUtf16(std::u16string text, const Attributes& attributes) {
  StyledText styled;
  styled.text_ = std::move(text);
  if (!styled.text_.empty()) styled.spans_.push_back({0, attributes});
  return styled;
}

StyledText StyledText::picture(Picture picture, const Attributes& attributes) {
  Attributes withPicture = attributes;
  withPicture.set(TextKey::picture, std::move(picture));
  // The picture hangs on a single object replacement character, so it takes one index in the text
  // and moves with it like a letter.
  return fromUtf16(u"\uFFFC", withPicture);
}

std::string StyledText::plainText() const { return utf16ToUtf8(text_); }

void StyledText::append(const StyledText& other) {
  if (other.text_.empty()) return;
  const std::size_t offset = text_.size();
  text_ += other.text_;
  for (const auto& span : other.spans_) {
    // Only the seam can match here, as the runs within `other` already differ from their
    // neighbours. With 5 units of text, runs of `other` at 0 and 3 land at 5 and 8, or only at 8
    // when the first continues the last run here.
    if (!spans_.empty() && spans_.back().attributes == span.attributes) continue;
    spans_.push_back({span.start + offset, span.attributes});
  }
}

void StyledText::append(StyledText&& other) {
  if (other.text_.empty()) return;
  // With nothing to join, the other text is taken whole, spans included; on both paths `other`
  // ends up empty.
  if (text_.empty()) {
    *this = std::move(other);
    other = StyledText();
    return;
  }
  const std::size_t offset = text_.size();
  text_ += other.text_;
  for (auto& span : other.spans_) {
    if (!spans_.empty() && spans_.back().attributes == span.attributes) continue;
    spans_.push_back({span.start + offset, std::move(span.attributes)});
  }
  other = StyledText();
}

void StyledText::append(std::string_view utf8, const Attributes& attributes) {
  if (utf8.empty()) return;
  const std::size_t offset = text_.size();
  text_ += utf8ToUtf16(utf8);
  if (spans_.empty() || !(spans_.back().attributes == attributes)) spans_.push_back({offset, attributes});
}

void StyledText::check(TextRange range) const {
  // The length is compared with what remains after the location, because adding the two could wrap
  // around and let a huge range pass.
  if (range.location > text_.size() || range.length > text_.size() - range.location)
    throw std::out_of_range("A text range lies outside the text.");
}

std::size_t StyledText::runIndex(std::size_t index) const {
  // Finds the first run that starts after the index and steps back one. With starts 0, 5 and 9,
  // index 5 finds the run at 9 and gives run 1. The text must not be empty, or there is no run to
  // step back to.
  auto it = std::upper_bound(spans_.begin(), spans_.end(), index,
                             [](std::size_t i, const Span& span) { return i < span.start; });
  return static_cast<std::size_t>(it - spans_.begin()) - 1;
}

std::size_t StyledText::runEnd(std::size_t run) const {
  return run + 1 < spans_.size() ? spans_[run + 1].start : text_.size();
}

void StyledText::truncate(std::size_t length) {
  if (length >= text_.size()) return;
  // Runs that would start at or after the new end go as well; the last one left simply ends
  // earlier, as ends are not stored.
  text_.resize(length);
  while (!spans_.empty() && spans_.back().start >= length) spans_.pop_back();
}

void StyledText::split(std::size_t at) {
  // The two ends of the text are run borders already, so no span is added that would be empty or
  // repeat a start.
  if (at == 0 || at >= text_.size()) return;
  const std::size_t run = runIndex(at);
  if (spans_[run].start == at) return;
  // Both halves carry equal attributes for the moment, which breaks the rule for neighbours until
  // coalesce() runs.
  spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(run) + 1, Span{at, spans_[run].attributes});
}

// Joins runs in [firstRun, lastRun] with the run before them when their attributes agree.
void StyledText::coalesce(std::size_t firstRun, std::size_t lastRun) {
  // Run 0 has no run before it, so the comparison starts at run 1 at the earliest.
  const std::size_t from = std::max<std::size_t>(firstRun, 1);
  const std::size_t to = std::min(lastRun + 1, spans_.size());
  if (from >= to) return;
  // Compacts in place: `write` is where the next kept run goes, and each run read is compared with
  // the last one kept, so several equal runs in a row shrink to one.
  std::size_t write = from;
  for (std::size_t read = from; read < to; ++read) {
    if (spans_[read].attributes == spans_[write - 1].attributes) continue;
    if (write != read) spans_[write] = std::move(spans_[read]);
    ++write;
  }
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(write), spans_.begin() + static_cast<std::ptrdiff_t>(to));
}

template <typename Change>
void StyledText::change(TextRange range, Change&& change) {
  // Comes before the test for an empty range, so an empty range past the end still throws, while
  // one inside the text changes nothing.
  check(range);
  if (range.length == 0) return;
  // In a text of 6 units with one run, the range {2, 2} makes starts 0, 2 and 4, and only run 1 is
  // changed. If its attributes come out as before, coalesce() brings the text back to one run.
  split(range.location);
  split(range.end());
  const std::size_t first = runIndex(range.location);
  const std::size_t last = runIndex(range.end() - 1);
  for (std::size_t run = first; run <= last; ++run) change(spans_[run].attributes);
  // One run further than the last changed one, since that neighbour may now equal the run before
  // it.
  coalesce(first, last + 1);
}

void StyledText::setAttribute(std::string_view key, AttributeValue value, TextRange range) {
  // Checked before any split: a bad value then throws with the runs untouched, and does so for an
  // empty range too.
  checkAttribute(key, value);
  change(range, [&](Attributes& attributes) { attributes.set(key, value); });
}

void StyledText::addAttributes(const Attributes& attributes, TextRange range) {
  change(range, [&](Attributes& target) { target.merge(attributes); });
}

void StyledText::removeAttribute(std::string_view key, TextRange range) {
  change(range, [&](Attributes& attributes) { attributes.remove(key); });
}

const Attributes& StyledText::attributes(std::size_t index, TextRange* effective) const {
  if (index >= text_.size()) throw std::out_of_range("A text index lies outside the text.");
  const std::size_t run = runIndex(index);
  // This is the stretch where all attributes stay the same; longestEffectiveRange() looks at one
  // key and may reach further.
  if (effective) *effective = {spans_[run].start, runEnd(run) - spans_[run].start};
  return spans_[run].attributes;
}

const AttributeValue* StyledText::attribute(std::string_view key, std::size_t index) const {
  return attributes(index).find(key);
}

TextRange StyledText::longestEffectiveRange(std::string_view key, std::size_t index, TextRange within) const {
  check(within);
  if (index < within.location || index >= within.end())
    throw std::out_of_range("A text index lies outside the range searched.");
  const std::size_t run = runIndex(index);
  const AttributeValue* value = spans_[run].attributes.find(key);
  std::size_t first = run, last = run;
  // Walks outwards over runs that agree on this key, whatever else differs, and stops at the edges
  // of `within`. Take runs at 0, 5 and 9 of a 12-unit text, the first two with the same font:
  // index 6 within {2, 10} starts at run 1, goes back to run 0, and the result is clipped to {2,
  // 7}.
  while (first > 0 && spans_[first].start > within.location && sameValue(spans_[first - 1].attributes.find(key), value))
    --first;
  while (last + 1 < spans_.size() && runEnd(last) < within.end() &&
         sameValue(spans_[last + 1].attributes.find(key), value))
    ++last;
  const std::size_t start = std::max(spans_[first].start, within.location);
  const std::size_t end = std::min(runEnd(last), within.end());
  return {start, end - start};
}

void StyledText::enumerate(std::string_view key, TextRange within,
                           const std::function<void(const AttributeValue*, TextRange)>& visit) const {
  check(within);
  if (within.length == 0) return;
  std::size_t run = runIndex(within.location);
  // Stretches follow one another without gaps, and one that lacks the key is visited with a null
  // value. `visit` must not change this text: the value points into its spans, and the loop goes
  // on by run index.
  while (run < spans_.size() && spans_[run].start < within.end()) {
    const AttributeValue* value = spans_[run].attributes.find(key);
    std::size_t last = run;
    while (last + 1 < spans_.size() && spans_[last + 1].start < within.end() &&
           sameValue(spans_[last + 1].attributes.find(key), value))
      ++last;
    const std::size_t start = std::max(spans_[run].start, within.location);
    const std::size_t end = std::min(runEnd(last), within.end());
    visit(value, {start, end - start});
    run = last + 1;
  }
}

// The attribute pointers lead into this text's spans, so the runs are of use only while the text
// lives unchanged.
std::vector<StyledText::Run> StyledText::runs() const {
  std::vector<Run> out;
  out.reserve(spans_.size());
  for (std::size_t i = 0; i < spans_.size(); ++i)
    out.push_back({{spans_[i].start, runEnd(i) - spans_[i].start}, &spans_[i].attributes});
  return out;
}

namespace {

// Pairs the block identities of two texts one to one as they are met, so that equal sharing
// with different numbers compares equal.
struct BlockMatcher {
  std::map<std::uint64_t, std::uint64_t> forward, backward;

  bool match(const TextBlock& a, const TextBlock& b) {
    if (!TextBlock::looksAlike(a, b)) return false;
    // emplace keeps a pair that is already there, so a block met again must meet its first
    // partner. Both directions are needed: blocks 1, 1 against 7, 8 fail in `forward`, and 1, 2
    // against 7, 7 fail in `backward`.
    auto [f, fNew] = forward.emplace(a.identity, b.identity);
    auto [r, rNew] = backward.emplace(b.identity, a.identity);
    return f->second == b.identity && r->second == a.identity;
  }

  bool match(const ParagraphStyle& a, const ParagraphStyle& b) {
    if (a.firstLineHeadIndent != b.firstLineHeadIndent || a.headIndent != b.headIndent || a.tabStop != b.tabStop ||
        a.spacingBefore != b.spacingBefore || a.spacingAfter != b.spacingAfter || a.lineBreakMode != b.lineBreakMode ||
        a.textBlocks.size() != b.textBlocks.size())
      return false;
    for (std::size_t i = 0; i < a.textBlocks.size(); ++i)
      if (!match(a.textBlocks[i], b.textBlocks[i])) return false;
    return true;
  }

  bool match(const Attributes& a, const Attributes& b) {
    if (a.items().size() != b.items().size()) return false;
    for (std::size_t i = 0; i < a.items().size(); ++i) {
      const auto& [keyA, valueA] = a.items()[i];
      const auto& [keyB, valueB] = b.items()[i];
      if (keyA != keyB) return false;
      // Paragraph styles go through the matcher, so that their block identities are paired up
      // instead of compared as numbers.
      const auto* styleA = std::get_if<ParagraphStyle>(&valueA);
      const auto* styleB = std::get_if<ParagraphStyle>(&valueB);
      if (styleA && styleB) {
        if (!match(*styleA, *styleB)) return false;
      } else if (!(valueA == valueB)) {
        return false;
      }
    }
    return true;
  }
};

}  // namespace

bool operator==(const StyledText& a, const StyledText& b) {
  if (a.text_ != b.text_ || a.spans_.size() != b.spans_.size()) return false;
  // One matcher serves all runs, because a block shared by two runs on one side must be shared by
  // the same two on the other.
  BlockMatcher matcher;
  for (std::size_t i = 0; i < a.spans_.size(); ++i) {
    if (a.spans_[i].start != b.spans_[i].start) return false;
    if (!matcher.match(a.spans_[i].attributes, b.spans_[i].attributes)) return false;
  }
  return true;
}

namespace {

// Whole numbers print as integers, so a dump reads 13 rather than 1.3E1.
boost::json::value number(double value) {
  // The bound lies just under 2^53, up to which a double holds each whole number exactly, so the
  // cast neither overflows nor changes the value. Infinities and NaN fail the first test and stay
  // doubles.
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15)
    return static_cast<std::int64_t>(value);
  return value;
}

boost::json::value colorJson(const Color& color) {
  if (color.alpha == 1) return boost::json::string(toString(color.token));
  return boost::json::object{{"token", toString(color.token)}, {"alpha", number(color.alpha)}};
}

boost::json::value insetsJson(const EdgeInsets& insets) {
  return boost::json::object{{"top", number(insets.top)},
                             {"left", number(insets.left)},
                             {"bottom", number(insets.bottom)},
                             {"right", number(insets.right)}};
}

struct Dumper {
  std::map<std::uint64_t, std::int64_t> numbers;
  boost::json::array blocks;

  std::int64_t blockNumber(const TextBlock& block) {
    // Numbers count from 1 in the order blocks are first met, so a dump does not depend on the
    // identities the process happened to hand out. The size is taken before the insertion, and a
    // block seen before keeps its number and is not described again.
    auto [it, added] = numbers.emplace(block.identity, static_cast<std::int64_t>(numbers.size()) + 1);
    if (added) {
      boost::json::object o;
      o["id"] = it->second;
      o["contentWidthPercent"] = number(block.contentWidthPercent);
      if (block.background) o["background"] = colorJson(*block.background);
      if (block.borderColor) o["borderColor"] = colorJson(*block.borderColor);
      o["border"] = insetsJson(block.border);
      o["padding"] = insetsJson(block.padding);
      o["margin"] = insetsJson(block.margin);
      blocks.push_back(std::move(o));
    }
    return it->second;
  }

  boost::json::value value(const AttributeValue& value) {
    // Picks the json() overload for the alternative held; a new alternative in the variant needs
    // one of its own.
    return std::visit([&](const auto& v) { return json(v); }, value);
  }

  boost::json::value json(bool v) { return v; }
  boost::json::value json(const std::string& v) { return boost::json::string(v); }
  boost::json::value json(const Font& font) {
    return boost::json::object{{"family", toString(font.family)},
                               {"pointSize", number(font.pointSize)},
                               {"weight", toString(font.weight)},
                               {"italic", font.italic}};
  }
  boost::json::value json(const Color& color) { return colorJson(color); }
  boost::json::value json(LineStyle style) { return boost::json::string(toString(style)); }
  boost::json::value json(Cursor cursor) { return boost::json::string(toString(cursor)); }
  // Gives the sizes alone; the pixels stay out of the dump.
  boost::json::value json(const Picture& picture) {
    return boost::json::object{{"pixelWidth", picture.bitmap.width()},
                               {"pixelHeight", picture.bitmap.height()},
                               {"width", number(picture.width)},
                               {"height", number(picture.height)}};
  }
  boost::json::value json(const ParagraphStyle& style) {
    boost::json::object o;
    o["firstLineHeadIndent"] = number(style.firstLineHeadIndent);
    o["headIndent"] = number(style.headIndent);
    if (style.tabStop) o["tabStop"] = number(*style.tabStop);
    o["spacingBefore"] = number(style.spacingBefore);
    o["spacingAfter"] = number(style.spacingAfter);
    o["lineBreakMode"] = toString(style.lineBreakMode);
    boost::json::array ids;
    for (const auto& block : style.textBlocks) ids.push_back(blockNumber(block));
    o["textBlocks"] = std::move(ids);
    return o;
  }
};

}  // namespace

boost::json::value toJson(const StyledText& text) {
  Dumper dumper;
  boost::json::array runs;
  for (const auto& run : text.runs()) {
    boost::json::object attributes;
    // Dumping a paragraph style also adds its new blocks to dumper.blocks, so that array is
    // complete only after this loop.
    for (const auto& [key, value] : run.attributes->items()) attributes[key] = dumper.value(value);
    runs.push_back(boost::json::object{
        {"location", run.range.location}, {"length", run.range.length}, {"attributes", std::move(attributes)}});
  }
  // Locations and lengths count UTF-16 units, while the string is written as UTF-8, so they are no
  // byte offsets into it.
  return boost::json::object{
      {"string", text.plainText()}, {"runs", std::move(runs)}, {"textBlocks", std::move(dumper.blocks)}};
}

}  // namespace letterwise
