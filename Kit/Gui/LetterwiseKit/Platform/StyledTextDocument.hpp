#pragma once

// The one way styled text reaches Qt: a QTextDocument built from the record, for the views and
// for printing. Qt differs from the record's model in ways this adapter evens out:
// - Spacing: Qt keeps only the larger of one paragraph's spacing after and the next one's
//   spacing before, and scales it by the device's DPI over the screen's; the record adds the
//   two and means points. The adapter puts the sum on the later paragraph and divides out the
//   scaling, so 2 after and 8 before give 10 on screen and on paper alike.
// - Boxes: a run of paragraphs that list the same text block becomes one frame; frames nest.
//   Qt pads a frame evenly, so padding beyond the smallest edge goes into what the frame holds.
//   Qt needs a paragraph before every frame and after it; one the record does not fill is
//   laid out with no height.
// - Long lines: a run with nothing to break at, thousands of units long, or a pile of combining
//   marks, is cut into blocks (Qt lays such runs out in quadratic time). A cut shows as a line
//   break and adds a document position, as a frame bound does.
// - Tab stops: the record measures them from the left edge, Qt from where each line starts,
//   so each block's stop is moved by its lines' indent.
// - Pictures: Qt raises a line to the height of a picture that did not fit on it. A picture is
//   laid out with no height and drawn upward from its baseline, and an invisible strut after it
//   (a document position of its own) gives the line it went to its height.
// - Positions: frames add document positions of their own, so the adapter keeps a map between
//   document positions and the record's code units. Questions about attributes go to the record
//   through that map; the custom keys, the cursor mark and the colour tokens are also kept as
//   user properties of the formats (never as anchors: Qt's own link handling stays unused),
//   which is how a palette change recolours the document without building it again.

#include <QPalette>
#include <QTextFormat>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Platform/StyledText.hpp"

class QTextDocument;

namespace letterwise {

class StyledTextDocument {
 public:
  // User properties of the character and frame formats.
  static constexpr int foregroundTokenProperty = QTextFormat::UserProperty + 1;  // int: ColorToken
  static constexpr int foregroundAlphaProperty = QTextFormat::UserProperty + 2;  // double
  static constexpr int backgroundTokenProperty = QTextFormat::UserProperty + 3;
  static constexpr int backgroundAlphaProperty = QTextFormat::UserProperty + 4;
  static constexpr int borderTokenProperty = QTextFormat::UserProperty + 5;
  static constexpr int borderAlphaProperty = QTextFormat::UserProperty + 6;
  static constexpr int cursorProperty = QTextFormat::UserProperty + 7;  // int: Cursor
  // The user property that holds a custom key ("app.letterwise.…"); the same number for the
  // same key for the life of the process.
  static int customProperty(std::string_view key);

  // The document is not owned and must outlive the adapter.
  explicit StyledTextDocument(QTextDocument& document);

  // Replaces the document's content with the text, coloured for the palette (none: light).
  void setText(StyledText text, const QPalette* palette = nullptr);
  // The root frame's margins, per edge, now and for later texts.
  void setInsets(EdgeInsets insets);
  const EdgeInsets& insets() const { return insets_; }
  // Colours the document again from its tokens, without building it anew.
  void recolor(const QPalette* palette);

  const StyledText& text() const { return text_; }
  QTextDocument& document() const { return *document_; }

  // The record's code unit at a document position; none for the positions that only the
  // document has (frame bounds, empty paragraphs around frames, cuts of long lines, the
  // struts after pictures).
  std::optional<std::size_t> textIndex(int position) const;
  // The document position of a code unit of the record; the record's length gives the
  // document's last position.
  int position(std::size_t index) const;

 private:
  struct Segment {
    std::size_t index;
    int position;
    std::size_t length;
  };
  class Builder;

  void applyInsets();
  double deviceScale() const;

  QTextDocument* document_;
  StyledText text_;
  EdgeInsets insets_;
  std::vector<Segment> segments_;  // ascending in both index and position
};

}  // namespace letterwise
