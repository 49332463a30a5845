#include "AppWindows.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

namespace letterwise {

namespace {

// An empty window until the mailbox window controller takes its place.
class EmptyWindow final : public AppWindow {
 public:
  explicit EmptyWindow(const WindowServices& services) : window_(new Frame(*this)) {
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->setWindowTitle(QStringLiteral("Letterwise"));
    window_->resize(520, 360);
    if (services.installMenus) services.installMenus(*window_->menuBar());
  }
  ~EmptyWindow() override { delete window_; }

  QWidget* widget() const override { return window_; }
  bool hasRoots() const override { return false; }
  bool isIdle() const override { return true; }
  std::optional<MailboxWindows::Point> topLeft() const override {
    return MailboxWindows::Point{window_->x(), window_->y()};
  }
  void moveTopLeft(MailboxWindows::Point point) override { window_->move(point.x, point.y); }
  void centre() override {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->availableGeometry();
      window_->move(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
    }
  }
  void expandAllSections() override {}
  void open(const std::vector<std::filesystem::path>&, bool) override {
    if (onOpen) onOpen();
  }
  CommandState validate(WindowCommand) const override { return {}; }
  void perform(WindowCommand) override {}
  bool isSettled() const override { return true; }

 private:
  class Frame final : public QMainWindow {
   public:
    explicit Frame(EmptyWindow& owner) : owner_(owner) {}

   protected:
    void closeEvent(QCloseEvent* event) override {
      QMainWindow::closeEvent(event);
      if (owner_.onClose) owner_.onClose();
    }

   private:
    EmptyWindow& owner_;
  };

  QMainWindow* window_;
};

}  // namespace

std::shared_ptr<AppWindow> makeMailboxWindow(const WindowServices& services) {
  return std::make_shared<EmptyWindow>(services);
}

}  // namespace letterwise
