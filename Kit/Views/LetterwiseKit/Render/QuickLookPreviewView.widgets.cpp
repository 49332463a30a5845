/*
 * Builds the pane switcher, the strip, the message and the detail text of the preview, and moves
 * between them. A message comes in through show, which drops the texts kept for the last one,
 * fills the message view and ends in select; a click on the switcher or the warnings line leads
 * there too. select decides which pane is possible and records it in pane_, from which the strip
 * and the detail text follow. Visibility is settled before geometry, because placeChildren reads
 * which parts of the strip are hidden.
 */
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Platform/InfoPlist.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Render/BodyViewSwitch.hpp"
#include "LetterwiseKit/Render/InspectorTextView.hpp"
#include "LetterwiseKit/Render/QuickLookPreviewView.hpp"

namespace letterwise {

namespace {

// The casts drop the fraction instead of rounding, so a width of 120.9 becomes 120.
QRect qtRect(const PreviewRect& rect) {
  return QRect(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
               static_cast<int>(rect.height));
}

PreviewSize previewSize(QSize size) { return {static_cast<double>(size.width()), static_cast<double>(size.height())}; }

// The position in this array is the segment's index and must match the order of the enum: paneAt
// reads the array, indexOf casts the enum value. Out of step, a click on one segment would open
// another pane.
constexpr std::array<QuickLookPreviewView::Pane, 4> panes{
    QuickLookPreviewView::Pane::message, QuickLookPreviewView::Pane::inspector, QuickLookPreviewView::Pane::headers,
    QuickLookPreviewView::Pane::attachments};

int indexOf(QuickLookPreviewView::Pane pane) { return static_cast<int>(pane); }

InspectorSections allSections() {
  InspectorSections all;
  for (InspectorSection section : allCases<InspectorSection>()) all.insert(section);
  return all;
}

// Qt lays long documents out lazily and clamps a scroll value to what it has laid out so far.
void layOutFully(QTextDocument& document) { document.documentLayout()->blockBoundingRect(document.lastBlock()); }

}  // namespace

// The bar behind the pane switcher, in the window's colour.
class QuickLookPreviewView::BarView : public QWidget {
 public:
  // The attribute promises Qt that paintEvent covers the whole widget, so Qt does not clear the
  // background first. The fill must therefore leave no gap.
  explicit BarView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect().intersected(rect()), palette().color(QPalette::Window));
  }
};

// The line under the bar.
class QuickLookPreviewView::Separator : public QWidget {
 public:
  explicit Separator(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QPalette colors = palette();
    QPainter painter(this);
    painter.fillRect(event->rect().intersected(rect()), qtColor(ColorToken::separator, &colors));
  }
};

// One line of three runs, the flag in the warning orange, the count in the label colour and the
// pointer to the inspector in the link colour, cut at the tail when the line is too narrow.
class QuickLookPreviewView::WarningsLine : public QAbstractButton {
 public:
  // The left margin of the text, also taken off the width that paintEvent has for the words.
  static constexpr double indent = 21;
  static constexpr std::string_view flag = "⚑ ";
  static constexpr std::string_view pointer = "See Inspector.";

  explicit WarningsLine(QWidget* parent) : QAbstractButton(parent) {
    setFont(qtFont(TextStyle::small, FontWeight::medium));
    setCursor(Qt::ArrowCursor);
  }

  // Keeps the count apart, since paintEvent colours it on its own. The accessible name leaves out
  // the flag character, so it reads for example "2 warning signs. See Inspector."
  void setCount(const std::string& count) {
    count_ = qtText(count);
    setText(qtText(flag) + count_ + qtText(pointer));
    setAccessibleName(count_ + qtText(pointer));
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QPalette colors = palette();
    QPainter painter(this);
    painter.fillRect(event->rect().intersected(rect()), colors.color(QPalette::Base));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const std::array<std::pair<QString, QColor>, 3> runs{{
        {qtText(flag), qtColor(ColorToken::suspicious, &colors)},
        {count_, qtColor(ColorToken::label, &colors)},
        {qtText(pointer), qtColor(ColorToken::link, &colors)},
    }};
    const QString whole = runs[0].first + runs[1].first + runs[2].first;
    // The line is cut as a whole, not run by run, so at most one ellipsis appears. A widget
    // narrower than the indent gives a width of 0, not a negative one.
    const QString shown = metrics.elidedText(whole, Qt::ElideRight, std::max(width() - indent, 0.0));
    // Centres the line and goes down to its baseline, where drawText starts: height 20, text
    // height 14 and ascent 11 give 3 + 11 = 14.
    const double baseline = std::round((height() - metrics.height()) / 2 + metrics.ascent());
    double x = indent;
    qsizetype start = 0;
    // Each run keeps its colour as far as it is shown; the ellipsis takes the colour of the run
    // it cuts.
    for (const auto& [run, color] : runs) {
      const qsizetype end = start + run.size();
      // start and end count in the uncut line, which the shown text matches up to the ellipsis.
      // The flag is 2 long and "1 warning sign. " 16: with 10 characters shown, the second run
      // gets mid(2, 8), and the loop stops because 18 is past the end.
      const QString piece = shown.mid(start, std::max<qsizetype>(std::min(end, shown.size()) - start, 0));
      if (!piece.isEmpty()) {
        painter.setPen(color);
        painter.drawText(QPointF(x, baseline), piece);
        x += metrics.horizontalAdvance(piece);
      }
      start = end;
      if (start >= shown.size()) break;
    }
  }

 private:
  QString count_;
};

// Defined here because the conversion to QAbstractButton needs the full WarningsLine class, which
// the header only declares.
QAbstractButton* QuickLookPreviewView::warnings() const { return warnings_; }

std::string_view QuickLookPreviewView::title(Pane pane) {
  switch (pane) {
    case Pane::message:
      return "Message";
    case Pane::inspector:
      return "Inspector";
    case Pane::headers:
      return "Headers";
    case Pane::attachments:
      return "Attachments";
  }
  return {};
}

// Gives nothing for an index below 0 or above 3, so the switcher's callback can ignore it.
std::optional<QuickLookPreviewView::Pane> QuickLookPreviewView::paneAt(int index) {
  if (index < 0 || index >= static_cast<int>(panes.size())) return std::nullopt;
  return panes[static_cast<std::size_t>(index)];
}

// UserSettings may refuse the identifier by throwing, which leaves the optional empty. A missing
// and a refused identifier thus both fall back to the application's domain for the settings, while
// own is passed on as it was read.
BodyViewPreference QuickLookPreviewView::defaultBodyViews() {
  const std::optional<std::string> own = InfoPlist::main().string("CFBundleIdentifier");
  std::optional<UserSettings> settings;
  if (own) {
    try {
      settings.emplace(*own);
    } catch (const std::invalid_argument&) {
      // An identifier that is no plain file name names no settings file of ours.
    }
  }
  if (!settings) settings.emplace(std::string(BodyViewPreference::applicationDomain));
  return BodyViewPreference(*settings, std::make_shared<LiveManagedPreferences>(),
                            {BodyView::formatted, BodyView::plainText}, own);
}

QuickLookPreviewView::QuickLookPreviewView(MessageRenderer renderer, AnalysisRenderer analysisRenderer,
                                           BodyViewPreference bodyViews, QWidget* parent)
    : QWidget(parent),
      bodyViews_(std::move(bodyViews)),
      inspectorExpanded_(allSections()),
      analysisRenderer_(std::move(analysisRenderer)) {
  bar_ = new BarView(this);
  separator_ = new Separator(this);

  std::vector<SegmentedControl::Segment> segments;
  for (Pane pane : panes) {
    std::string name(title(pane));
    std::string lower = name;
    // Lowers ASCII letters only, enough for the fixed English titles: "Headers" gives "Show the
    // headers".
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    segments.push_back({name, "Show the " + lower, true});
  }
  // A child of the bar, not of this view, so its geometry counts from the bar's corner.
  switcher_ = new SegmentedControl(segments, SegmentedControl::Size::regular, bar_);
  switcher_->setSelectedSegment(0);
  switcher_->setRefusesFocus(true);
  switcher_->setAccessibleName(qtText(switcherAccessibilityLabel));
  switcher_->onChoose = [this](int index) {
    if (auto pane = paneAt(index)) select(*pane);
  };

  warnings_ = new WarningsLine(this);
  warnings_->hide();
  connect(warnings_, &QAbstractButton::clicked, this, [this] { select(Pane::inspector); });

  bodySwitch_ = makeSwitch(
      bodyViews_, [this](BodyView view) { chooseBodyView(view); }, this);
  bodySwitch_->setRefusesFocus(true);
  bodySwitch_->hide();

  message_ = new MessagePreviewView(std::move(renderer), this);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  // Everything placeChildren touches must exist by now, and the strip's parts must already be
  // hidden; only detail_ may still be null.
  placeChildren();
}

// The pointer must not be null, as it is dereferenced at once. Whichever pane the last message was
// left on, the new one opens on Message with all inspector sections open.
void QuickLookPreviewView::show(std::shared_ptr<const LoadedMessage> shared) {
  loaded_ = std::move(shared);
  const LoadedMessage& loaded = *loaded_;
  cache_.clear();
  // Entered by hand, because content returns early for the message pane and never records it.
  renderedPanes_ = {Pane::message};
  inspectorExpanded_ = allSections();

  message_->setBodyView(bodyViews_.opening());
  message_->showMessageOnly(loaded_);
  hasBodyViews_ = loaded.message.html && !loaded.message.html->empty();

  // Asks the message view which view it really has instead of assuming the one requested. With
  // formatted and plain text offered in that order, plain text marks segment 1; a view not on
  // offer marks segment 0.
  const auto& offered = bodyViews_.offered;
  const auto found = std::find(offered.begin(), offered.end(), message_->bodyView());
  bodySwitch_->setSelectedSegment(found == offered.end() ? 0 : static_cast<int>(found - offered.begin()));

  setWarnings(loaded.analysis ? static_cast<int>(loaded.analysis->flags.size()) : 0);
  switcher_->setEnabled(true);
  // All three detail panes are made from the analysis, so without one they cannot be chosen.
  // select asks the switcher for this state as well.
  for (Pane pane : {Pane::inspector, Pane::headers, Pane::attachments})
    switcher_->setSegmentEnabled(indexOf(pane), loaded.analysis.has_value());
  select(Pane::message);
}

// With loaded_ empty, select can only land on the message pane, where the problem stands, and it
// hides an open detail view. The whole switcher stays disabled until show enables it again.
void QuickLookPreviewView::showProblem(const UserMessage& problem) {
  loaded_.reset();
  cache_.clear();
  renderedPanes_.clear();
  hasBodyViews_ = false;
  setWarnings(0);
  message_->showProblem(problem);
  select(Pane::message);
  switcher_->setEnabled(false);
}

// Takes the requested pane only if an analysis is there and its segment is enabled, otherwise the
// message. The switcher is set to the result, so a refused request leaves no wrong segment marked.
// pane_ must be set before updateStrip, which reads it.
void QuickLookPreviewView::select(Pane requested) {
  const bool offered =
      requested != Pane::message && loaded_ && loaded_->analysis && switcher_->isSegmentEnabled(indexOf(requested));
  const Pane target = offered ? requested : Pane::message;
  pane_ = target;
  switcher_->setSelectedSegment(indexOf(target));
  updateStrip();

  if (target == Pane::message) {
    if (detail_) detail_->hide();
    message_->setVisible(true);
    return;
  }
  if (!detail_) makeDetail();
  detail_->setStyledText(content(target));
  detail_->setAccessibleName(qtText(title(target)));
  // One text view serves three panes; without this a pane could open at the place where another
  // was left.
  detail_->verticalScrollBar()->setValue(0);
  detail_->horizontalScrollBar()->setValue(0);
  message_->hide();
  detail_->setVisible(true);
}

// Renders a pane on its first use and then answers from the cache. A pane enters renderedPanes_
// again only after its entry was erased: opening the Inspector and toggling one section gives
// message, inspector, inspector. The empty results are not kept.
StyledText QuickLookPreviewView::content(Pane pane) {
  if (auto it = cache_.find(pane); it != cache_.end()) return it->second;
  if (!loaded_ || !loaded_->analysis) return {};
  const MessageAnalysis& analysis = *loaded_->analysis;
  const ParsedMessage& message = loaded_->message;
  StyledText text;
  switch (pane) {
    case Pane::inspector:
      text = analysisRenderer_.card(analysis, message, InspectorCard::fixed);
      text.append(analysisRenderer_.sections(analysis, message, inspectorExpanded_, false));
      break;
    case Pane::headers:
      text = analysisRenderer_.standalone(InspectorSection::headers, analysis, message);
      break;
    case Pane::attachments:
      text = analysisRenderer_.standalone(InspectorSection::attachments, analysis, message);
      break;
    case Pane::message:
      return {};
  }
  cache_[pane] = text;
  renderedPanes_.push_back(pane);
  return text;
}

// The insets equal those of the message view, so the text keeps its margins from pane to pane. The
// view starts hidden, and select shows it once it is filled.
void QuickLookPreviewView::makeDetail() {
  detail_ = new InspectorTextView(this);
  detail_->setGeometry(message_->geometry());
  detail_->setFrameShape(QFrame::NoFrame);
  detail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  detail_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  detail_->setLineWrapMode(QTextEdit::WidgetWidth);
  detail_->viewport()->setBackgroundRole(QPalette::Base);
  detail_->adapter().setInsets({MessagePreviewView::verticalInset, MessagePreviewView::horizontalInset,
                                MessagePreviewView::verticalInset, MessagePreviewView::horizontalInset});
  detail_->onToggle = [this](InspectorSection section) { toggleInspector(section); };
  detail_->hide();
  placeChildren();
}

void QuickLookPreviewView::toggleInspector(InspectorSection section) {
  if (pane_ != Pane::inspector || !detail_) return;
  // erase tells whether the section was in the set: if it was, it is now closed, and if not, it is
  // added and so opened.
  if (!inspectorExpanded_.erase(section)) inspectorExpanded_.insert(section);
  // The kept text shows the old set of open sections, and content would return it unchanged.
  cache_.erase(Pane::inspector);
  QScrollBar* bar = detail_->verticalScrollBar();
  // Read before the text is replaced and set again only after the full layout. If closing a
  // section makes the text too short, the scroll bar stops at its new maximum.
  const int place = bar->value();
  detail_->setStyledText(content(Pane::inspector));
  layOutFully(*detail_->document());
  bar->setValue(place);
}

// The view changes first, so a failed write of the setting does not undo what the reader sees.
void QuickLookPreviewView::chooseBodyView(BodyView view) {
  message_->setBodyView(view);
  try {
    bodyViews_.remember(view);
  } catch (const PlatformError&) {
    // Settings that cannot be written only cost the next preview the choice.
  }
}

// The words end in a space because the pointer follows them: 1 gives "1 warning sign. ", 3 gives
// "3 warning signs. ". Zero is worded too, but updateStrip hides the line then.
void QuickLookPreviewView::setWarnings(int count) {
  warningCount_ = count;
  warnings_->setCount(std::to_string(count) + " warning sign" + (count == 1 ? "" : "s") + ". ");
  updateStrip();
}

void QuickLookPreviewView::updateStrip() {
  const bool wantWarnings = warningCount_ > 0 && pane_ == Pane::message;
  const bool wantSwitch = hasBodyViews_ && pane_ == Pane::message;
  // Skips the layout when nothing changes. isHidden tells what was set on the widget itself,
  // whereas isVisible is also false while the window is not yet shown.
  if (warnings_->isHidden() == !wantWarnings && bodySwitch_->isHidden() == !wantSwitch) return;
  warnings_->setHidden(!wantWarnings);
  bodySwitch_->setHidden(!wantSwitch);
  placeChildren();
}

// Takes the regular size if it fits, otherwise small, even when that is too wide as well. With
// regular at 320 and small at 260, an available width of 300 or of 200 gives small.
PreviewSize QuickLookPreviewView::switcherSize(double available) {
  using Size = SegmentedControl::Size;
  auto measure = [this](Size size) {
    if (auto it = measured_.find(size); it != measured_.end()) return it->second;
    // Measuring changes the control itself, so the chosen size has to be set again after the loop.
    // The sizes can be kept because the segments' titles do not change.
    switcher_->setSize(size);
    const PreviewSize fit = previewSize(switcher_->sizeHint());
    measured_[size] = fit;
    return fit;
  };
  Size chosen = Size::small;
  PreviewSize fit;
  for (Size size : {Size::regular, Size::small}) {
    fit = measure(size);
    if (fit.width <= available) {
      chosen = size;
      break;
    }
  }
  switcher_->setSize(chosen);
  return measure(chosen);
}

// Collects the sizes and what is visible, lets the layout compute the rectangles and applies them.
// It has to run again after a resize, a change in the strip or the making of detail_.
void QuickLookPreviewView::placeChildren() {
  QuickLookPreviewLayout::Input input;
  input.width = width();
  input.height = height();
  input.warningsVisible = !warnings_->isHidden();
  input.bodySwitchVisible = !bodySwitch_->isHidden();
  input.bodySwitch = input.bodySwitchVisible ? previewSize(bodySwitch_->sizeHint()) : PreviewSize{};
  input.switcher = switcherSize(QuickLookPreviewLayout::switcherAvailableWidth(width()));
  placement_ = QuickLookPreviewLayout::make(input);

  bar_->setGeometry(qtRect(placement_.bar));
  switcher_->setGeometry(qtRect(placement_.switcher));
  separator_->setGeometry(qtRect(placement_.separator));
  warnings_->setGeometry(qtRect(placement_.warnings));
  bodySwitch_->setGeometry(qtRect(placement_.bodySwitch));
  message_->setGeometry(qtRect(placement_.message));
  if (detail_) detail_->setGeometry(qtRect(placement_.detail));
}

void QuickLookPreviewView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

}  // namespace letterwise
