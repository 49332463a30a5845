/*
 * Trims a reduced HTML body to the runs a window draws, writes it as JSON and reads it back under
 * strict limits. ShownBody::make does the trimming; toJson and writeJson then share headJson and
 * paragraphJson, so the tree and the streamed text agree. shownBodyFromJson passes each value
 * through one Reader, whose running totals cover the whole body, so a Reader serves a single body.
 * Runs and paragraphs are lists without field names: the order written by runJson and
 * paragraphJson must stay the order of the positions Reader takes apart.
 */
#include "LetterwiseKit/Render/ShownBody.hpp"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"

namespace letterwise {
namespace {

using Run = HTMLReducer::Run;
using Paragraph = HTMLReducer::Paragraph;

constexpr std::string_view record = "ShownBody";

// What a reduction with a budget of B characters can make: every run costs at least one
// character, each paragraph with text has a run and no two blank ones follow each other, and a
// character takes at most 64 bytes of a run's text. What runs link to and pictures' names and
// alternative texts come from the HTML whole; the frame they cross in bounds them.
struct Bounds {
  // Runs and paragraphs together, as Reader counts both in one total. A budget of 1000 characters
  // allows 4016 items and 65024 bytes of run text.
  std::int64_t items;
  std::int64_t textBytes;
  explicit Bounds(std::int64_t maxCharacters) : items(4 * maxCharacters + 16), textBytes(64 * maxCharacters + 1024) {}
};
constexpr std::size_t maxMarkerBytes = 32;
// Upper limit for the counts read back, 4294967296, which leaves ample room for adding them in 64
// bits.
constexpr std::int64_t mostLeftOut = std::int64_t{1} << 32;

// Packs the five flags into one number from 0 to 31, so bold and underline give 1 + 4 = 5. styleOf
// undoes it and relies on the same bit for each flag.
int styleBits(const Run::Style& style) {
  return (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0) | (style.strikethrough ? 8 : 0) |
         (style.monospace ? 16 : 0);
}

Run::Style styleOf(int bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
}

boost::json::value optionalText(const std::optional<std::string>& text) {
  return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

boost::json::value optionalNumber(const std::optional<double>& number) {
  return number ? boost::json::value(*number) : boost::json::value(nullptr);
}

boost::json::array runJson(const Run& run) {
  // Five positions in every run: a run without a picture still gets a null in the last one,
  // because Reader::run insists on the full length.
  boost::json::array a{run.text, styleBits(run.style), static_cast<int>(run.role), optionalText(run.href)};
  if (run.image) {
    a.push_back(boost::json::array{run.image->contentID, optionalNumber(run.image->width),
                                   optionalNumber(run.image->height), run.image->alt});
  } else {
    a.push_back(nullptr);
  }
  return a;
}

boost::json::array paragraphJson(const Paragraph& paragraph) {
  boost::json::array runs;
  runs.reserve(paragraph.runs.size());
  for (const Run& run : paragraph.runs) runs.push_back(runJson(run));
  return {static_cast<int>(paragraph.kind),   paragraph.headingLevel, paragraph.quoteDepth, paragraph.listDepth,
          optionalText(paragraph.listMarker), std::move(runs)};
}

// Every field but the paragraphs, in the order written.
boost::json::object headJson(const ShownBody& body) {
  // The object keeps its insertion order, and writeJson depends on maxCharacters being put in
  // first.
  boost::json::object o;
  o["maxCharacters"] = body.maxCharacters;
  o["absentPicturesLeftOut"] = body.absentPicturesLeftOut;
  o["omittedImages"] = body.reduced.omittedImages;
  o["truncated"] = body.reduced.truncated;
  o["flattenedParagraphs"] = body.reduced.flattenedParagraphs;
  o["hiddenText"] = body.reduced.hiddenText;
  return o;
}

// Reads the lists back, refusing what a reduction does not make.
class Reader {
 public:
  explicit Reader(std::int64_t maxCharacters) : bounds_(maxCharacters) {}

  // A size of 0 accepts a list of any length. The result refers into `value`, which has to outlive
  // its use.
  const boost::json::array& list(const boost::json::value& value, std::string_view key, std::size_t size = 0) {
    if (!value.is_array()) json::fail(record, key, "is not a list");
    const auto& a = value.get_array();
    if (size != 0 && a.size() != size) json::fail(record, key, "has the wrong length");
    return a;
  }

  // Both ends of the range are allowed. A number held as a double or as an unsigned 64-bit value
  // is refused even when it is whole.
  std::int64_t integer(const boost::json::value& value, std::string_view key, std::int64_t low, std::int64_t high) {
    if (!value.is_int64()) json::fail(record, key, "is not a whole number");
    const std::int64_t number = value.get_int64();
    if (number < low || number > high) json::fail(record, key, "is out of range");
    return number;
  }

  std::string text(const boost::json::value& value, std::string_view key, std::size_t most) {
    if (!value.is_string()) json::fail(record, key, "is not a text");
    const auto& s = value.get_string();
    if (s.size() > most) json::fail(record, key, "is too long");
    return std::string(s);
  }

  // The limit applies to each run and then to the sum over the body. With a budget of 1000, two
  // runs of 40000 bytes each pass the first check, but the second brings the sum to 80000, above
  // 65024, and fails.
  std::string runText(const boost::json::value& value) {
    std::string shown = text(value, "text", static_cast<std::size_t>(bounds_.textBytes));
    textBytes_ += static_cast<std::int64_t>(shown.size());
    if (textBytes_ > bounds_.textBytes) json::fail(record, "text", "holds more text than a reduction makes");
    return shown;
  }

  // Null reads as no value, while an empty text stays a value that is present and empty.
  std::optional<std::string> optionalText(const boost::json::value& value, std::string_view key, std::size_t most) {
    if (value.is_null()) return std::nullopt;
    return text(value, key, most);
  }

  // Whole numbers are accepted as well as fractions, and the sign is not checked; only a number
  // that is not finite is refused.
  std::optional<double> optionalSize(const boost::json::value& value, std::string_view key) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_number()) json::fail(record, key, "is not a number");
    const double number = value.to_number<double>();
    if (!std::isfinite(number)) json::fail(record, key, "is not finite");
    return number;
  }

  void count(std::string_view key) {
    if (++items_ > bounds_.items) json::fail(record, key, "holds more than a reduction makes");
  }

  // Counted before anything is read, so a body over the limit stops at the first surplus run.
  // Style and role are range-checked before their casts, so no value outside 0 to 3 becomes a
  // Role.
  Run run(const boost::json::value& value) {
    count("runs");
    const auto& a = list(value, "run", 5);
    Run run;
    run.text = runText(a[0]);
    run.style = styleOf(static_cast<int>(integer(a[1], "style", 0, 31)));
    run.role = static_cast<Run::Role>(integer(a[2], "role", 0, 3));
    // No length limit of its own here, nor for a picture's contentID and alt: these come whole
    // from the HTML, so the budget says nothing about their size.
    run.href = optionalText(a[3], "href", std::string::npos);
    if (!a[4].is_null()) {
      const auto& image = list(a[4], "image", 4);
      run.image = Run::InlineImage{text(image[0], "contentID", std::string::npos), optionalSize(image[1], "width"),
                                   optionalSize(image[2], "height"), text(image[3], "alt", std::string::npos)};
    }
    return run;
  }

  Paragraph paragraph(const boost::json::value& value) {
    count("paragraphs");
    const auto& a = list(value, "paragraph", 6);
    Paragraph paragraph;
    paragraph.kind = static_cast<Paragraph::Kind>(integer(a[0], "kind", 0, 3));
    paragraph.headingLevel = static_cast<int>(integer(a[1], "headingLevel", 0, 6));
    // Indents are multiples of the depths: no deeper than the sender draws them.
    paragraph.quoteDepth = static_cast<int>(integer(a[2], "quoteDepth", 0, HTMLReducer::maxNestingDepth));
    paragraph.listDepth = static_cast<int>(integer(a[3], "listDepth", 0, HTMLReducer::maxNestingDepth));
    paragraph.listMarker = optionalText(a[4], "listMarker", maxMarkerBytes);
    const auto& runs = list(a[5], "runs");
    // Checked ahead of the reserve below, which would otherwise set aside memory for whatever
    // length the list has; count would object only later, run by run.
    if (static_cast<std::int64_t>(runs.size()) > bounds_.items)
      json::fail(record, "runs", "holds more than a reduction makes");
    paragraph.runs.reserve(runs.size());
    for (const auto& run : runs) paragraph.runs.push_back(this->run(run));
    return paragraph;
  }

 private:
  Bounds bounds_;
  std::int64_t items_ = 0;
  std::int64_t textBytes_ = 0;
};

}  // namespace

ShownBody ShownBody::make(HTMLReducer::Result reduced, std::int64_t maxCharacters,
                          const std::vector<InlineImages::Part>& parts) {
  // Keyed as the window's resolver keys them.
  std::unordered_set<std::string> keys;
  // Parts without an id, or whose key comes out empty, are not entered, so a picture with an empty
  // key always counts as absent.
  for (const auto& part : parts)
    if (part.contentId)
      if (std::string key = InlineImages::key(*part.contentId); !key.empty()) keys.insert(std::move(key));
  // A window draws a placeholder for each of the first pictures it cannot show and nothing for
  // the rest. A picture naming no part is one of those; past as many of them as get
  // placeholders, each has at least that many before it and is drawn as nothing.
  ShownBody body;
  body.maxCharacters = maxCharacters;
  std::int64_t absent = 0;
  for (Paragraph& paragraph : reduced.paragraphs) {
    // Reader refuses depths above maxNestingDepth, so they are brought down here for the body to
    // be readable on the other side.
    paragraph.quoteDepth = std::min(paragraph.quoteDepth, HTMLReducer::maxNestingDepth);
    paragraph.listDepth = std::min(paragraph.listDepth, HTMLReducer::maxNestingDepth);
    // The predicate also counts: `absent` is captured by reference and runs on across paragraphs,
    // so the cap holds for the body and not for each paragraph. Were the cap 3, five absent
    // pictures would keep the first three runs and lose two. A paragraph that loses all its runs
    // stays in the list.
    std::erase_if(paragraph.runs, [&](const Run& run) {
      if (run.role != Run::Role::inlineImage || !run.image) return false;
      if (keys.count(InlineImages::key(run.image->contentID))) return false;
      return ++absent > static_cast<std::int64_t>(ListCaps::imagePlaceholders);
    });
  }
  // Only the surplus: zero while the absent pictures are within the cap, and 2 for five of them
  // under a cap of 3.
  body.absentPicturesLeftOut =
      std::max<std::int64_t>(0, absent - static_cast<std::int64_t>(ListCaps::imagePlaceholders));
  // Moved only now, since the loop above edits `reduced` in place.
  body.reduced = std::move(reduced);
  return body;
}

boost::json::value toJson(const ShownBody& body) {
  boost::json::object o = headJson(body);
  boost::json::array paragraphs;
  paragraphs.reserve(body.reduced.paragraphs.size());
  for (const Paragraph& paragraph : body.reduced.paragraphs) paragraphs.push_back(paragraphJson(paragraph));
  // Added last, where writeJson puts it too, so both give the same text.
  o["paragraphs"] = std::move(paragraphs);
  return o;
}

void writeJson(json::TextWriter& out, const ShownBody& body) {
  for (const auto& field : headJson(body)) {
    // The first field opens the object and each later one is preceded by a comma. Another field
    // ahead of maxCharacters in headJson would put a comma before the brace.
    out.put(field.key() == "maxCharacters" ? '{' : ',');
    out.string(field.key());
    out.put(':');
    out.value(field.value());
  }
  out.put(',');
  out.string("paragraphs");
  out.put(':');
  out.put('[');
  for (std::size_t i = 0; i < body.reduced.paragraphs.size(); ++i) {
    if (i > 0) out.put(',');
    out.value(paragraphJson(body.reduced.paragraphs[i]));
  }
  out.put(']');
  out.put('}');
}

ShownBody shownBodyFromJson(const boost::json::value& value, std::int64_t maxCharacters) {
  const auto& o = json::object(value, record);
  Reader reader(maxCharacters);
  ShownBody body;
  // The low and high ends are the same number, so only a body reduced with exactly the expected
  // budget is accepted; the Reader's limits were derived from that budget.
  body.maxCharacters =
      reader.integer(json::requiredField(o, {record, "maxCharacters"}), "maxCharacters", maxCharacters, maxCharacters);
  body.absentPicturesLeftOut = reader.integer(json::requiredField(o, {record, "absentPicturesLeftOut"}),
                                              "absentPicturesLeftOut", 0, mostLeftOut);
  body.reduced.omittedImages =
      reader.integer(json::requiredField(o, {record, "omittedImages"}), "omittedImages", 0, mostLeftOut);
  const auto& truncated = json::requiredField(o, {record, "truncated"});
  if (!truncated.is_bool()) json::fail(record, "truncated", "is not true or false");
  body.reduced.truncated = truncated.get_bool();
  body.reduced.flattenedParagraphs = reader.integer(json::requiredField(o, {record, "flattenedParagraphs"}),
                                                    "flattenedParagraphs", 0, mostLeftOut);
  // The one field that may be missing; the reduction's default value then stands.
  if (const auto* hiddenText = json::optionalField(o, "hiddenText")) {
    if (!hiddenText->is_bool()) json::fail(record, "hiddenText", "is not true or false");
    body.reduced.hiddenText = hiddenText->get_bool();
  }
  const auto& paragraphs = reader.list(json::requiredField(o, {record, "paragraphs"}), "paragraphs");
  // Reserves at most 1048576 places, whatever length the list claims. A longer list still grows as
  // it is read, until Reader::count refuses it.
  body.reduced.paragraphs.reserve(std::min<std::size_t>(paragraphs.size(), 1u << 20));
  for (const auto& paragraph : paragraphs) body.reduced.paragraphs.push_back(reader.paragraph(paragraph));
  return body;
}

}  // namespace letterwise
