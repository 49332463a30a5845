#include "LetterwiseKit/MailboxUI/RecentItemsMenu.hpp"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>

namespace letterwise {

namespace {

// The file's own name, as a file manager shows it; the whole path for the root.
QString displayName(const std::filesystem::path& path) {
  QString name = QFileInfo(QString::fromStdString(path.string())).fileName();
  return name.isEmpty() ? QString::fromStdString(path.string()) : name;
}

}  // namespace

RecentItemsMenu::RecentItemsMenu(RecentURLs recentURLs, Open open, Clear clear)
    : menu_(std::make_unique<QMenu>(QStringLiteral("Open Recent"))),
      recentURLs_(std::move(recentURLs)),
      open_(std::move(open)),
      clear_(std::move(clear)) {
  QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { menuNeedsUpdate(); });
  menuNeedsUpdate();
}

RecentItemsMenu::~RecentItemsMenu() = default;

void RecentItemsMenu::menuNeedsUpdate() {
  menu_->clear();
  QFileIconProvider icons;
  for (const auto& path : recentURLs_()) {
    QAction* item = menu_->addAction(displayName(path));
    QFileInfo info(QString::fromStdString(path.string()));
    QIcon icon = icons.icon(info);
    if (!icon.isNull()) item->setIcon(QIcon(icon.pixmap(16, 16)));
    item->setData(QString::fromStdString(path.string()));
    // A missing file keeps its item: opening it shows why it cannot be read.
    QObject::connect(item, &QAction::triggered, menu_.get(), [this, path] {
      if (open_) open_(path);
    });
  }
  const bool any = !menu_->isEmpty();
  if (any) menu_->addSeparator();
  QAction* clear = menu_->addAction(QStringLiteral("Clear Menu"));
  clear->setEnabled(any);
  // The items are made again when the menu next shows, not here: this action is still
  // being triggered.
  QObject::connect(clear, &QAction::triggered, menu_.get(), [this] {
    if (clear_) clear_();
  });
}

}  // namespace letterwise
