/*
 * Turns a loaded message into the styled text, file name and footers of its printout. `mainText`
 * puts the title, header rows, body and attachment list in order, and `appendixText` adds the
 * inspector sections when there is an analysis. Dates, locale and time zone come from the options,
 * so the parts agree with each other. `renderBody` can prepare the body beforehand; `mainText`
 * uses it only for the same width and image height and otherwise renders it on the spot.
 */
#include "LetterwiseKit/Export/MessagePrintDocument.hpp"

#include <chrono>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Export/ExportWords.hpp"
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"
#include "LetterwiseKit/Platform/DateFormatter.hpp"
#include "LetterwiseKit/Platform/Graphemes.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

namespace {

Date now() {
  using namespace std::chrono;
  return Date::fromUnixSeconds(duration<double>(system_clock::now().time_since_epoch()).count());
}

// Names and addresses from the file, made visible and short enough for one row.
std::string visibleName(std::string_view name) { return VisibleText::name(name, 200); }

std::string joinedAddresses(const std::vector<MailAddress>& addresses) {
  std::string out;
  for (const auto& address : addresses) {
    if (!out.empty()) out += ", ";
    out += MessageRenderer::display(address);
  }
  return out;
}

Attributes run(Font font, ColorToken color, const ParagraphStyle& style) {
  return {{TextKey::font, font}, {TextKey::foregroundColor, Color{color}}, {TextKey::paragraphStyle, style}};
}

std::string replacedAll(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

// Trims the given ASCII characters from both ends.
std::string_view trimmed(std::string_view text, std::string_view characters) {
  // The result is a view into `text`, so it must be copied before that text changes.
  const std::size_t first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(characters);
  return text.substr(first, last - first + 1);
}

std::string trimmedWhiteSpace(const std::string& text) {
  // Works on code points, not bytes, so white space outside ASCII is trimmed too and no multi-byte
  // character is split.
  const std::u32string scalars = utf8ToCodePoints(text);
  std::size_t first = 0;
  std::size_t last = scalars.size();
  while (first < last && unicode::isWhiteSpaceOrNewline(scalars[first])) ++first;
  while (last > first && unicode::isWhiteSpaceOrNewline(scalars[last - 1])) --last;
  return codePointsToUtf8(scalars.substr(first, last - first));
}

// Calls `row` with the name and byte count (none when not recorded) of every attachment of
// the document that is not inline, from the best source there is, until it answers false.
template <typename Row>
void eachAttachment(const MessagePrintDocument& document, Row row) {
  // Exactly one source is used: the analysis, else the evidence, else the bare names. An analysis
  // with an empty list does not fall through to the next. The bare names have no inline mark or
  // size, so all of them are passed on with no size.
  const LoadedMessage& loaded = document.loaded;
  if (loaded.analysis) {
    for (const auto& report : loaded.analysis->attachments)
      if (!report.inline_ && !row(report.filename, std::optional<std::int64_t>(report.size))) return;
  } else if (loaded.message.evidence) {
    for (const auto& attachment : loaded.message.evidence->attachments)
      if (!attachment.inline_ && !row(attachment.filename, std::optional<std::int64_t>(attachment.size))) return;
  } else {
    for (const auto& name : loaded.message.attachmentNames)
      if (!row(name, std::optional<std::int64_t>())) return;
  }
}

}  // namespace

MessagePrintDocument::Options::Options()
    : locale(locale::current()), timeZone(TimeZone::current()), exportDate(now()) {}

MessagePrintDocument::MessagePrintDocument(LoadedMessage loaded, std::string fileName, BodyView bodyView,
                                           Options options)
    : loaded(std::move(loaded)), fileName(std::move(fileName)), bodyView(bodyView), options(std::move(options)) {}

std::string MessagePrintDocument::title() const {
  // An empty subject falls back to the file name here, while the heading in `mainText` shows the
  // "no subject" words instead.
  std::string subject = MessageRenderer::singleLine(message().subject);
  return subject.empty() ? fileName : subject;
}

std::string MessagePrintDocument::suggestedFileName() const {
  return suggestedFileName(message().subject, message().date, options.exportDate, options.timeZone);
}

std::string MessagePrintDocument::suggestedFileName(std::string_view subject, std::optional<Date> date, Date fallback,
                                                    const TimeZone& timeZone) {
  std::string name = MessageRenderer::singleLine(subject);
  // Slashes, backslashes and colons act as separators in paths on one system or another. "Re: a/b"
  // becomes "Re- a-b".
  name = replacedAll(replacedAll(replacedAll(std::move(name), '/', '-'), ':', '-'), '\\', '-');
  // Dots and spaces go from both ends, since a leading dot would hide the file on Unix systems.
  // The view is copied into a new string before `name` is overwritten.
  name = std::string(trimmed(name, ". "));
  static constexpr std::size_t maxCharacters = 80;
  // Counts what a reader sees as characters, so an accented letter or a joined emoji is kept whole
  // or dropped whole.
  std::string cut = unicode::graphemePrefix(name, maxCharacters);
  // A cut can end just after a word and leave a space there, so the name is trimmed again, but
  // only if something was cut off.
  if (cut.size() < name.size()) name = trimmedWhiteSpace(cut);
  // Reached by an empty subject and also by one of only dots and spaces, such as "...".
  if (name.empty()) name = "Email";
  // The message's own date is preferred; `fallback` is used only when it has none. The fixed
  // pattern keeps the name independent of the locale.
  return name + " \u2014 " + formatFixedPattern(date.value_or(fallback), "yyyy-MM-dd", timeZone) + ".pdf";
}

std::string MessagePrintDocument::dateString(Date date) const {
  // Shown in the time zone of the options, whatever zone the message was sent from.
  return formatFullDateLongTime(date, options.locale, options.timeZone);
}

std::vector<MessagePrintDocument::Row> MessagePrintDocument::headerRows() const {
  const ParsedMessage& m = message();
  std::vector<Row> rows;
  if (m.from) rows.push_back({std::string(ExportWords::fromLabel), MessageRenderer::display(*m.from)});
  if (m.sender) rows.push_back({std::string(ExportWords::sentByLabel), MessageRenderer::display(*m.sender)});
  if (!m.to.empty()) rows.push_back({std::string(ExportWords::toLabel), joinedAddresses(m.to)});
  if (!m.cc.empty()) rows.push_back({std::string(ExportWords::ccLabel), joinedAddresses(m.cc)});
  // Date and file rows are always present, so the header block is never empty; the rows above
  // appear only when the message has the value.
  rows.push_back(
      {std::string(ExportWords::dateLabel), m.date ? dateString(*m.date) : std::string(ExportWords::noDate)});
  rows.push_back({std::string(ExportWords::fileLabel), visibleName(fileName)});
  return rows;
}

std::vector<MessagePrintDocument::AttachmentRow> MessagePrintDocument::attachmentRows() const {
  std::vector<AttachmentRow> rows;
  eachAttachment(*this, [&](const std::string& name, std::optional<std::int64_t> size) {
    // Answering false ends the walk, so a message with a huge list costs no more than the rows
    // that are kept.
    if (rows.size() == ListCaps::attachments) return false;
    rows.push_back({visibleName(name), size ? std::optional(formatFileSize(*size)) : std::nullopt});
    return true;
  });
  return rows;
}

std::size_t MessagePrintDocument::attachmentCount() const {
  std::size_t count = 0;
  // Always answers true to walk the whole list. The count can therefore be larger than the number
  // of rows from `attachmentRows`.
  eachAttachment(*this, [&](const std::string&, std::optional<std::int64_t>) { return ++count, true; });
  return count;
}

MessageRenderer MessagePrintDocument::renderer(double width, double maxImageHeight) const {
  // `renderBody` and `mainText` both get their renderer here, so a body prepared beforehand reads
  // the same as one rendered on demand from the same options.
  MessageRenderer::Options rendering;
  rendering.locale = options.locale;
  rendering.timeZone = options.timeZone;
  rendering.bodyFontSize = options.bodyFontSize;
  rendering.reducer.maxCharacters = 400000;
  rendering.linkAddress = nullptr;
  // The page's text width also bounds the images, so the caller must pass the width it will lay
  // the text out in.
  rendering.maxImageWidth = width;
  rendering.maxImageHeight = maxImageHeight;
  rendering.imageLimits = InlineImages::Limits::standard;
  rendering.truncationNote = std::string(truncationNote);
  return MessageRenderer(std::move(rendering));
}

StyledText MessagePrintDocument::rule(double size, double spacingBefore, double spacingAfter) {
  ParagraphStyle style;
  style.spacingBefore = spacingBefore;
  style.spacingAfter = spacingAfter;
  return MessageRenderer::rule(style, size);
}

StyledText MessagePrintDocument::heading(std::string_view text, double size) {
  ParagraphStyle style;
  style.spacingBefore = 4;
  style.spacingAfter = 4;
  // The heading is one point larger than the size passed in, and the line feed ends its paragraph
  // so that the spacing applies to it alone.
  return StyledText(std::string(text) + "\n",
                    run(Font::system(size + 1, FontWeight::semibold), ColorToken::label, style));
}

StyledText MessagePrintDocument::note(std::string_view text, double size) {
  ParagraphStyle style;
  style.spacingBefore = 4;
  style.spacingAfter = 4;
  return StyledText(std::string(text) + "\n",
                    run(Font::system(size - 1).withItalic(), ColorToken::secondaryLabel, style));
}

StyledText MessagePrintDocument::mainText(double width, double maxImageHeight) const {
  const double size = options.bodyFontSize;
  StyledText out;

  ParagraphStyle titleStyle;
  titleStyle.spacingAfter = 10;
  std::string subject = MessageRenderer::singleLine(message().subject);
  if (subject.empty()) subject = ExportWords::noSubject;
  out.append(subject + "\n", run(Font::system(size + 7, FontWeight::semibold), ColorToken::label, titleStyle));

  // A value that wraps continues under the value column.
  ParagraphStyle rowStyle;
  rowStyle.tabStop = 64;
  rowStyle.headIndent = 64;
  rowStyle.spacingAfter = 2;
  for (const auto& row : headerRows()) {
    out.append(row.label + ":\t", run(Font::system(size - 1), ColorToken::secondaryLabel, rowStyle));
    out.append(row.value + "\n", run(Font::system(size - 1), ColorToken::label, rowStyle));
  }
  out.append(rule(size, 6, 12));

  // Both sizes are compared exactly, so callers must pass the very same numbers to both methods.
  // The body view and options are not compared: after a change to either, `renderBody` has to run
  // again.
  if (renderedBody && renderedBody->width == width && renderedBody->maxImageHeight == maxImageHeight)
    out.append(renderedBody->text);
  else
    out.append(renderer(width, maxImageHeight).bodyAttributedString(message(), bodyView));

  const auto attachments = attachmentRows();
  if (!attachments.empty()) {
    // Counted separately from the capped rows, so the title gives the true total even when the
    // list below it is shortened.
    const std::size_t count = attachmentCount();
    out.append(rule(size, 14, 6));
    out.append(heading(ExportWords::attachmentsTitle(static_cast<std::int64_t>(count)), size));
    ParagraphStyle itemStyle;
    itemStyle.spacingAfter = 2;
    itemStyle.headIndent = 14;
    for (const auto& row : attachments) {
      out.append(row.name, run(Font::system(size - 1), ColorToken::label, itemStyle));
      out.append(" \u2014 " + row.size.value_or(std::string(ExportWords::sizeNotRecorded)) + "\n",
                 run(Font::system(size - 1), ColorToken::secondaryLabel, itemStyle));
    }
    // With 10 attachments and 7 rows listed, the note speaks of the remaining 3.
    if (attachments.size() < count)
      out.append(note(ListCaps::moreNotListed(count - attachments.size(), "attachment") + ".", size));
    out.append(note(ExportWords::attachmentsNote, size));
  }
  return out;
}

void MessagePrintDocument::renderBody(double width, double maxImageHeight) {
  // Replaces any earlier prepared body, so only the latest pair of sizes is kept.
  renderedBody = RenderedBody{width, maxImageHeight, renderer(width, maxImageHeight).bodyAttributedString(message(), bodyView)};
}

std::optional<StyledText> MessagePrintDocument::appendixText(std::size_t mostListed) const {
  if (!loaded.analysis) return std::nullopt;
  const double size = options.bodyFontSize;
  // `heading` adds one more point: at a body size of 12 the appendix title is set in 17.
  StyledText out = heading(ExportWords::appendixTitle, size + 4);
  out.append(note(ExportWords::appendixNote, size));
  AnalysisRenderer inspector(size, options.locale, options.timeZone);
  inspector.mostListed = mostListed;
  // Goes through all sections in the order of the enum's cases, which is thus the order on paper.
  for (InspectorSection section : allCases<InspectorSection>())
    out.append(inspector.standalone(section, *loaded.analysis, message()));
  return out;
}

bool MessagePrintDocument::appendixReadsTheSame(std::size_t mostListed) const {
  // Tells whether this cap leaves the appendix uncut, judged by the reply-to addresses: with 5 of
  // them, a cap of 5 answers true and 4 answers false. Without an analysis there is no appendix at
  // any cap, so the answer is true.
  return !loaded.analysis || loaded.analysis->sender.replyTo.size() <= mostListed;
}

MessagePrintDocument::Footer MessagePrintDocument::footer(std::int64_t page, std::int64_t total) const {
  // Uses the stored export date, not the clock, so pages laid out around midnight still carry one
  // date.
  return {ExportWords::exportedOn(formatLongDate(options.exportDate, options.locale, options.timeZone)),
          ExportWords::page(page, total)};
}

}  // namespace letterwise
