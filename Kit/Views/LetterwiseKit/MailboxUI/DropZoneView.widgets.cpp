#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "LetterwiseKit/MailboxUI/DropZoneView.hpp"
#include "LetterwiseKit/MailboxUI/NoticeBand.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise {

namespace {

QLabel* centredLabel(QWidget* parent, std::string_view text, const QFont& font) {
  auto* label = new QLabel(qtText(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  return label;
}

// A row that centres a label narrower than the column. Its height for a width is the label's
// at the label's own width: an item aligned in the column would be asked at the column's.
QHBoxLayout* centredRow(QLabel* label) {
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addStretch(1);
  row->addWidget(label);
  row->addStretch(1);
  return row;
}

// A tray with an arrow falling into it, drawn here: the desktop's icon theme has no such glyph
// everywhere, and an offscreen display has none at all.
QPixmap trayGlyph(const QColor& color, qreal pixelRatio) {
  constexpr int side = 40;
  QPixmap pixmap(QSize(side, side) * pixelRatio);
  pixmap.setDevicePixelRatio(pixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  QPainterPath tray;
  tray.moveTo(5, 22);
  tray.lineTo(5, 33);
  tray.quadTo(5, 36, 8, 36);
  tray.lineTo(32, 36);
  tray.quadTo(35, 36, 35, 33);
  tray.lineTo(35, 22);
  tray.moveTo(5, 27);
  tray.lineTo(14, 27);
  tray.lineTo(16, 30);
  tray.lineTo(24, 30);
  tray.lineTo(26, 27);
  tray.lineTo(35, 27);
  painter.drawPath(tray);
  painter.drawLine(QPointF(20, 4), QPointF(20, 22));
  painter.drawLine(QPointF(14, 16), QPointF(20, 22));
  painter.drawLine(QPointF(26, 16), QPointF(20, 22));
  return pixmap;
}

// Reads the panel as one group whose children are its texts and buttons in reading order.
class DropZoneAccessible : public QAccessibleWidget {
 public:
  explicit DropZoneAccessible(DropZoneView* view) : QAccessibleWidget(view, QAccessible::Grouping) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return qtText(DropZoneView::accessibilityLabel);
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return static_cast<int>(order().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto views = order();
    if (index < 0 || index >= static_cast<int>(views.size())) return nullptr;
    return QAccessible::queryAccessibleInterface(views[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const auto views = order();
    const auto at = std::find(views.begin(), views.end(), child->object());
    return at == views.end() ? -1 : static_cast<int>(at - views.begin());
  }

 private:
  std::vector<QWidget*> order() const { return static_cast<DropZoneView*>(widget())->accessibilityOrder(); }
};

// Asked with each class name up the meta-object chain; the view has no meta-object of its own.
QAccessibleInterface* dropZoneAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("QWidget") && object && object->isWidgetType())
    if (auto* view = dynamic_cast<DropZoneView*>(object)) return new DropZoneAccessible(view);
  return nullptr;
}

}  // namespace

std::string DropZoneView::subtitleText() {
  return std::string(kindsText) + " " + std::string(onLinux(whereText));
}

std::array<double, 2> DropZoneView::dashInPenWidths() { return {dash[0] / lineWidth, dash[1] / lineWidth}; }

int DropZoneView::subtitleWrapWidth(int viewWidth) { return std::max(120, viewWidth - 48); }

DropZoneView::DropZoneView(QWidget* parent) : QWidget(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(dropZoneAccessible);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QStringLiteral("letterwise::DropZoneView"));
  setAccessibleName(qtText(accessibilityLabel));

  const QPalette colors = palette();
  glyph_ = new QLabel(this);
  glyph_->setPixmap(trayGlyph(qtColor(ColorToken::secondaryLabel, &colors), devicePixelRatioF()));
  glyph_->setAlignment(Qt::AlignCenter);
  glyph_->setAccessibleName(QString());

  title_ = centredLabel(this, titleText, qtFont(TextStyle::title3, FontWeight::semibold));
  QFont titleFont = title_->font();
  titleFont.setPixelSize(17);
  title_->setFont(titleFont);

  subtitle_ = centredLabel(this, subtitleText(), qtFont(TextStyle::body));
  subtitle_->setWordWrap(true);
  subtitle_->setForegroundRole(QPalette::PlaceholderText);

  // The same band as the notices above a list, its lines centred as the panel's are.
  notice_ = makeNoticeBand(this);
  notice_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  notice_->setContentsMargins(8, 4, 8, 4);

  footer_ = centredLabel(this, onLinux(footerText), qtFont(TextStyle::small));
  QPalette footerColors = footer_->palette();
  footerColors.setColor(QPalette::WindowText, qtColor(ColorToken::tertiaryLabel, &colors));
  footer_->setPalette(footerColors);

  openButton_ = new QPushButton(qtText(openTitle), this);
  openButton_->setDefault(true);
  openButton_->setAutoDefault(true);
  openButton_->setToolTip(qtText(onLinux(openToolTip)));
  folderButton_ = new QPushButton(qtText(folderTitle), this);
  folderButton_->setAutoDefault(false);
  folderButton_->setToolTip(qtText(onLinux(folderToolTip)));
  setTabOrder(openButton_, folderButton_);
  connect(openButton_, &QPushButton::clicked, this, [this] {
    if (onOpenDocument) onOpenDocument();
  });
  connect(folderButton_, &QPushButton::clicked, this, [this] {
    if (onOpenFolder) onOpenFolder();
  });

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addStretch(1);
  buttons->addWidget(openButton_);
  buttons->addWidget(folderButton_);
  buttons->addStretch(1);

  auto* stack = new QVBoxLayout;
  stack->setSpacing(6);
  stack->addWidget(glyph_, 0, Qt::AlignHCenter);
  stack->addSpacing(12 - 6);
  stack->addWidget(title_, 0, Qt::AlignHCenter);
  stack->addLayout(centredRow(subtitle_));
  stack->addSpacing(16 - 6);
  // The band keeps 16 above the buttons too, and takes no room while hidden.
  notice_->hide();
  stack->addLayout(centredRow(notice_));
  afterNotice_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  stack->addItem(afterNotice_);
  stack->addLayout(buttons);

  // The group sits a little above the middle, never closer than 12 to the top or 8 to the
  // footer, which keeps 16 from the bottom.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 16);
  outer->setSpacing(0);
  // The subtitle's width follows the view's, never the other way round.
  outer->setSizeConstraint(QLayout::SetNoConstraint);
  outer->addStretch(1);
  outer->addLayout(stack);
  outer->addStretch(1);
  outer->addSpacing(8 + 16);
  outer->addWidget(footer_, 0, Qt::AlignHCenter);
  subtitle_->setFixedWidth(subtitleWrapWidth(width()));
  notice_->setFixedWidth(subtitleWrapWidth(width()));
}

void DropZoneView::setNotices(const std::vector<std::string>& notices, const std::vector<std::string>& details) {
  auto joined = [](const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& line : lines) out.push_back(qtText(line));
    return out.join(QLatin1Char('\n'));
  };
  notice_->setText(joined(notices));
  notice_->setToolTip(joined(details));
  notice_->setVisible(!notices.empty());
  afterNotice_->changeSize(0, notices.empty() ? 0 : 16 - 6, QSizePolicy::Minimum, QSizePolicy::Fixed);
  afterNotice_->invalidate();
  layout()->invalidate();
  keepContentsWhole();
}

// The panel is never shorter than what it holds at its width, so that its window can keep
// the notices and the kinds whole.
void DropZoneView::keepContentsWhole() {
  QLayout* outer = layout();
  if (!outer) return;
  outer->activate();
  const int needed = outer->totalHeightForWidth(width());
  if (needed == minimumHeight()) return;
  setMinimumHeight(needed);
  // Once the layouts between here and the window have heard of it.
  if (onMinimumHeightChange) QTimer::singleShot(0, this, [this] { onMinimumHeightChange(); });
}

bool DropZoneView::showsNotices() const { return !notice_->isHidden(); }

bool DropZoneView::setTargeted(bool targeted) {
  if (targeted == isTargeted_) return false;
  isTargeted_ = targeted;
  update();
  return true;
}

std::vector<QWidget*> DropZoneView::accessibilityOrder() const {
  if (notice_->isHidden()) return {title_, subtitle_, openButton_, folderButton_, footer_};
  return {title_, subtitle_, notice_, openButton_, folderButton_, footer_};
}

void DropZoneView::resizeEvent(QResizeEvent* event) {
  subtitle_->setFixedWidth(subtitleWrapWidth(width()));
  notice_->setFixedWidth(subtitleWrapWidth(width()));
  QWidget::resizeEvent(event);
  keepContentsWhole();
}

void DropZoneView::keyPressEvent(QKeyEvent* event) {
  // Return presses the default button wherever the focus is inside the panel.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    openButton_->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DropZoneView::paintEvent(QPaintEvent*) {
  const QPalette colors = palette();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double inset = 0.75;
  const QRectF panel = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  QColor accent = qtColor(ColorToken::accent, &colors);
  QColor fill = accent;
  fill.setAlphaF(isTargeted_ ? 0.12f : 0.06f);
  QPainterPath shape;
  shape.addRoundedRect(panel, cornerRadius, cornerRadius);
  painter.fillPath(shape, fill);
  QPen pen;
  pen.setWidthF(lineWidth);
  if (isTargeted_) {
    pen.setColor(accent);
    pen.setStyle(Qt::SolidLine);
  } else {
    pen.setColor(qtColor(ColorToken::separator, &colors));
    const auto pattern = dashInPenWidths();
    pen.setDashPattern({pattern[0], pattern[1]});
    pen.setDashOffset(0);
  }
  painter.setPen(pen);
  painter.drawPath(shape);
}

}  // namespace letterwise
