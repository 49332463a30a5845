#pragma once

// A message's HTML body reduced where the message was parsed, sent with it to a window that
// draws it, so that the window neither reads the HTML to draw it nor reduces it a second time
// (the parsing process reduces it anyway to learn which pictures to keep). A body may name a
// hundred thousand pictures that no part answers to, of which a window draws the first
// placeholders only: the runs of those past them are left out here and counted, so that what
// is drawn and counted is the same.
//
// It crosses as compact JSON: paragraphs and runs as lists of positions. Whatever comes from
// the parsing process is read strictly and within the bounds a reduction keeps to.

#include <boost/json/value.hpp>
#include <cstdint>
#include <vector>

#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/Images/InlineImages.hpp"
#include "LetterwiseKit/Json/JsonStream.hpp"

namespace letterwise {

struct ShownBody {
  HTMLReducer::Result reduced;
  // The budget it was reduced with: a renderer whose reducer differs reduces the HTML itself.
  std::int64_t maxCharacters = HTMLReducer::standardMaxCharacters;
  // Picture runs naming no part, left out past the first placeholders.
  std::int64_t absentPicturesLeftOut = 0;

  // `reduced` as a window draws it beside `parts`, the pictures the message is shown with.
  static ShownBody make(HTMLReducer::Result reduced, std::int64_t maxCharacters,
                        const std::vector<InlineImages::Part>& parts);

  friend bool operator==(const ShownBody&, const ShownBody&) = default;
};

boost::json::value toJson(const ShownBody& body);
// The same text as toJson's, written a paragraph at a time: a tree of the whole would take a
// few nodes for each of a hundred thousand runs.
void writeJson(json::TextWriter& out, const ShownBody& body);
// Throws JsonError for anything a reduction with `maxCharacters` could not have made.
ShownBody shownBodyFromJson(const boost::json::value& json, std::int64_t maxCharacters);

}  // namespace letterwise
