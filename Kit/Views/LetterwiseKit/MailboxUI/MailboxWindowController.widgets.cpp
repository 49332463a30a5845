/*
 * Assembles one mailbox window, with source, list and reader panes, a drop zone and a toolbar, and
 * keeps them in step with a shared model. The build step wires the callbacks and ends with a first
 * render. Opened files go to the model, whose change reports come back through modelChanged, which
 * redraws the panes and may choose a row for display to show. shownRow_ is the row the reader is
 * on, autoSelecting_ marks it as the controller's choice rather than the user's, and
 * showsDropZone_ records which of the two layouts is up. Frame and splitter state are kept in
 * settings.
 */
#include "LetterwiseKit/MailboxUI/MailboxWindowController.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <boost/json/string.hpp>
#include <chrono>
#include <cmath>

#include "LetterwiseKit/Export/ExportPanels.hpp"
#include "LetterwiseKit/Mailbox/SourceKind.hpp"
#include "LetterwiseKit/MailboxUI/DropContainerView.hpp"
#include "LetterwiseKit/MailboxUI/DropZoneView.hpp"
#include "LetterwiseKit/MailboxUI/MailboxDocumentController.hpp"
#include "LetterwiseKit/MailboxUI/MailboxToolbarDelegate.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"
#include "LetterwiseKit/MailboxUI/MessageListViewController.hpp"
#include "LetterwiseKit/MailboxUI/ReaderViewController.hpp"
#include "LetterwiseKit/MailboxUI/SourcesViewController.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"

namespace letterwise {

namespace {

// A function-local static, so the replacement is shared by all controllers in the process. While
// it is empty, frameDefaults falls back to the application's own domain.
std::optional<UserSettings>& replacedFrameDefaults() {
  static std::optional<UserSettings> settings;
  return settings;
}

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

WindowRect windowRect(const QRect& rect) {
  return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
          static_cast<double>(rect.height())};
}

// Rounds to the nearest pixel instead of truncating: a saved width of 899.6 becomes 900, where a
// plain cast would give 899.
QRect qtRect(const WindowRect& rect) {
  return QRect(static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(rect.y)),
               static_cast<int>(std::lround(rect.width)), static_cast<int>(std::lround(rect.height)));
}

}  // namespace

// The ring round a pane whose focus came by keyboard: drawn over the pane's scroll view, which
// it follows, and transparent to the mouse.
class MailboxWindowController::FocusRing : public QWidget {
 public:
  // The ring is a sibling of the view, not its child, so the view's geometry can be used unchanged
  // in follow. The view must already have a parent, otherwise the ring would be a window of its
  // own.
  explicit FocusRing(QWidget* view) : QWidget(view->parentWidget()), view_(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    view->installEventFilter(this);
    hide();
  }

  bool isOn() const { return on_; }
  void setOn(bool on) {
    // ring() sets each ring on every focus change, so an unchanged state returns before any
    // geometry or repaint work.
    if (on == on_) return;
    on_ = on;
    follow();
  }

 protected:
  // Watches the view's moves, resizes and visibility. It returns false so that the view still
  // handles the events itself.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        follow();
        break;
      default:
        break;
    }
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = palette().color(QPalette::Highlight);
    color.setAlphaF(0.7f);
    painter.setPen(QPen(color, 3));
    QPainterPath path;
    // The path is inset by half of the 3 pixel pen, so the stroke stays inside the widget. At a
    // width of 200 the path runs from 1.5 to 198.5 and the stroke covers 0 to 3 and 197 to 200.
    path.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    painter.drawPath(path);
  }

 private:
  // Shows the ring only when it is on and its view is visible, so a pane that is hidden takes its
  // ring with it. Raising it again puts it above siblings that were stacked over it since.
  void follow() {
    const bool visible = on_ && view_->isVisible();
    if (visible) {
      setGeometry(view_->geometry());
      raise();
    }
    setVisible(visible);
    update();
  }

  QWidget* view_;
  bool on_ = false;
};

UserSettings MailboxWindowController::frameDefaults() {
  if (replacedFrameDefaults()) return *replacedFrameDefaults();
  return UserSettings(std::string(BodyViewPreference::applicationDomain));
}

// Passing nullopt drops the replacement and returns to the application's domain. It affects later
// reads and writes only, since frameDefaults is asked afresh each time.
void MailboxWindowController::setFrameDefaults(std::optional<UserSettings> settings) {
  replacedFrameDefaults() = std::move(settings);
}

MailboxWindowController::MailboxWindowController(std::shared_ptr<MailboxModel> model, InspectorSections expanded)
    : model_(std::move(model)) {
  build(std::move(expanded));
}

// The model is shared and may outlive the controller, so its handler is cleared first. The window
// does not delete itself on close, so it is deleted here, together with the content it owns.
MailboxWindowController::~MailboxWindowController() {
  if (model_) {
    model_->onChange = nullptr;
  }
  delete window_;
}

MessagePreviewView* MailboxWindowController::preview() const { return reader_->preview(); }

bool MailboxWindowController::showsPanes() const { return !model_->roots().empty() && !model_->isSingleMessage(); }
// isHidden reports the pane's own state. isVisible would also be false whenever the window itself
// is not on screen, and would then call an expanded sidebar collapsed.
bool MailboxWindowController::isSidebarCollapsed() const { return sources_->isHidden(); }
bool MailboxWindowController::isListCollapsed() const { return list_->isHidden(); }

// The order matters: the panes exist before the splitter takes them, the search item before the
// toolbar is filled, and the closing render needs all of them. Callbacks handed to other objects
// hold a QPointer, so a call that arrives after the controller is gone does nothing.
void MailboxWindowController::build(InspectorSections expanded) {
  QPointer<MailboxWindowController> self(this);

  // Callbacks with their Linux defaults.
  linkPolicy = [] { return LinkPolicy::managed(LiveManagedPreferences()); };
  openURL = [](const std::string& address) { QDesktopServices::openUrl(QUrl(qtText(address))); };
  copyToPasteboard = [](const std::string& text) { QGuiApplication::clipboard()->setText(qtText(text)); };
  presentLinkPrompt = [](const LinkPrompt& prompt, QWidget* window, LinkSheet::Completion completion) {
    LinkSheet::present(prompt, window, std::move(completion));
  };
  includeSubfolders = [] { return false; };
  presentSavePanel = [](const MessageExport::Request& request, QWidget* window,
                        std::function<void(std::optional<MessageExport::Choice>)> completion) {
    ExportPanels::save(request, window, std::move(completion));
  };
  runPrint = [](PrintPagesView& pages, const MessageExport::Operation& operation, QWidget* window) {
    ExportPanels::print(pages, operation, window);
  };
  presentExportFailure = [](const UserMessage& message, QWidget* window) { ExportPanels::failed(message, window); };
  exportLocale = [] { return locale::current(); };
  exportDate = [] {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return Date::fromUnixSeconds(std::chrono::duration<double>(now).count());
  };
  // The default grants nothing, so open() records no path in scoped_ and stopAccessing has nothing
  // to balance when the window closes.
  startAccessing = [](const std::filesystem::path&) { return false; };
  stopAccessing = [](const std::filesystem::path&) {};

  // The panes.
  sources_ = new SourcesViewController(model_);
  list_ = new MessageListViewController(model_);
  reader_ = new ReaderViewController(std::move(expanded));

  // The window and its content.
  window_ = new MailboxWindow;
  // Closing only hides the window. The controller can still reach it afterwards and deletes it in
  // its destructor.
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->resize(static_cast<int>(compactSize.width), static_cast<int>(compactSize.height));
  container_ = new DropContainerView;

  split_ = new QSplitter(Qt::Horizontal);
  split_->setObjectName(qtText(splitAutosaveName));
  // A drag cannot squeeze a pane down to nothing, so a pane disappears only through setVisible,
  // which is what isSidebarCollapsed and isListCollapsed read.
  split_->setChildrenCollapsible(false);
  sources_->setMinimumWidth(sidebarMinimum);
  sources_->setMaximumWidth(sidebarMaximum);
  list_->setMinimumWidth(listMinimum);
  list_->setMaximumWidth(listMaximum);
  reader_->setMinimumWidth(readerMinimum);
  split_->addWidget(sources_);
  split_->addWidget(list_);
  split_->addWidget(reader_);
  split_->setStretchFactor(0, 0);
  split_->setStretchFactor(1, 0);
  // Only the reader has a stretch factor, so extra window width goes to it while the sidebar and
  // the list keep theirs.
  split_->setStretchFactor(2, 1);
  // Starting widths, 1180 in all, which stand when restoreSplit finds no usable saved state.
  split_->setSizes({240, 360, 580});
  restoreSplit();
  connect(split_, &QSplitter::splitterMoved, this, [this] { saveSplit(); });

  // The subfolder choice is read at the moment of the drop, so replacing the callback later still
  // takes effect. Dropped files are opened without scoped access.
  container_->onDrop = [self](const std::vector<std::filesystem::path>& files) {
    if (!self) return;
    const bool subfolders = self->includeSubfolders ? self->includeSubfolders() : false;
    self->open(files, subfolders, false);
  };

  dropZone_ = new DropZoneView;
  dropZoneHolder_ = new QWidget;
  auto* holderLayout = new QVBoxLayout(dropZoneHolder_);
  holderLayout->setContentsMargins(dropZoneInset, dropZoneInset, dropZoneInset, dropZoneInset);
  holderLayout->addWidget(dropZone_);
  dropZone_->onOpenDocument = [self] {
    if (self && self->onOpenDocument) self->onOpenDocument();
  };
  dropZone_->onOpenFolder = [self] {
    if (self && self->onOpenFolder) self->onOpenFolder();
  };
  dropZone_->onMinimumHeightChange = [self] {
    if (self) self->fitMinimumHeight();
  };

  auto* grid = new QGridLayout(container_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(split_, 0, 0);
  // The splitter and the drop zone share one grid cell. renderEmptyState shows one and hides the
  // other, so they never compete for space.
  grid->addWidget(dropZoneHolder_, 0, 0);

  container_->onTargetChange = [self](bool targeted) {
    if (self) self->dropZone_->setTargeted(targeted);
  };

  window_->setCentralWidget(container_);
  window_->setMinimumSize(static_cast<int>(MailboxWindowRules::minimumSize.width),
                          static_cast<int>(MailboxWindowRules::minimumSize.height));
  window_->setWindowTitle(QStringLiteral("Letterwise"));
  window_->frameSettled = [self] {
    if (self) self->keepFrame();
  };
  window_->willClose = [self] {
    if (self) self->windowWillClose();
  };

  buildSearch();

  toolbarDelegate_ = new MailboxToolbarDelegate(this);
  toolbarDelegate_->searchItem = searchItem_;
  // Qt validates no toolbar item by itself: the button follows the menu item's rule, so a
  // single message's window, which has no sidebar, offers no toggle.
  toolbarDelegate_->sidebarToggleEnabled = [self] {
    return self ? self->validateUserInterfaceItem(Command::toggleSidebar) : true;
  };
  toolbarDelegate_->onAdd = [self] {
    if (self && self->onAddRequested) self->onAddRequested(*self);
  };
  toolbarDelegate_->onToggleSidebar = [self] {
    if (self) self->toggleSidebar();
  };
  toolbar_ = new QToolBar(QStringLiteral("Mailbox"));
  toolbar_->setObjectName(QStringLiteral("Mailbox"));
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  // A toolbar's view action can hide it, and Qt's main window offers that action in its own
  // context menu. Disabling the action and the menu keeps the toolbar in place.
  toolbar_->toggleViewAction()->setEnabled(false);
  window_->setContextMenuPolicy(Qt::NoContextMenu);
  int index = 0;
  for (std::string_view id : MailboxToolbarDelegate::defaultItemIdentifiers())
    toolbarDelegate_->insert(*toolbar_, id, index++);
  window_->addToolBar(Qt::TopToolBarArea, toolbar_);

  // Keyboard: the list first, then round the loop of the three panes.
  QWidget* outline = sources_->outline();
  QWidget* table = list_->table();
  QWidget* text = preview()->textView();
  // Strong focus accepts both Tab and a click. Without Tab focus the text view would drop out of
  // the loop set up below.
  text->setFocusPolicy(Qt::StrongFocus);
  QWidget::setTabOrder(outline, table);
  QWidget::setTabOrder(table, text);
  table->setFocus();
  for (QWidget* view : {outline, table, text}) rings_[view] = new FocusRing(view);

  window_->keyView = [self](bool forward, QWidget* from) -> QWidget* {
    return self ? self->keyView(forward, from) : nullptr;
  };
  window_->moveKeyboard = [self](QWidget* to, QWidget* from) {
    if (self) self->moveKeyboard(to, from);
  };
  window_->focusChanged = [self](QWidget* responder, bool keyboard) {
    if (self) self->ring(responder, keyboard);
  };

  // The three functions follow a click, copy an address, and say whether opening is allowed. With
  // no policy callback the last one answers no.
  preview()->setLinkActions(LinkActions{
      [self](const LinkClick& click) {
        if (self) self->follow(click);
      },
      [self](const LinkClick& click) {
        if (self && self->copyToPasteboard) self->copyToPasteboard(click.target.address());
      },
      [self] { return self && self->linkPolicy ? !self->linkPolicy().openingDisabled : false; },
  });

  // The model takes the new node first, because followSource then reads the model's visible rows
  // to decide whether the shown message can stay.
  sources_->onSelect = [self](std::optional<std::int64_t> node) {
    if (!self) return;
    self->model_->setSelectedNode(node);
    self->followSource();
  };
  // A row picked in the list is the user's choice, so clearing the flag stops later row changes
  // from moving the reader to the top row.
  list_->onSelect = [self](std::int64_t row) {
    if (!self) return;
    self->autoSelecting_ = false;
    self->display(row);
  };
  model_->onChange = [self](const MailboxModel::Change& change) {
    if (self) self->modelChanged(change);
  };
  preview()->onProblemAction() = [self](UserMessage::Action action) {
    if (self) self->problemAction(action);
  };

  refuseInnerDrops();
  render();
}

// Qt offers a drag to the innermost widget that accepts drops, and text fields accept them by
// default. The search covers only children that exist now, so a widget added under the container
// later needs the same treatment.
void MailboxWindowController::refuseInnerDrops() {
  // Every file drag must reach the container, whatever it passes over.
  for (QWidget* child : container_->findChildren<QWidget*>()) child->setAcceptDrops(false);
  searchField_->setAcceptDrops(false);
}

// The splitter state is binary and the settings hold text, hence the base64. Runs after a drag of
// the splitter and whenever the frame is kept.
void MailboxWindowController::saveSplit() const {
  try {
    frameDefaults().set(splitAutosaveName, boost::json::string(split_->saveState().toBase64().toStdString()));
  } catch (const std::exception&) {
    // A split that cannot be kept changes nothing in the window.
  }
}

// A missing state, or one of 4096 characters or more, is ignored and the widths set before the
// call remain.
void MailboxWindowController::restoreSplit() {
  const auto state = frameDefaults().string(splitAutosaveName);
  if (state && state->size() < 4096) split_->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(*state)));
}

// Opening ---------------------------------------------------------------------------------------

void MailboxWindowController::open(const std::vector<std::filesystem::path>& urls, bool subfolders,
                                   bool securityScoped) {
  if (urls.empty()) return;
  // A window not yet on screen is grown before it appears. One already showing its drop zone is
  // grown by renderEmptyState once the model has roots.
  if (model_->roots().empty() && window_ && !window_->isVisible()) growToDocumentSize(false);
  // The recent list keeps the last few only: noting every one of thousands of files opened
  // together would write the settings once for each.
  if (noteRecent) {
    std::vector<std::filesystem::path> recent;
    // Walks from the end to collect the newest recognised paths, then replays them in their given
    // order so that the last one is noted last. With a limit of 2, a, b, c collects c, b and notes
    // b, then c. Unrecognised paths use up no place.
    for (auto url = urls.rbegin(); url != urls.rend() && recent.size() < MailboxDocumentController::maxRecent; ++url)
      if (SourceKind::of(*url)) recent.push_back(*url);
    for (auto url = recent.rbegin(); url != recent.rend(); ++url) noteRecent(*url);
  }
  // Access starts before the model is given the paths. Only paths whose start succeeded are
  // recorded, so closing stops exactly those.
  if (securityScoped)
    for (const auto& url : urls)
      if (startAccessing && startAccessing(url)) scoped_.push_back(url);
  model_->add(urls, subfolders);
  if (onOpen) onOpen();
}

void MailboxWindowController::show(std::int64_t row) {
  // The negative test must come first: cast to an unsigned size, -1 would be a huge number.
  if (row < 0 || static_cast<std::size_t>(row) >= model_->rows().size()) return;
  autoSelecting_ = false;
  display(row);
}

void MailboxWindowController::toggleSidebar() {
  if (!showsPanes()) return;
  // isHidden is true for a collapsed sidebar, so passing it to setVisible flips the state.
  sources_->setVisible(sources_->isHidden());
}

// Judges only the sidebar toggle; anything else, an absent command included, is valid here. The
// item's wording is updated even when the answer is no.
bool MailboxWindowController::validateUserInterfaceItem(std::optional<Command> command, QAction* item) {
  if (command != Command::toggleSidebar) return true;
  if (item) item->setText(isSidebarCollapsed() ? QStringLiteral("Show Sidebar") : QStringLiteral("Hide Sidebar"));
  return !model_->roots().empty() && !model_->isSingleMessage() && !showsDropZone_;
}

// Unlike validateUserInterfaceItem, an absent command is refused. Print and export follow
// exportable(), the same test exportMessage makes before it starts, so the menu and the action
// agree.
bool MailboxWindowController::validateMenuItem(std::optional<Command> command, QAction* item) {
  if (!command) return false;
  switch (*command) {
    case Command::printMessage:
    case Command::exportPDF:
      return exportable().has_value();
    case Command::toggleSidebar:
      return validateUserInterfaceItem(command, item);
    case Command::focusSearch:
      return true;
  }
  return true;
}

void MailboxWindowController::perform(Command command) {
  switch (command) {
    case Command::toggleSidebar:
      toggleSidebar();
      break;
    case Command::focusSearch:
      focusSearch();
      break;
    case Command::printMessage:
      printMessage();
      break;
    case Command::exportPDF:
      exportPDF();
      break;
  }
}

// Rendering -------------------------------------------------------------------------------------

void MailboxWindowController::render() {
  renderEmptyState();
  const bool single = model_->isSingleMessage();
  const bool collapse = model_->roots().empty() || single;
  reader_->isSingleMessage = single;
  sources_->setVisible(!collapse);
  list_->setVisible(!collapse);
  if (model_->roots().empty()) readerNotice("");
  if (!window_) return;
  titleHidden_ = !model_->roots().empty() && !single;
  const MailboxWindowRules::Title title = MailboxWindowRules::title(model_->nodes(), model_->roots());
  window_->setWindowTitle(qtText(title.text));
  representedURL_ = title.representedURL;
  // Set after the title: Qt makes up a title from the file path only when the window has none.
  window_->setWindowFilePath(title.representedURL ? QString::fromStdString(title.representedURL->string()) : QString());
}

// Switches between drop zone and panes. The old state is kept in a local, so growing, refitting
// the height and moving the focus to the list happen on a change and not on each render.
void MailboxWindowController::renderEmptyState() {
  const bool has = !model_->roots().empty();
  const bool was = showsDropZone_;
  // Updated before the window grows, because keepFrame refuses to save while this flag is set.
  showsDropZone_ = !has;
  // Read before anything is hidden, since Qt moves the focus off a widget that disappears.
  QWidget* focused = window_ ? window_->focusWidget() : nullptr;
  const bool focusInDropZone = !focused || focused == window_ || dropZoneHolder_->isAncestorOf(focused);
  if (was && has) growToDocumentSize(window_ && window_->isVisible());

  dropZoneHolder_->setVisible(!has);
  split_->setVisible(has);
  if (!has) showEmptyNotices();
  // True only when the layout changed: with was and has both true, the drop zone has just gone and
  // its height floor is lifted. It follows the visibility calls because the layout's minimum
  // depends on them.
  if (was != !has) fitMinimumHeight();
  container_->drawsOutline = has;
  container_->update();
  if (has) dropZone_->setTargeted(false);

  searchItem_->setEnabled(has);
  searchField_->setEnabled(has);

  if (has) {
    toolbarDelegate_->insert(*toolbar_, MailboxToolbarDelegate::toggleSidebar, 0);
    toolbarDelegate_->insert(*toolbar_, MailboxToolbarDelegate::search, static_cast<int>(toolbar_->actions().size()));
  } else {
    MailboxToolbarDelegate::remove(*toolbar_, MailboxToolbarDelegate::toggleSidebar);
    MailboxToolbarDelegate::remove(*toolbar_, MailboxToolbarDelegate::search);
  }
  if (QAction* toggle = MailboxToolbarDelegate::find(*toolbar_, MailboxToolbarDelegate::toggleSidebar))
    toggle->setEnabled(toolbarDelegate_->sidebarToggleEnabled());

  if (!window_) return;
  if (!has) {
    dropZone_->openButton()->setFocus();
  } else if (was && focusInDropZone) {
    list_->table()->setFocus();
  }
}

// What was opened into an empty window and gave nothing to list says why in the drop zone.
void MailboxWindowController::showEmptyNotices() { dropZone_->setNotices(model_->notices(), model_->noticeDetails()); }

// The drop zone is never cut short: the window is at least as tall as it needs, and grows when
// it was shorter. The panes set no such floor.
void MailboxWindowController::fitMinimumHeight() {
  if (!window_) return;
  int minimum = static_cast<int>(MailboxWindowRules::minimumSize.height);
  if (showsDropZone_) {
    // The least the window's layout asks for, as Qt would take it without a minimum of ours.
    if (QLayout* layout = window_->layout()) minimum = std::max(minimum, layout->totalMinimumSize().height());
  }
  window_->setMinimumHeight(minimum);
}

void MailboxWindowController::readerNotice(std::string_view text) { reader_->showNotice(text); }

void MailboxWindowController::showProblem(const MessageProblem& problem) {
  reader_->showProblem(UserMessage(problem));
}

void MailboxWindowController::readerShown() {
  if (onReaderShown) onReaderShown();
}

// Rows ------------------------------------------------------------------------------------------

void MailboxWindowController::display(std::int64_t row) {
  if (row < 0 || static_cast<std::size_t>(row) >= model_->rows().size()) return;
  // Set before the load starts, because the load's callback compares against it however soon it
  // runs.
  shownRow_ = row;
  list_->select(row);
  // What is known to fail fails, whatever was loaded of it before that was known.
  if (auto problem = model_->rows()[static_cast<std::size_t>(row)].failure()) {
    showProblem(*problem);
    readerShown();
    return;
  }
  if (MailboxModel::Message kept = model_->keptCopy(row)) {
    reader_->show(std::move(kept), model_->query());
    readerShown();
    return;
  }
  readerNotice(openingText);
  QPointer<MailboxWindowController> self(this);
  model_->load(row, [self, row](MailboxModel::LoadResult result) {
    // A result for a row no longer shown is dropped. If row 3 is loading when row 5 is chosen, the
    // late answer for 3 finds 5 here and leaves the reader alone.
    if (!self || self->shownRow_ != row) return;
    if (auto* problem = std::get_if<MessageProblem>(&result)) {
      self->showProblem(*problem);
    } else if (const auto& message = std::get<MailboxModel::Message>(result)) {
      self->reader_->show(message, self->model_->query());
    }
    self->readerShown();
  });
}

// Keeps the shown message if the new source still lists it. Otherwise, with row 7 shown and rows 2
// and 5 visible, it shows 2 as an automatic choice; with nothing visible it blanks the reader.
// When no row is shown it does nothing.
void MailboxWindowController::followSource() {
  if (!shownRow_) return;
  const auto& visible = model_->visible();
  if (!visible.empty()) {
    if (contains(visible, *shownRow_)) return;
    autoSelecting_ = true;
    display(visible.front());
    return;
  }
  shownRow_.reset();
  readerNotice("");
}

void MailboxWindowController::modelChanged(const MailboxModel::Change& change) {
  using Kind = MailboxModel::Change::Kind;
  // A change without an id becomes -1, which the bounds checks here and in display reject.
  const std::int64_t id = change.id.value_or(-1);
  switch (change.kind) {
    case Kind::row:
      list_->reloadRow(id);
      list_->renderNotices();
      // Finishes a retry that problemAction left waiting: once the row has its summary the wait
      // ends, and the row is displayed only if the reader is still on it.
      if (pendingRetry_ == id && id >= 0 && static_cast<std::size_t>(id) < model_->rows().size() &&
          model_->rows()[static_cast<std::size_t>(id)].summary) {
        pendingRetry_.reset();
        if (shownRow_ == id) display(id);
      }
      break;
    case Kind::preview:
      list_->reloadRow(id);
      break;
    case Kind::reveal:
      list_->select(id);
      autoSelecting_ = false;
      display(id);
      break;
    case Kind::sources: {
      render();
      sources_->reload();
      // The model asks for the new rows' summaries just after it reports the source: once it
      // has, the progress line says so, well before the first batch comes back.
      QTimer::singleShot(0, this, [this] { list_->renderNotices(); });
      const auto& visible = model_->visible();
      // A shown row that is still visible stays put. Only a missing or vanished one gives way to
      // the first visible row.
      if (!visible.empty() && (!shownRow_ || !contains(visible, *shownRow_))) {
        autoSelecting_ = true;
        display(visible.front());
      }
      break;
    }
    case Kind::rows: {
      // Idle means that no source is opening and no batch is outstanding.
      const bool idle = model_->sourcesOpening() <= 0 && model_->batchesOutstanding() <= 0;
      const auto& visible = model_->visible();
      // While results still come in, the top row may change, so an automatic choice moves there
      // only once things are idle. If 4 was chosen and the list ends as 9, 4, the reader goes to
      // 9. A row the user picked stays.
      if (autoSelecting_ && idle && !visible.empty() && shownRow_ != visible.front()) display(visible.front());
      // The shown message turned out to be one that fails, its summary arriving after its
      // load: its problem replaces it.
      if (shownRow_ && reader_->showingMessage && model_->rows()[static_cast<std::size_t>(*shownRow_)].failure())
        display(*shownRow_);
      // An empty list (a search without hits) leaves nothing to read: the reader is blank, and
      // the first row to come back is shown.
      if (visible.empty() && shownRow_ && !model_->roots().empty()) {
        shownRow_.reset();
        autoSelecting_ = true;
        readerNotice("");
      }
      // Comes after the choices above, so the list is reloaded with the row finally settled on.
      list_->reload(shownRow_, idle);
      list_->renderNotices();
      break;
    }
    case Kind::notices:
      list_->renderNotices();
      if (showsDropZone_) showEmptyNotices();
      break;
  }
}

void MailboxWindowController::problemAction(UserMessage::Action action) {
  if (!shownRow_) return;
  // A copy, because two of the actions clear shownRow_ before the model is told which row they
  // concern.
  const std::int64_t shown = *shownRow_;
  switch (action) {
    case UserMessage::Action::removeFromList: {
      // The pressed button goes with the row: the list takes the focus first, as a click
      // gives it, so Qt does not pass it on round the window as if by Tab.
      QWidget* focused = window_ ? window_->focusWidget() : nullptr;
      if (window_ && (!focused || reader_->isAncestorOf(focused))) window_->makeFirstResponder(list_->table());
      // The neighbour is found while the removed row is still listed. It is displayed after the
      // removal, so this relies on row numbers staying the same across remove().
      const auto next = MailboxWindowRules::nextAfterRemoval(model_->visible(), shown);
      shownRow_.reset();
      model_->remove(shown);
      if (next) {
        autoSelecting_ = false;
        display(*next);
      } else if (model_->roots().empty() || model_->visible().empty()) {
        readerNotice("");
      }
      break;
    }
    case UserMessage::Action::reopenFolder:
      // Forgetting the row and choosing automatically lets the reopened source's changes pick a
      // row by themselves.
      shownRow_.reset();
      autoSelecting_ = true;
      readerNotice(openingText);
      model_->reopenSource(shown);
      break;
    case UserMessage::Action::tryAgain:
      model_->retry(shown);
      // Without a summary the row cannot be shown yet, so pendingRetry_ makes modelChanged display
      // it when the summary arrives. With one, it is displayed at once.
      if (!model_->rows()[static_cast<std::size_t>(shown)].summary) {
        readerNotice(openingText);
        autoSelecting_ = false;
        pendingRetry_ = shown;
      } else {
        display(shown);
      }
      break;
  }
}

// The frame -------------------------------------------------------------------------------------

void MailboxWindowController::growToDocumentSize(bool) {
  if (!window_) return;
  std::optional<WindowRect> saved;
  if (auto text = frameDefaults().string(savedFrameKey)) saved = MailboxWindowRules::rectFromString(*text);
  std::optional<WindowRect> screen;
  QScreen* on = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (on) screen = windowRect(on->availableGeometry());
  // geometry() leaves out the window's borders, and setGeometry expects the same, so a frame saved
  // and restored does not creep by the height of the title bar.
  const auto frame = MailboxWindowRules::grownFrame(windowRect(window_->geometry()), saved, screen);
  if (!frame) return;
  window_->setGeometry(qtRect(*frame));
  keepFrame();
}

// Skipped while the drop zone is up or nothing is open, so the compact size never overwrites the
// size the user gave a window with messages.
void MailboxWindowController::keepFrame() {
  if (!window_ || model_->roots().empty() || showsDropZone_) return;
  try {
    frameDefaults().set(savedFrameKey,
                        boost::json::string(MailboxWindowRules::frameString(windowRect(window_->geometry()))));
  } catch (const std::exception&) {
    // A frame that cannot be kept changes nothing in the window.
  }
  saveSplit();
}

void MailboxWindowController::ring(QWidget* responder, bool keyboard) {
  // Each ring is set, not just the new one, so the previous one goes off. Focus gained by mouse
  // turns them all off.
  for (auto& [view, focusRing] : rings_) focusRing->setOn(keyboard && responder == view);
}

bool MailboxWindowController::showsFocusRing(QWidget* view) const {
  const auto at = rings_.find(view);
  return at != rings_.end() && at->second->isOn();
}

// Runs its work once, however often the window reports closing. The frame is kept before the model
// closes, because keepFrame asks for its roots; access to the paths is given up after that, and
// onClose is told last, when all is settled.
void MailboxWindowController::windowWillClose() {
  if (closed_) return;
  closed_ = true;
  keepFrame();
  model_->close();
  for (const auto& url : scoped_)
    if (stopAccessing) stopAccessing(url);
  scoped_.clear();
  if (onClose) onClose(*this);
}

}  // namespace letterwise
