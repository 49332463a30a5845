/*
 * Builds the acknowledgements window once, in the constructor, and shows that same window on each
 * show(). The bundle constructor only fetches the text and delegates to the one that takes a
 * string.
 */
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include "LetterwiseKit/About/Acknowledgements.hpp"
#include "LetterwiseKit/About/AcknowledgementsWindowController.hpp"
#include "LetterwiseKit/Platform/CloseKeys.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise {

AcknowledgementsWindowController::AcknowledgementsWindowController(const ProgramBundle& bundle)
    : AcknowledgementsWindowController(Acknowledgements::text(bundle)) {}

AcknowledgementsWindowController::AcknowledgementsWindowController(const std::string& text)
    : window_(std::make_unique<QWidget>()) {
  const QString title = QString::fromUtf8(Acknowledgements::windowTitle.data(),
                                          static_cast<qsizetype>(Acknowledgements::windowTitle.size()));
  window_->setWindowTitle(title);
  window_->setMinimumSize(minimumWidth, minimumHeight);
  addCloseKeys(*window_, EscapeCloses::yes);
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // The window is the parent and deletes the view, so the plain pointer stays good as long as
  // window_ does.
  textView_ = new QPlainTextEdit(window_.get());
  textView_->setReadOnly(true);
  // Must follow setReadOnly(), which sets these flags itself and would drop selection by keyboard.
  textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  textView_->setFont(qtFont(TextStyle::small, FontWeight::regular, FontFamily::monospaced));
  textView_->document()->setDocumentMargin(margin);
  textView_->setFrameShape(QFrame::NoFrame);
  // Wrapped at the window's width; a table row or a long name with nothing to break at breaks
  // anywhere rather than running past the edge.
  textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  textView_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  textView_->setPlainText(QString::fromStdString(Acknowledgements::unwrapped(text)));
  textView_->setAccessibleName(title);
  layout->addWidget(textView_);
  window_->resize(contentWidth, contentHeight);
  // Centres the window in the area left free by panels: in 1920 by 1040, a 640 by 560 window
  // starts at 640, 240. Without a screen its position is left to the platform.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window_->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window_->size(), screen->availableGeometry()));
}

// Defined here because the header only declares QWidget, and unique_ptr needs the full type to
// delete it.
AcknowledgementsWindowController::~AcknowledgementsWindowController() = default;

void AcknowledgementsWindowController::show() const {
  window_->show();
  // show() does nothing for a window already visible, so one hidden behind others needs these two
  // calls.
  window_->raise();
  window_->activateWindow();
}

}  // namespace letterwise
