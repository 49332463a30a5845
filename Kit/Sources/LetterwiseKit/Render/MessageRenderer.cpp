/*
 * Lays out a parsed message as styled text: the header block, then the body in the chosen view,
 * then notes on what was cut or not shown. The body is first reduced to paragraphs of runs, from
 * HTML, plain text or a reduction handed in; attributed() then styles each paragraph, passing
 * inline images to one resolver shared by the whole body. The notes on images read that resolver's
 * counts, so they must come after the last paragraph. singleLine and display prepare subjects and
 * addresses, which have to stay on one line.
 */
#include "LetterwiseKit/Render/MessageRenderer.hpp"

#include <algorithm>
#include <string>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/HTML/PlainTextBody.hpp"
#include "LetterwiseKit/Links/LinkKey.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Render/InlineImageResolver.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// Covers the C0 and C1 controls, delete and the Unicode line and paragraph separators, so tabs and
// line breaks count too.
bool becomesSpace(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// Direction controls, and whatever else is drawn as nothing (a zero-width space, a soft
// hyphen, a filler), are shown by their code point; the joiners and selectors that emoji and
// other composed characters need stay, as in running text.
bool isShownByCodePoint(char32_t c) { return VisibleText::isLabelled(c, VisibleText::Strictness::prose); }

using Paragraph = HTMLReducer::Paragraph;
using Run = HTMLReducer::Run;

Color colored(ColorToken token) { return Color{token}; }

// The byte length of the white space a text begins with.
std::size_t leadingWhiteSpaceLength(std::string_view text) {
  std::size_t length = 0;
  for (char32_t c : utf8ToCodePoints(text)) {
    if (!unicode::isWhiteSpaceOrNewline(c)) break;
    // Adds the character's UTF-8 length, since the caller cuts the text by bytes: a space and a
    // U+2003 make 1 + 3 = 4.
    length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  return length;
}

double headingIncrement(int level) {
  static constexpr double increments[] = {6, 4, 2, 1, 0, 0};
  // The level is clamped before it indexes: 0 is treated as 1 and adds 6 points, 9 is treated as 6
  // and adds none.
  return increments[std::clamp(level, 1, 6) - 1];
}

std::string counted(std::int64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace

bool hasFormattedBody(const ParsedMessage& message) { return message.html && !message.html->empty(); }

MessageRenderer::Options::Options() : locale(locale::current()), timeZone(TimeZone::current()) {}

HTMLReducer::Result MessageRenderer::body(const ParsedMessage& message) const {
  const HTMLReducer& reducer = options.reducer;
  if (hasFormattedBody(message)) {
    HTMLReducer::Result html = reducer.reduce(*message.html);
    if (html.hasVisibleText() || !message.text || message.text->empty()) return html;
    HTMLReducer::Result text = reducer.reduceText(*message.text);
    // The HTML's count of omitted images is carried over; without it the closing note would miss
    // them whenever the plain text stands in for HTML with no visible text.
    text.omittedImages = html.omittedImages;
    return text;
  }
  return reducer.reduceText(message.text.value_or(""));
}

std::vector<Run> MessageRenderer::leadingSpaceApart(const std::vector<Run>& runs) {
  std::vector<Run> prepared;
  prepared.reserve(runs.size());
  for (const auto& run : runs) {
    // Only a link's own text is split, so that the white space before it is neither clickable nor
    // drawn as a link: "  here" becomes "  " without href and "here" with it. A link of white
    // space alone keeps just the first piece and stops being a link.
    const std::size_t space = run.href && run.role != Run::Role::linkTarget ? leadingWhiteSpaceLength(run.text) : 0;
    if (space == 0) {
      prepared.push_back(run);
      continue;
    }
    Run lead = run;
    lead.text = run.text.substr(0, space);
    lead.href.reset();
    prepared.push_back(std::move(lead));
    if (space < run.text.size()) {
      Run rest = run;
      rest.text = run.text.substr(space);
      prepared.push_back(std::move(rest));
    }
  }
  return prepared;
}

StyledText MessageRenderer::note(std::string_view text, double size) {
  ParagraphStyle style;
  style.spacingBefore = 10;
  StyledText out(std::string(text) + "\n", {{TextKey::font, Font::system(size - 1).withItalic()},
                                            {TextKey::foregroundColor, colored(ColorToken::secondaryLabel)}});
  out.setAttribute(TextKey::paragraphStyle, style);
  return out;
}

StyledText MessageRenderer::rule(const ParagraphStyle& style, double size) {
  std::string line;
  // Each U+2500 takes 3 bytes, and the newline one more. Clipping keeps the 300 characters on one
  // line where the column is narrower; wrapping would stack them.
  line.reserve(300 * 3 + 1);
  for (int i = 0; i < 300; ++i) line += "\u2500";
  line += "\n";
  ParagraphStyle clipped = style;
  clipped.lineBreakMode = LineBreakMode::clipping;
  return StyledText(line, {{TextKey::font, Font::system(size - 3)},
                           {TextKey::foregroundColor, colored(ColorToken::separator)},
                           {TextKey::paragraphStyle, clipped}});
}

StyledText MessageRenderer::attributed(const Paragraph& paragraph, double size, InlineImageResolver& images) const {
  const int quote = std::max(paragraph.quoteDepth, 0);
  const int list = std::max(paragraph.listDepth, 0);
  // One quote level and list depth 2 give 14 + 18 = 32; the marker starts there and the text at 32
  // + 22 = 54. The first list level adds no indent beyond its marker column.
  const double indent = 14.0 * quote + 18.0 * std::max(list - 1, 0);
  const double markerWidth = list > 0 ? 22 : 0;
  ParagraphStyle style;
  style.firstLineHeadIndent = indent;
  style.headIndent = indent + markerWidth;
  style.tabStop = indent + markerWidth;
  style.lineBreakMode = LineBreakMode::wordWrap;

  const bool heading = paragraph.kind == Paragraph::Kind::heading;
  if (heading) {
    // Changes the parameter itself, so the marker, the runs, image placeholders and the closing
    // newline all follow the heading's size.
    size += headingIncrement(paragraph.headingLevel);
    style.spacingBefore = 4;
  } else if (paragraph.kind == Paragraph::Kind::rule) {
    style.spacingBefore = 4;
    style.spacingAfter = 4;
    return rule(style, size);
  }
  const Color paragraphColor = colored(quote > 0 ? ColorToken::secondaryLabel : ColorToken::label);

  StyledText out;
  if (list > 0) {
    // The tab is written even without a marker, so the item's text still starts at the tab stop.
    out.append(paragraph.listMarker.value_or("") + "\t",
               {{TextKey::font, Font::system(size)}, {TextKey::foregroundColor, colored(ColorToken::secondaryLabel)}});
  }
  for (const auto& run : leadingSpaceApart(paragraph.runs)) {
    // An inlineImage run that carries no image falls through and is drawn as its text.
    if (run.role == Run::Role::inlineImage && run.image) {
      out.append(images.attributed(*run.image, size));
      continue;
    }
    const FontWeight weight = run.style.bold || heading ? FontWeight::bold : FontWeight::regular;
    Font font = run.style.monospace ? Font::monospaced(size - 1, weight) : Font::system(size, weight);
    if (run.style.italic) font = font.withItalic();
    Attributes attributes{
        {TextKey::font, font},
        {TextKey::foregroundColor, run.role == Run::Role::body ? paragraphColor : colored(ColorToken::secondaryLabel)}};
    if (run.href) {
      // The tool tip shows the href whether or not linkAddress accepts it; the link attributes
      // below need an accepted address.
      attributes.set(TextKey::toolTip, VisibleText::make(*run.href, VisibleText::Strictness::identifier, 1000));
      if (options.linkAddress) {
        if (auto address = options.linkAddress(*run.href)) {
          attributes.set(LinkKey::mailboxLink, *address);
          attributes.set(TextKey::cursor, Cursor::pointingHand);
          if (run.role == Run::Role::linkTarget) {
            // A linkTarget run is clickable but keeps the secondary colour and gets no link
            // underline; this attribute marks it apart from the link's own text.
            attributes.set(LinkKey::mailboxLinkNote, true);
          } else {
            attributes.set(TextKey::foregroundColor, colored(ColorToken::link));
            attributes.set(TextKey::underline, LineStyle::single);
          }
        }
      }
    }
    if (run.style.underline) attributes.set(TextKey::underline, LineStyle::single);
    if (run.style.strikethrough) attributes.set(TextKey::strikethrough, LineStyle::single);
    out.append(run.text, attributes);
  }
  out.append("\n", {{TextKey::font, Font::system(size)}});
  // Set last over everything appended, pictures and newline included, so that the paragraph has
  // one style throughout.
  out.setAttribute(TextKey::paragraphStyle, style);
  return out;
}

// shown saves reducing the HTML a second time. It is used only if it was made with the same
// maxCharacters and body() would not fall back to the plain text.
StyledText MessageRenderer::bodyAttributedString(const ParsedMessage& message, BodyView view,
                                                 const ShownBody* shown) const {
  const double size = options.bodyFontSize;
  StyledText out;
  const bool plainView = view == BodyView::plainText && hasFormattedBody(message);
  // Where body() would take the reduced HTML as it is.
  const bool carried = shown && !plainView && hasFormattedBody(message) &&
                       shown->maxCharacters == options.reducer.maxCharacters &&
                       (shown->reduced.hasVisibleText() || !message.text || message.text->empty());
  // Stays empty when the handed-in reduction is used; otherwise reduced refers to it until the end
  // of the method, so it is declared out here.
  HTMLReducer::Result own;
  if (plainView) {
    PlainTextBody plain = PlainTextBody::make(message, options.reducer);
    out.append(note(plain.note(), size));
    own = options.reducer.reduceText(plain.text);
  } else if (!carried) {
    own = body(message);
  }
  const HTMLReducer::Result& reduced = carried ? shown->reduced : own;
  // Each stands past the placeholders the resolver draws, so it is left out as they would be.
  const std::int64_t absentLeftOut = carried ? shown->absentPicturesLeftOut : 0;
  if (!reduced.hasVisibleText() && reduced.omittedImages == 0)
    out.append(note("This message has no text content.", size));
  InlineImageResolver images(message.inlineParts, options.imageLimits, options.maxImageWidth, options.maxImageHeight,
                             options.maxDecodedPixels);
  for (const auto& paragraph : reduced.paragraphs) out.append(attributed(paragraph, size, images));
  if (reduced.truncated) out.append(note(options.truncationNote, size));
  if (reduced.flattenedParagraphs > 0) {
    out.append(note(counted(reduced.flattenedParagraphs, "paragraph") + " nested more than " +
                        std::to_string(HTMLReducer::maxNestingDepth) + " quotes or lists deep " +
                        (reduced.flattenedParagraphs == 1 ? "is" : "are") + " shown " +
                        std::to_string(HTMLReducer::maxNestingDepth) + " deep.",
                    size));
  }
  if (reduced.hiddenText) out.append(note(hiddenTextNote, size));
  // With 3 omitted images, 252 unresolved runs and 10 absent pictures left out, 265 images are
  // reported as not shown, and the next note counts 2 + 10 = 12 placeholders.
  const std::int64_t notShown = reduced.omittedImages + images.unresolved() + absentLeftOut;
  if (notShown >= 1) {
    out.append(note(counted(notShown, "image") +
                        " not shown. Only images carried in the message itself are shown; none is ever loaded from "
                        "the internet.",
                    size));
  }
  if (const auto leftOut = images.placeholdersLeftOut() + absentLeftOut; leftOut > 0)
    out.append(note(ListCaps::moreNotListed(static_cast<std::size_t>(leftOut), "image placeholder") + ".", size));
  if (!message.warnings.empty()) {
    out.append(
        note("Parsed with " + counted(static_cast<std::int64_t>(message.warnings.size()), "warning") + ".", size));
  }
  return out;
}

StyledText MessageRenderer::attributedString(const ParsedMessage& message, BodyView view,
                                             const ShownBody* shown) const {
  StyledText out = headerBlock(message);
  out.append(bodyAttributedString(message, view, shown));
  return out;
}

std::string MessageRenderer::singleLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // White space is only remembered here and written before the next visible piece, so a stretch of
  // it shrinks to one space and both ends are trimmed: "  a \n b " gives "a b".
  bool pendingSpace = false;
  auto put = [&](std::string_view piece) {
    if (pendingSpace && !out.empty()) out += ' ';
    pendingSpace = false;
    out += piece;
  };
  for (char32_t c : utf8ToCodePoints(validUtf8(text))) {
    // Tested before the labelling, so controls become spaces and are not shown by code point.
    if (c == U' ' || becomesSpace(c)) {
      pendingSpace = true;
    } else if (isShownByCodePoint(c)) {
      put(VisibleText::label(c));
    } else {
      if (pendingSpace && !out.empty()) out += ' ';
      pendingSpace = false;
      appendCodePoint(out, c);
    }
  }
  return out;
}

std::string MessageRenderer::display(const MailAddress& address) {
  std::string name = singleLine(address.name.value_or(""));
  std::string email = singleLine(address.email);
  if (name.empty()) return email;
  // Compared after cleaning, so a name that merely repeats the address isn't shown twice.
  if (email.empty() || email == name) return name;
  return name + " <" + email + ">";
}

}  // namespace letterwise
