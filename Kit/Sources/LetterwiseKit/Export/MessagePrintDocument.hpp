#pragma once

// The printable form of one loaded message: the title, the header rows, a rule, the body in
// the chosen view and the attachment list as one styled text, the inspector's six sections as
// an optional appendix, and the footer and file name that go with them. A value that builds
// new text on every call and keeps none, but for a body made ahead (renderBody()).

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {

struct MessagePrintDocument {
  struct Options {
    Options();

    std::string locale;  // of the dates ("en_US")
    TimeZone timeZone;
    double bodyFontSize = 11;
    Date exportDate;  // the moment the options are made
  };

  struct Row {
    std::string label;
    std::string value;

    friend bool operator==(const Row&, const Row&) = default;
  };

  struct AttachmentRow {
    std::string name;
    std::optional<std::string> size;  // none when the file does not record it

    friend bool operator==(const AttachmentRow&, const AttachmentRow&) = default;
  };

  struct Footer {
    std::string left;
    std::string right;

    friend bool operator==(const Footer&, const Footer&) = default;
  };

  MessagePrintDocument(LoadedMessage loaded, std::string fileName, BodyView bodyView, Options options = {});

  LoadedMessage loaded;
  std::string fileName;  // the message file's last path component
  BodyView bodyView;
  Options options;

  struct RenderedBody {
    double width;
    double maxImageHeight;
    StyledText text;
  };
  std::optional<RenderedBody> renderedBody;  // made by renderBody()

  const ParsedMessage& message() const { return loaded.message; }

  // The one-line subject, else the file name: the PDF's title.
  std::string title() const;
  std::string suggestedFileName() const;
  // "<subject> — yyyy-MM-dd.pdf", the date being the message's or else the fallback, in the zone.
  static std::string suggestedFileName(std::string_view subject, std::optional<Date> date, Date fallback,
                                       const TimeZone& timeZone);

  std::vector<Row> headerRows() const;
  // Inline parts are never listed; past the first ListCaps::attachments, the rest are only
  // counted.
  std::vector<AttachmentRow> attachmentRows() const;
  // Every attachment that is not inline, listed or not.
  std::size_t attachmentCount() const;

  // Title, header block, body and attachment list for a column `width` points wide whose
  // pictures may be at most `maxImageHeight` points tall.
  StyledText mainText(double width, double maxImageHeight) const;
  // Makes the body mainText() sets for that column now, which needs no analysis, for
  // mainText() to take instead of making it again: a printout makes it while the message is
  // analysed.
  void renderBody(double width, double maxImageHeight);
  // The six inspector sections under their heading; none without an analysis. No list lays out
  // more than `mostListed` items: pages that hold fewer lines are cut before them anyway.
  std::optional<StyledText> appendixText(std::size_t mostListed = std::numeric_limits<std::size_t>::max()) const;
  // Whether the appendix made for `mostListed` reads as one made for more does, as far as its
  // first `mostListed` paragraphs: every listed item is a paragraph of its own, but the
  // Reply-To row joins its addresses into one.
  bool appendixReadsTheSame(std::size_t mostListed) const;
  Footer footer(std::int64_t page, std::int64_t total) const;

  static constexpr std::string_view truncationNote = MessageRenderer::Options::appTruncationNote;

  MessageRenderer renderer(double width, double maxImageHeight) const;
  std::string dateString(Date date) const;
  // One paragraph each, every one ending with a line break.
  static StyledText rule(double size, double spacingBefore, double spacingAfter);
  static StyledText heading(std::string_view text, double size);
  static StyledText note(std::string_view text, double size);
};

}  // namespace letterwise
