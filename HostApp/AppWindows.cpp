/*
 * Composes a mailbox window from its parse transport, client, model and controller, and adapts it
 * to the interface the menus and the window router use. Calls from outside are translated to the
 * controller, its model or the reader's preview. Events from the controller travel the other way,
 * to the router's callbacks and the application's services. The row last reported by the reader is
 * remembered, so that the window can tell whether what it should show has really been shown.
 */
#include "AppWindows.hpp"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindowController.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"
#include "LetterwiseKit/ParseService/XPCParseTransport.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"

namespace letterwise {

namespace {

// The controller's own command for a menu command; none for those the reader's preview
// carries out.
std::optional<MailboxWindowController::Command> controllerCommand(WindowCommand command) {
  using Command = MailboxWindowController::Command;
  // There is no default case, so a compiler that warns about unhandled enumerators points here
  // when a WindowCommand is added.
  switch (command) {
    case WindowCommand::print:
      return Command::printMessage;
    case WindowCommand::exportPDF:
      return Command::exportPDF;
    case WindowCommand::find:
      return Command::focusSearch;
    case WindowCommand::toggleSidebar:
      return Command::toggleSidebar;
    case WindowCommand::expandAllSections:
    case WindowCommand::collapseAllSections:
      break;
  }
  return std::nullopt;
}

InspectorSections everySection() {
  InspectorSections all;
  for (auto section : allCases<InspectorSection>()) all.insert(section);
  return all;
}

// One mailbox window as the application composes it: a transport to the parse service, the
// parse client over it, the window's model over the client, and the controller over the model.
class MailboxAppWindow final : public AppWindow {
 public:
  // client_ is declared before controller_ and so is made first, which the model needs since it is
  // built over *client_. services.main is dereferenced and must not be null.
  explicit MailboxAppWindow(const WindowServices& services)
      : client_(std::make_unique<ParseClient>(
            std::make_unique<XPCParseTransport>(*services.main, std::string(ParseServiceInterface::serviceName), nullptr),
            ParseClient::Timing::standard(), *services.main)),
        controller_(std::make_unique<MailboxWindowController>(
            MailboxModel::make(*client_, *services.main, MailboxLimits::standard()))) {
    MailboxWindowController& c = *controller_;
    // The callbacks copy what they need out of services, which is a reference good only during
    // construction. They also hold this, so the object must stay at its address.
    c.onAddRequested = [this, add = services.addRequested](MailboxWindowController&) {
      if (add) add(*this);
    };
    c.noteRecent = [documents = services.documents](const std::filesystem::path& path) {
      if (documents) documents->noteNewRecentDocumentURL(path);
    };
    c.includeSubfolders = services.includeSubfolders;
    c.onOpenDocument = services.openDocument;
    c.onOpenFolder = services.openFolder;
    // onOpen is looked up when the event comes, so it may be set after the window is made; onClose
    // and onReaderShown below work the same way.
    c.onOpen = [this] {
      if (onOpen) onOpen();
    };
    c.onClose = [this](MailboxWindowController&) {
      if (onClose) onClose();
    };
    c.onReaderShown = [this, changed = services.stateChanged] {
      // Recorded before anyone is told, so a listener that calls isSettled() from its callback
      // already sees the new row.
      readerShown_ = controller_->shownRow();
      if (onReaderShown) onReaderShown();
      if (changed) changed();
    };
    if (services.installMenus) services.installMenus(*c.window()->menuBar());
  }

  QWidget* widget() const override { return controller_->window(); }
  bool hasRoots() const override { return !controller_->model()->roots().empty(); }
  bool isIdle() const override {
    const auto& model = *controller_->model();
    return model.sourcesOpening() < 1 && model.batchesOutstanding() < 1;
  }
  std::optional<MailboxWindows::Point> topLeft() const override {
    QWidget* window = widget();
    if (!window) return std::nullopt;
    return MailboxWindows::Point{window->x(), window->y()};
  }
  void moveTopLeft(MailboxWindows::Point point) override { widget()->move(point.x, point.y); }
  void centre() override {
    QWidget* window = widget();
    // A window without a screen falls back to the primary one; with neither, it stays where it is.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    // The available area can start away from the origin, so the offset is taken from its centre.
    // For an area of 1920 by 1040 at 0,0 the centre is 959,519, and an 800 by 600 window moves to
    // 559,219.
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  }
  void expandAllSections() override { controller_->preview()->setExpanded(everySection()); }
  void open(const std::vector<std::filesystem::path>& paths, bool includeSubfolders) override {
    controller_->open(paths, includeSubfolders, false);
  }
  CommandState validate(WindowCommand command) const override {
    auto own = controllerCommand(command);
    // The inspector's sections open and close while the reader shows a message.
    if (!own) return {controller_->exportable().has_value(), std::nullopt};
    // A stand-in item takes the title the window gives its command.
    QAction item;
    bool enabled = command == WindowCommand::toggleSidebar ? controller_->validateUserInterfaceItem(own, &item)
                                                           : controller_->validateMenuItem(own, &item);
    CommandState state{enabled, std::nullopt};
    // An empty text means the controller worded nothing, and the state then has no title, so the
    // menu item keeps its own.
    if (!item.text().isEmpty()) state.title = item.text().toStdString();
    return state;
  }
  void perform(WindowCommand command) override {
    if (auto own = controllerCommand(command)) return controller_->perform(*own);
    // Reached just by the two section commands, the ones controllerCommand maps to nothing.
    // Expanding passes the full set and collapsing an empty one, replacing whatever was open.
    controller_->preview()->setExpanded(command == WindowCommand::expandAllSections ? everySection()
                                                                                    : InspectorSections{});
  }
  bool isSettled() const override {
    // While sources are opening or batches are outstanding the rows can still change, so the
    // checks below wait for that to end.
    if (!isIdle()) return false;
    const auto& model = *controller_->model();
    // With no visible rows there is nothing for the reader to show, and waiting for it would never
    // end.
    if (model.visible().empty()) return true;
    auto shown = controller_->shownRow();
    // If the controller's row is 7 while the reader last reported 3, this is false until
    // onReaderShown records 7. No row at all also counts as not settled, because rows are visible
    // here.
    return shown && readerShown_ == shown;
  }

 private:
  // The model keeps a reference to the client: the client goes last.
  std::unique_ptr<ParseClient> client_;
  std::unique_ptr<MailboxWindowController> controller_;
  // Empty until the reader first reports, so a window with visible rows is not settled before
  // then.
  std::optional<std::int64_t> readerShown_;
};

}  // namespace

// Hands the window out as its interface, which keeps the concrete class private to this source.
std::shared_ptr<AppWindow> makeMailboxWindow(const WindowServices& services) {
  return std::make_shared<MailboxAppWindow>(services);
}

}  // namespace letterwise
