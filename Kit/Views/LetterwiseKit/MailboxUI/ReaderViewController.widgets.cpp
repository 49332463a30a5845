/*
 * Shows one message, notice or problem in the preview and keeps the search marks, the match strip
 * and the body switch in step with it. Each way of showing sets showingMessage first, then changes
 * the preview, whose didSetText callback is wired to mark(), and draws the strip last. That order
 * matters: mark() reads query and showingMessage, and renderStrip() reads the count that mark()
 * leaves. Choosing a segment of the switch changes the preview's body view and ends with the strip
 * in the same way.
 */
#include "LetterwiseKit/MailboxUI/ReaderViewController.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "LetterwiseKit/Links/LinkTarget.hpp"
#include "LetterwiseKit/Mailbox/MailboxSearch.hpp"
#include "LetterwiseKit/MailboxUI/MailboxPanes.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/StyledTextDocument.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Render/BodyViewSwitch.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"
#include "LetterwiseKit/Render/QuickLookPreviewView.hpp"

namespace letterwise {

namespace {

// What a mark covered before it: the colours it replaced, so that taking the mark off gives
// the text back its own (a link's colour, a quoted line's grey, a tinted span).
int savedForegroundProperty() { return StyledTextDocument::customProperty("app.letterwise.mailboxMatch.foreground"); }
int savedBackgroundProperty() { return StyledTextDocument::customProperty("app.letterwise.mailboxMatch.background"); }

// Positions in the document, with end one past the last character; format is the run's format as
// it stood when the span was collected.
struct Span {
  int start;
  int end;
  QTextCharFormat format;
};

// Every run of the document that carries a mark.
std::vector<Span> markedSpans(const QTextDocument& document, int property) {
  std::vector<Span> spans;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid() && fragment.charFormat().hasProperty(property))
        spans.push_back({fragment.position(), fragment.position() + fragment.length(), fragment.charFormat()});
    }
  return spans;
}

}  // namespace

int ReaderViewController::mailboxMatchProperty() { return StyledTextDocument::customProperty(mailboxMatchKey); }

MessageRenderer::Options ReaderViewController::rendererOptions() {
  MessageRenderer::Options options;
  options.locale = locale::current();
  options.timeZone = TimeZone::current();
  options.bodyFontSize = 13;
  options.reducer.maxCharacters = 400000;
  options.linkAddress = vettedLinkAddress;
  options.maxImageWidth = 560;
  options.maxImageHeight = std::nullopt;
  // The whole set of limits is copied first; assigned after the PNG rule below, it would overwrite
  // that rule.
  options.imageLimits = InlineImages::Limits::standard;
  // Its pictures come from the parse service, which sends PNG only.
  options.imageLimits.onlyPNG = true;
  options.truncationNote = std::string(MessageRenderer::Options::appTruncationNote);
  return options;
}

BodyViewPreference ReaderViewController::defaultBodyViews() { return QuickLookPreviewView::defaultBodyViews(); }

ReaderViewController::ReaderViewController(InspectorSections expanded, BodyViewPreference bodyViews, QWidget* parent)
    : QWidget(parent), bodyViews_(std::move(bodyViews)), initiallyExpanded_(expanded) {
  matchStrip_ = new QLabel(this);
  matchStrip_->setFont(qtFont(TextStyle::small));
  {
    QPalette palette = matchStrip_->palette();
    palette.setColor(QPalette::WindowText, qtColor(ColorToken::secondaryLabel, &palette));
    matchStrip_->setPalette(palette);
  }
  // The same 28 as the switch row's right margin and the figure given to the reading column below;
  // change them together.
  matchStrip_->setContentsMargins(28, 0, 28, 0);
  matchStrip_->hide();

  bodySwitchRow_ = new QWidget(this);
  // The callback turns the chosen view into its place in the offered list, and bodySwitchChanged()
  // turns it back, so a click takes the same range-checked path as a direct call.
  bodySwitch_ = makeSwitch(
      bodyViews_,
      [this](BodyView view) { bodySwitchChanged(ReaderTexts::segment(view, bodyViews_.offered)); },
      bodySwitchRow_);
  auto* row = new QHBoxLayout(bodySwitchRow_);
  row->setContentsMargins(0, 6, 28, 2);
  // The stretch takes the spare width and pushes the switch to the right.
  row->addStretch(1);
  row->addWidget(bodySwitch_);
  bodySwitchRow_->hide();

  preview_ = new MessagePreviewView(MessageRenderer(rendererOptions()), this);
  preview_->resize(640, 600);
  preview_->setExpanded(expanded);
  preview_->setReadingColumn(MessagePreviewView::ReadingColumn{720, 28});
  // The preview is this pane's child and goes with it, so it never calls a pane that is gone.
  preview_->didSetText = [this](StyledTextDocument& text) { mark(text); };
  // Remembered here so that show() can pass the card's last state on to the next message.
  preview_->onCardChange = [this](InspectorCard card) { cardOpen_ = card == InspectorCard::expanded; };

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  stack->addWidget(matchStrip_);
  stack->addWidget(bodySwitchRow_);
  // Only the preview stretches; the strip and the switch row keep their own heights and take no
  // room while hidden.
  stack->addWidget(preview_, 1);

  // A new reader is blank.
  preview_->showFailure("");
}

// The QWidget base deletes the children after this class's own members, query among them, are
// destroyed. With the callback cleared, a text set that late cannot run mark() on them.
ReaderViewController::~ReaderViewController() { preview_->didSetText = nullptr; }

// The message must not be null, as it is read at once. Query and flag are set before the preview
// is touched, because mark() searches with them when the new text arrives.
void ReaderViewController::show(std::shared_ptr<const LoadedMessage> loaded, const std::string& newQuery) {
  query = newQuery;
  showingMessage = true;
  // Worked out before the pointer is moved into the preview below; afterwards it would be empty.
  const bool hasHTML = loaded->message.html && !loaded->message.html->empty();
  preview_->setBodyView(bodyViews_.opening());
  // Passing back the preview's own expanded sections keeps what the reader opened from one message
  // to the next.
  preview_->show(std::move(loaded), preview_->expanded(), ReaderTexts::card(isSingleMessage, cardOpen_));
  // Read back from the preview rather than from opening(), so the switch shows the view actually
  // in use.
  bodySwitch_->setSelectedSegment(ReaderTexts::segment(preview_->bodyView(), bodyViews_.offered));
  // Without an HTML body, or with an empty one, there is no formatted body to switch to, so the
  // row stays hidden.
  bodySwitchRow_->setVisible(hasHTML);
  renderStrip();
}

// With the flag cleared first, a mark() run on the notice's text finds no ranges and sets the
// count to 0, even if the query's words occur in it.
void ReaderViewController::showNotice(std::string_view text) {
  showingMessage = false;
  bodySwitchRow_->hide();
  preview_->showFailure(text);
  renderStrip();
}

// As in showNotice(), the flag goes first so that the problem's own words are never marked as
// matches.
void ReaderViewController::showProblem(const UserMessage& message) {
  showingMessage = false;
  bodySwitchRow_->hide();
  preview_->showProblem(message);
  renderStrip();
}

// Works in two passes: old marks come off, then new ones go on. In the other order the yellow and
// black of an old mark would be saved as the text's own colours. Only formats change, never
// characters, so positions found at the start hold to the end.
void ReaderViewController::mark(StyledTextDocument& text) {
  QTextDocument& document = text.document();
  const int property = mailboxMatchProperty();
  QTextCursor cursor(&document);
  // One edit block joins all the format changes, so the document reports them together at the end
  // instead of once for each span.
  cursor.beginEditBlock();

  // The spans are collected before any is changed, since setting a format can split or join the
  // fragments being walked.
  for (Span& span : markedSpans(document, property)) {
    QTextCharFormat format = span.format;
    format.clearProperty(property);
    // A missing saved colour means the run had none of its own, so the mark's colour is cleared
    // and the default shows again.
    if (format.hasProperty(savedForegroundProperty()))
      format.setForeground(format.property(savedForegroundProperty()).value<QBrush>());
    else
      format.clearForeground();
    if (format.hasProperty(savedBackgroundProperty()))
      format.setBackground(format.property(savedBackgroundProperty()).value<QBrush>());
    else
      format.clearBackground();
    format.clearProperty(savedForegroundProperty());
    format.clearProperty(savedBackgroundProperty());
    cursor.setPosition(span.start);
    cursor.setPosition(span.end, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
  }

  std::vector<MailboxSearch::Range> ranges;
  if (showingMessage) {
    // The document's own text, whose UTF-16 positions are its cursor positions.
    const QString raw = document.toRawText();
    ranges = MailboxSearch::ranges(query, raw.toStdString(), MailboxSearch::maxHighlights);
  }
  // One walk over the document's runs and the ranges together, both in text order, cuts each
  // match into the pieces of the runs it covers, so a long text with many matches stays linear.
  std::vector<Span> pieces;
  // The first range that may still reach the current run; those before it end at or before the
  // run's start.
  std::size_t next = 0;
  for (QTextBlock block = document.begin(); block.isValid() && next < ranges.size(); block = block.next())
    for (auto it = block.begin(); !it.atEnd() && next < ranges.size(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int fragmentStart = fragment.position();
      const int fragmentEnd = fragmentStart + fragment.length();
      while (next < ranges.size() && ranges[next].location + ranges[next].length <= fragmentStart) ++next;
      // Looks ahead with k and leaves next alone, because a match may go on into the following
      // run. With runs 0 to 5 and 5 to 12, a match at 3 of length 6 ends at 9 and gives the pieces
      // 3 to 5 and 5 to 9.
      for (std::size_t k = next; k < ranges.size() && ranges[k].location < fragmentEnd; ++k) {
        const int from = std::max(fragmentStart, static_cast<int>(ranges[k].location));
        const int to = std::min(fragmentEnd, static_cast<int>(ranges[k].location + ranges[k].length));
        // Drops empty pieces, such as one from a range of no length.
        if (from < to) pieces.push_back({from, to, fragment.charFormat()});
      }
    }
  // Each piece keeps the colours it covered, to give them back when the mark comes off.
  for (Span& piece : pieces) {
    QTextCharFormat format = piece.format;
    // Saved only when the run sets a colour itself; a blue link keeps its blue here and gets it
    // back when the mark comes off.
    if (format.hasProperty(QTextFormat::ForegroundBrush))
      format.setProperty(savedForegroundProperty(), format.foreground());
    if (format.hasProperty(QTextFormat::BackgroundBrush))
      format.setProperty(savedBackgroundProperty(), format.background());
    // Both colours are fixed, so a match reads as black on yellow whatever the palette or the
    // run's own colour.
    format.setBackground(QColor(255, 255, 0));
    format.setForeground(QColor(0, 0, 0));
    format.setProperty(property, true);
    cursor.setPosition(piece.start);
    cursor.setPosition(piece.end, QTextCursor::KeepAnchor);
    // This replaces the whole format, which is why it was built from the run's own: font and link
    // survive under the mark.
    cursor.setCharFormat(format);
  }
  cursor.endEditBlock();
  // Counts matches, not pieces: one match across three runs is still 1.
  matchCount_ = static_cast<std::int64_t>(ranges.size());
}

// No strip text means the label is emptied and hidden. Call it after anything that changes query,
// showingMessage or the count.
void ReaderViewController::renderStrip() {
  const std::optional<std::string> strip = ReaderTexts::strip(query, showingMessage, matchCount_);
  matchStrip_->setText(QString::fromStdString(strip.value_or("")));
  matchStrip_->setVisible(strip.has_value());
}

// An index outside the offered views is ignored, leaving the view and the saved choice as they
// were.
void ReaderViewController::bodySwitchChanged(int index) {
  if (index < 0 || index >= static_cast<int>(bodyViews_.offered.size())) return;
  const BodyView view = bodyViews_.offered[static_cast<std::size_t>(index)];
  // Applied before it is remembered, so the view changes even when saving fails.
  preview_->setBodyView(view);
  try {
    bodyViews_.remember(view);
  } catch (const std::exception&) {
    // A settings file that cannot be written costs only the memory of the choice.
  }
  // The two forms of a body can hold different numbers of matches, so the strip is drawn again.
  renderStrip();
}

}  // namespace letterwise
