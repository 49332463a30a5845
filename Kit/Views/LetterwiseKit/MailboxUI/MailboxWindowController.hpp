#pragma once

// One mailbox window: it owns its MailboxModel and shows it in three panes side by side (the
// sources sidebar, the message list and the reader), or, while the model has no source, a drop
// zone that fills the window. It opens files and folders into the model, follows the model's
// change reports, loads and shows the selected row, carries out the reader's problem actions,
// grows the window when its first document arrives and remembers the frame, searches, moves the
// keyboard focus round a fixed loop, asks before a link is followed, prints and exports.
//
// Every outside effect is a callback field with a Linux default, read each time it is needed,
// so the host can replace or watch it. Closures handed to the panes, the window and the model
// hold the controller weakly. A closed window is hidden, not deleted: the controller and its
// window live until their owner lets go of them.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Export/MessageExport.hpp"
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Links/LinkActions.hpp"
#include "LetterwiseKit/Links/LinkPolicy.hpp"
#include "LetterwiseKit/Links/LinkPrompt.hpp"
#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/MailboxUI/LinkSheet.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindowRules.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"

class QAction;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class QWidget;
class QWidgetAction;

namespace letterwise {

class DropContainerView;
class DropZoneView;
class MailboxToolbarDelegate;
class MailboxWindow;
class MessageListViewController;
class MessagePreviewView;
class MessagePrintDocument;
class PrintPagesView;
class ReaderViewController;
class SourcesViewController;

class MailboxWindowController : public QObject {
 public:
  // The commands the host's menus send to the front window.
  enum class Command { toggleSidebar, focusSearch, printMessage, exportPDF };
  enum class ExportAction { print, exportPDF };

  // What the reader shows, ready to print.
  struct Exportable {
    std::shared_ptr<const LoadedMessage> loaded;
    std::filesystem::path file;  // the message's file; for a message in an mbox, the mbox
    BodyView body = BodyView::formatted;
  };

  static constexpr WindowSize compactSize = MailboxWindowRules::compactSize;
  static constexpr WindowSize documentSize = MailboxWindowRules::documentSize;
  static constexpr std::string_view savedFrameKey = "MailboxWindowFrame.v2";
  static constexpr std::string_view splitAutosaveName = "MailboxSplit";
  static constexpr std::string_view openingText = "Opening…";
  static constexpr std::string_view searchToolTip = "Search these messages (⌘F)";

  // Pane widths, in points.
  static constexpr int sidebarMinimum = 200;
  static constexpr int sidebarMaximum = 320;
  static constexpr int listMinimum = 260;
  static constexpr int listMaximum = 520;
  static constexpr int readerMinimum = 360;
  static constexpr int dropZoneInset = 24;
  static constexpr int searchFieldWidth = 260;

  // The settings that keep the window's frame and the split: the application's user settings
  // unless replaced.
  static UserSettings frameDefaults();
  static void setFrameDefaults(std::optional<UserSettings> settings);

  // The model must be the window's own; `expanded` is what the reader's inspector opens with.
  MailboxWindowController(std::shared_ptr<MailboxModel> model, InspectorSections expanded = {});
  ~MailboxWindowController() override;
  MailboxWindowController(const MailboxWindowController&) = delete;
  MailboxWindowController& operator=(const MailboxWindowController&) = delete;

  // Parts ----------------------------------------------------------------------------------

  const std::shared_ptr<MailboxModel>& model() const { return model_; }
  MailboxWindow* window() const { return window_; }
  QSplitter* split() const { return split_; }
  SourcesViewController* sources() const { return sources_; }
  MessageListViewController* list() const { return list_; }
  ReaderViewController* reader() const { return reader_; }
  MessagePreviewView* preview() const;
  QLineEdit* searchField() const { return searchField_; }
  QWidgetAction* searchItem() const { return searchItem_; }
  QMenu* scopeMenu() const { return scopeMenu_; }
  QAction* scopeButton() const { return scopeButton_; }
  DropZoneView* dropZone() const { return dropZone_; }
  DropContainerView* container() const { return container_; }
  MailboxToolbarDelegate* toolbarDelegate() const { return toolbarDelegate_; }
  QToolBar* toolbar() const { return toolbar_; }

  // Callbacks -------------------------------------------------------------------------------

  std::function<void(MailboxWindowController&)> onAddRequested;
  std::function<void(MailboxWindowController&)> onClose;
  std::function<void()> onOpen;
  std::function<void()> onReaderShown;
  std::function<void(const std::filesystem::path&)> noteRecent;
  // The drop zone's two buttons.
  std::function<void()> onOpenDocument;
  std::function<void()> onOpenFolder;

  std::function<LinkPolicy()> linkPolicy;
  std::function<void(const std::string& address)> openURL;
  std::function<void(const std::string& text)> copyToPasteboard;
  std::function<void(const LinkPrompt&, QWidget* window, LinkSheet::Completion)> presentLinkPrompt;
  std::function<bool()> includeSubfolders;
  std::function<void(const MessageExport::Request&, QWidget* window,
                     std::function<void(std::optional<MessageExport::Choice>)>)>
      presentSavePanel;
  std::function<void(PrintPagesView&, const MessageExport::Operation&, QWidget* window)> runPrint;
  std::function<void(const UserMessage&, QWidget* window)> presentExportFailure;
  std::function<std::string()> exportLocale;
  std::function<Date()> exportDate;
  // Access to a file kept from an open until the window closes. Linux needs none: the live
  // hooks start nothing and answer false.
  std::function<bool(const std::filesystem::path&)> startAccessing;
  std::function<void(const std::filesystem::path&)> stopAccessing;

  // State -----------------------------------------------------------------------------------

  const std::vector<std::filesystem::path>& scoped() const { return scoped_; }
  std::optional<std::int64_t> shownRow() const { return shownRow_; }
  std::optional<std::int64_t> selectedRow() const { return shownRow_; }
  bool autoSelecting() const { return autoSelecting_; }
  std::optional<std::int64_t> pendingRetry() const { return pendingRetry_; }
  bool showsDropZone() const { return showsDropZone_; }
  // Roots there, and more than a single message.
  bool showsPanes() const;
  bool isSidebarCollapsed() const;
  bool isListCollapsed() const;
  // Whether the title would be hidden on a desktop that hides it (it is always set here).
  bool titleHidden() const { return titleHidden_; }
  const std::optional<std::filesystem::path>& representedURL() const { return representedURL_; }

  // Operations ------------------------------------------------------------------------------

  void open(const std::vector<std::filesystem::path>& urls, bool includeSubfolders, bool securityScoped);
  // Shows a row as the user's choice.
  void show(std::int64_t row);
  void toggleSidebar();
  // Whether the command is available now; the sidebar's menu item is retitled to match.
  bool validateUserInterfaceItem(std::optional<Command> command, QAction* item = nullptr);
  bool validateMenuItem(std::optional<Command> command, QAction* item = nullptr);
  // Carries out a menu command.
  void perform(Command command);

  void render();
  void renderEmptyState();
  void display(std::int64_t row);
  void followSource();
  void modelChanged(const MailboxModel::Change& change);
  void problemAction(UserMessage::Action action);
  void growToDocumentSize(bool animate);
  void keepFrame();
  void windowWillClose();

  // Search and keyboard ---------------------------------------------------------------------

  void installScopeMenu();
  void searchChanged();
  void scopeChosen(QAction* item);
  void focusSearch();
  // Escape in the search field: empties it and moves to the list.
  void searchCancelled();
  // The search field, the sources outline, the message list and the reader's text.
  std::vector<QWidget*> keyViewLoop() const;
  QWidget* keyView(bool forward, QWidget* from) const;
  bool moveKeyboard(QWidget* to, QWidget* from);
  void ring(QWidget* responder, bool keyboard);
  bool showsFocusRing(QWidget* view) const;

  // Links, printing and export --------------------------------------------------------------

  void follow(const LinkClick& click);
  // For the host: asks before following an address, when it passes the check.
  void showLinkPrompt(const std::string& url, const std::string& text);
  std::optional<Exportable> exportable() const;
  MessagePrintDocument printDocument(const Exportable& exportable) const;
  void printMessage() { exportMessage(ExportAction::print); }
  void exportPDF() { exportMessage(ExportAction::exportPDF); }
  void exportMessage(ExportAction action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class FocusRing;

  void build(InspectorSections expanded);
  void buildSearch();
  void showEmptyNotices();
  void fitMinimumHeight();
  void readerNotice(std::string_view text);
  void showProblem(const MessageProblem& problem);
  void readerShown();
  void refreshReaderQuery();
  void saveSplit() const;
  void restoreSplit();
  void refuseInnerDrops();

  std::shared_ptr<MailboxModel> model_;
  MailboxWindow* window_ = nullptr;
  QSplitter* split_ = nullptr;
  SourcesViewController* sources_ = nullptr;
  MessageListViewController* list_ = nullptr;
  ReaderViewController* reader_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QWidgetAction* searchItem_ = nullptr;
  QMenu* scopeMenu_ = nullptr;
  QAction* scopeButton_ = nullptr;
  DropZoneView* dropZone_ = nullptr;
  QWidget* dropZoneHolder_ = nullptr;
  DropContainerView* container_ = nullptr;
  MailboxToolbarDelegate* toolbarDelegate_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  std::map<QWidget*, FocusRing*> rings_;

  std::vector<std::filesystem::path> scoped_;
  std::optional<std::int64_t> shownRow_;
  bool autoSelecting_ = false;
  std::optional<std::int64_t> pendingRetry_;
  bool showsDropZone_ = true;
  bool titleHidden_ = false;
  std::optional<std::filesystem::path> representedURL_;
  bool closed_ = false;
};

}  // namespace letterwise
