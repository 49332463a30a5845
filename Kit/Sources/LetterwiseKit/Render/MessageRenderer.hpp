#pragma once

// A message's body and header block as styled text, made only from what the message carries:
// the reduced HTML or the plain text, pictures from its own parts, links marked for clicking
// only where the caller asks, and short notes on what was left out. Every call builds new text
// from its arguments and the options and keeps nothing afterwards.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"
#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/Images/InlineImages.hpp"
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"
#include "LetterwiseKit/Render/ShownBody.hpp"

namespace letterwise {

class InlineImageResolver;

// Whether the message has an HTML body with anything in it.
bool hasFormattedBody(const ParsedMessage& message);

struct MessageRenderer {
  // Said below a body whose formatting hides some of its text, which is left out as other
  // mail programs leave it out.
  static constexpr std::string_view hiddenTextNote =
      "This email holds text its formatting hides. It isn’t shown here, as other email apps don’t show it; "
      "links whose text it would change are checked without it.";
  struct Options {
    static constexpr std::string_view previewTruncationNote =
        "This preview shows the first part of the email. Open it in Letterwise to see all of it.";
    static constexpr std::string_view appTruncationNote =
        "This email’s text is too long to show in full, so Letterwise shows the first part. To read all of it, "
        "open the file in another email app.";

    Options();

    std::string locale;  // of the header block's date, as an identifier ("en_US")
    TimeZone timeZone;   // of that date
    double bodyFontSize = 13;
    HTMLReducer reducer;
    // The vetted address of a link's destination, or none where it may not be offered. Links
    // are clickable only where the caller vets them: the windows do, with Qt's URL parser
    // (LinkTarget), which a program that only prints has no use for.
    std::function<std::optional<std::string>(std::string_view)> linkAddress;
    double maxImageWidth = 560;
    std::optional<double> maxImageHeight;  // none: four times the width
    InlineImages::Limits imageLimits = InlineImages::Limits::standard;
    // Decoded pixels granted to the pictures of one body, whatever their number: small, highly
    // compressed pictures must not add up to gigabytes of pixels.
    std::int64_t maxDecodedPixels = 64LL * 1000 * 1000;
    std::string truncationNote = std::string(previewTruncationNote);
  };

  struct HeaderRow {
    std::string label;
    std::string value;

    friend bool operator==(const HeaderRow&, const HeaderRow&) = default;
  };

  MessageRenderer() = default;
  explicit MessageRenderer(Options options) : options(std::move(options)) {}

  Options options;

  // The body a view starts from: the reduced HTML, or the reduced plain text when the HTML
  // shows nothing (its count of pictures left out carried over) or is missing.
  HTMLReducer::Result body(const ParsedMessage& message) const;
  // The body in the view, with its notes. The original and formatted views give the same text.
  // `shown`, the HTML as the parsing process reduced it, stands in for reducing it here when it
  // was reduced as this renderer would; the text is the same.
  StyledText bodyAttributedString(const ParsedMessage& message, BodyView view, const ShownBody* shown = nullptr) const;

  // The full date and long time of the options' locale and time zone.
  std::string dateString(Date date) const;
  std::vector<HeaderRow> headerRows(const ParsedMessage& message) const;
  // The subject, the rows and a rule.
  StyledText headerBlock(const ParsedMessage& message) const;

  // The header block followed by the body.
  StyledText attributedString(const ParsedMessage& message, BodyView view, const ShownBody* shown = nullptr) const;
  // The whole message with its inspector: the card in its state, the header block and the
  // body, then the sections, the expanded ones unfolded. Without an analysis, the message alone.
  StyledText attributedString(const ParsedMessage& message, const std::optional<MessageAnalysis>& analysis,
                              const InspectorSections& expanded, InspectorCard card, BodyView view,
                              const ShownBody* shown = nullptr) const;

  // A note paragraph: italic, a point smaller, in the secondary colour, set apart above.
  static StyledText note(std::string_view text, double size);
  // A line of box-drawing characters clipped at the text's width, in the separator colour.
  static StyledText rule(const ParagraphStyle& style, double size);

  // The one rule for showing text from a message file on one line: line breaks and other
  // controls become spaces, direction-changing marks are written out as ⟨U+XXXX⟩ so they
  // cannot reorder what follows, and runs of spaces fold into one with none at either end.
  // Other white space (no-break space and the like) is left alone.
  static std::string singleLine(std::string_view text);
  // "name <email>", or whichever of the two is there (once when they are the same).
  static std::string display(const MailAddress& address);

  // A link run's leading white space split off without its href, so a link's underline and
  // click area never begin with a space; written-out destinations are left whole.
  static std::vector<HTMLReducer::Run> leadingSpaceApart(const std::vector<HTMLReducer::Run>& runs);

 private:
  StyledText attributed(const HTMLReducer::Paragraph& paragraph, double size, InlineImageResolver& images) const;
};

}  // namespace letterwise
