#include "LetterwiseKit/Platform/CloseKeys.hpp"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

namespace letterwise {

void addCloseKeys(QWidget& window, EscapeCloses escape) {
  // A desktop without title-bar buttons leaves these keys as the only way out. The shortcut
  // belongs to the window itself, so it never competes with a mailbox window's menu bar.
  QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_W)};
  if (escape == EscapeCloses::yes) keys << QKeySequence(Qt::Key_Escape);
  auto* close = new QAction(&window);
  close->setShortcuts(keys);
  close->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(close, &QAction::triggered, &window, [target = &window] { target->close(); });
  window.addAction(close);
}

}  // namespace letterwise
