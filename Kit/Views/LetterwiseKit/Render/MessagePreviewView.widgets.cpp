/*
 * Shows one message as styled text, or a problem panel or a failure line in its place. The setters
 * change the state (message, open sections, card, body view), compose() has the renderer make the
 * text from it, and replaceText() hands that to the text view. shown_ is empty while a problem or
 * failure is up, so state changes then only take effect with the next message. The text view and
 * the problem panel share the same area, and one of them is hidden while the other shows.
 */
#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "LetterwiseKit/Render/MessagePreviewView.hpp"

namespace letterwise {

namespace {

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Qt lays long documents out lazily and clamps a scroll value to what it has laid out so far.
void layOutFully(QTextDocument& document) {
  // The last block's rectangle is known only once everything above it is laid out, so asking for
  // it forces the whole layout.
  document.documentLayout()->blockBoundingRect(document.lastBlock());
}

}  // namespace

MessagePreviewView::MessagePreviewView(MessageRenderer renderer, QWidget* parent)
    : QWidget(parent), renderer_(std::move(renderer)) {
  textView_ = new InspectorTextView(this);
  textView_->setGeometry(rect());
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  textView_->setLineWrapMode(QTextEdit::WidgetWidth);
  textView_->viewport()->setBackgroundRole(QPalette::Base);
  // The text view only reports what was pressed; the state changes here, and the new text goes
  // back to it.
  textView_->onToggle = [this](InspectorSection section) { toggle(section); };
  textView_->onToggleCard = [this] { toggleCard(); };
  applyMargins();

  problemView_ = new ProblemView(this);
  problemView_->hide();
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

StyledText MessagePreviewView::compose() const {
  if (!shown_) return {};
  // The card, the header block, the body and the sections; a message without an analysis is
  // header block and body only, whatever the card and the sections hold.
  static const std::optional<MessageAnalysis> none;
  // Both sides of the choice are lvalues of one type, so a reference is passed on and the analysis
  // is not copied. That is why `none` is a named static and not a bare std::nullopt.
  return renderer_.attributedString(shown_->message, showsAnalysis_ ? shown_->analysis : none, expanded_, card_,
                                    bodyView_, shown_->shownBody.get());
}

void MessagePreviewView::show(std::shared_ptr<const LoadedMessage> loaded, InspectorSections expanded,
                              std::optional<InspectorCard> card) {
  expanded_ = std::move(expanded);
  if (card) card_ = *card;
  shown_ = std::move(loaded);
  showsAnalysis_ = true;
  showShown();
}

void MessagePreviewView::showMessageOnly(std::shared_ptr<const LoadedMessage> loaded) {
  shown_ = std::move(loaded);
  showsAnalysis_ = false;
  showShown();
}

void MessagePreviewView::showMessageOnly(ParsedMessage message) {
  showMessageOnly(std::make_shared<const LoadedMessage>(LoadedMessage{std::move(message), std::nullopt}));
}

// Needs shown_ to be set, and the state compose() reads to be final.
void MessagePreviewView::showShown() {
  hideProblemView();
  replaceText(compose());
  scrollToTop();
  setAccessibleName(qt("Message: " + MessageRenderer::singleLine(shown_->message.subject)));
}

void MessagePreviewView::showProblem(const UserMessage& message) {
  // Dropped first, so that a later toggle or change of body view cannot render the message again
  // behind the panel.
  shown_.reset();
  replaceText(StyledText());
  textView_->hide();
  problemView_->show(message);
  problemView_->setVisible(true);
  // Must follow setVisible(), as a hidden panel is not placed.
  placeProblemView();
  setAccessibleName(qt(message.headline));
}

void MessagePreviewView::showFailure(std::string_view text) {
  hideProblemView();
  shown_.reset();
  replaceText(StyledText(text, {{TextKey::font, Font::system(13)},
                                {TextKey::foregroundColor, Color{ColorToken::secondaryLabel}}}));
  scrollToTop();
}

void MessagePreviewView::setBodyView(BodyView view) {
  if (view == bodyView_) return;
  // Kept even when no message is shown; the next one opens in this view.
  bodyView_ = view;
  if (!shown_) return;
  replaceText(compose());
  scrollToTop();
}

void MessagePreviewView::setExpanded(InspectorSections expanded) {
  expanded_ = std::move(expanded);
  rerender();
}

void MessagePreviewView::setCard(InspectorCard card) {
  if (card == card_) return;
  card_ = card;
  rerender();
}

void MessagePreviewView::toggle(InspectorSection section) {
  // erase() gives the number removed: 0 means the section was closed, so it is opened.
  if (!expanded_.erase(section)) expanded_.insert(section);
  rerender();
}

void MessagePreviewView::toggleCard() {
  if (card_ == InspectorCard::fixed) return;
  card_ = card_ == InspectorCard::collapsed ? InspectorCard::expanded : InspectorCard::collapsed;
  rerender();
  // Told last, when card_ and the text already match the new state.
  if (onCardChange) onCardChange(card_);
}

void MessagePreviewView::rerender() {
  if (!shown_) return;
  QScrollBar* bar = textView_->verticalScrollBar();
  const int place = bar->value();
  replaceText(compose());
  // Comes before the place is restored: with only part of the new text laid out, a reader far down
  // would be put back too high. If the new text is shorter, the bar stops at its end.
  layOutFully(*textView_->document());
  bar->setValue(place);
}

void MessagePreviewView::replaceText(StyledText text) {
  textView_->setStyledText(std::move(text));
  // Runs for empty and failure texts too, and before the callers set the scroll position.
  if (didSetText) didSetText(textView_->adapter());
}

void MessagePreviewView::scrollToTop() {
  textView_->verticalScrollBar()->setValue(0);
  textView_->horizontalScrollBar()->setValue(0);
}

bool MessagePreviewView::offersBodyViews() const {
  return shown_ && shown_->message.html && !shown_->message.html->empty();
}

int MessagePreviewView::fittingDocumentHeight() {
  QTextDocument* document = textView_->document();
  layOutFully(*document);
  // The document's height holds the root frame's top and bottom margins: the text's insets.
  return static_cast<int>(std::ceil(document->documentLayout()->documentSize().height()));
}

void MessagePreviewView::setReadingColumn(std::optional<ReadingColumn> column) {
  readingColumn_ = column;
  applyMargins();
  placeProblemView();
}

// With maxWidth 700 and minMargin 20, a view 1000 wide gets margins of 150 and so a column of 700;
// at 720 wide the half would be 10, so 20 is used and the column narrows to 680.
double MessagePreviewView::columnMargin() const {
  if (!readingColumn_) return horizontalInset;
  return std::max(readingColumn_->minMargin, std::floor((width() - readingColumn_->maxWidth) / 2));
}

void MessagePreviewView::applyMargins() {
  const double margin = columnMargin();
  const EdgeInsets insets{verticalInset, margin, verticalInset, margin};
  // Each resize comes through here, but the margin often stays the same, so the document is
  // touched only when the insets differ.
  if (textView_->adapter().insets() != insets) textView_->adapter().setInsets(insets);
}

void MessagePreviewView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The text view fills the whole width and the margin is an inset inside it, which keeps the
  // scroll bar at the view's edge.
  textView_->setGeometry(rect());
  applyMargins();
  placeProblemView();
}

// The problem panel asks for a layout when its height changes (Details shown or hidden).
bool MessagePreviewView::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) placeProblemView();
  return QWidget::event(event);
}

void MessagePreviewView::placeProblemView() {
  // isHidden() is false for a panel that is only waiting for its window to appear, so it is placed
  // before it is first seen.
  if (problemView_->isHidden()) return;
  const double margin = columnMargin();
  const int x = static_cast<int>(margin + 6);
  // With a margin of 18 the panel starts at x 24: a view 800 wide leaves 758, cut to 560; one 400
  // wide gives 358; one 150 wide leaves 108, raised to 120, which runs into the right margin.
  const int width = std::max(120, std::min(560, static_cast<int>(this->width() - x - margin)));
  const int height = problemView_->fit(width);
  problemView_->setGeometry(x, 24, width, height);
}

void MessagePreviewView::hideProblemView() {
  problemView_->hide();
  textView_->show();
}

}  // namespace letterwise
