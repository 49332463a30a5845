/*
 * Decides whether this launch runs at all, then wires settings, help, menus and the window router
 * together and opens the first window. start() builds the parts in dependency order; the callbacks
 * it hands out look members up when they run, so some name members created later. Apart from files
 * added to a given window, paths go through documents_, whose openRecent hook leads to openPaths()
 * and so to windows_. activation_ records which window was last in front: present() and focus
 * changes write it, frontToBack() reads it.
 */
#include "HostApplication.hpp"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImageWriter>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <iostream>

#include "AppWindows.hpp"
#include "LetterwiseKit/MailboxUI/OpenFilesIn.hpp"
#include "LetterwiseKit/Platform/InfoPlist.hpp"
#include "LetterwiseKit/Settings/SuppressibleWarnings.hpp"
#include "LetterwiseKit/Types/SupportedTypes.hpp"

namespace letterwise {

namespace {

// "Mail files (*.msg *.eml …)" from the supported types, then every file.
QStringList openFilters() {
  QStringList patterns;
  for (const auto& type : SupportedTypes::openPanelTypes())
    for (const auto& extension : type.extensions) {
      QString pattern = QStringLiteral("*.") + QString::fromStdString(extension);
      // Types may share an extension, and each pattern is listed once: msg, eml, msg gives "*.msg
      // *.eml".
      if (!patterns.contains(pattern)) patterns << pattern;
    }
  return {QStringLiteral("Mail files (") + patterns.join(' ') + QStringLiteral(")"), QStringLiteral("All files (*)")};
}

std::vector<std::filesystem::path> pathsOf(const QStringList& files) {
  std::vector<std::filesystem::path> out;
  for (const QString& file : files) out.emplace_back(file.toStdString());
  return out;
}

// Returns nothing on success, else "path: reason", ready for the error stream.
std::optional<std::string> writeScreenshot(QWidget& window, const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return path.string() + ": " + file.errorString().toStdString();
  QImageWriter writer(&file, "png");
  if (!writer.write(window.grab().toImage())) return path.string() + ": " + writer.errorString().toStdString();
  // Closing flushes what is still buffered, so a late write failure, such as a full disk, shows in
  // error() only after this.
  file.close();
  if (file.error() != QFileDevice::NoError) return path.string() + ": " + file.errorString().toStdString();
  return std::nullopt;
}

}  // namespace

// Members are initialised in the order the class declares them, so defaults_ is ready, with its
// registered defaults, before documents_ is built from it.
HostApplication::HostApplication(AppArguments arguments)
    : arguments_(std::move(arguments)),
      defaults_(AppHelp::withRegisteredDefaults(UserSettings(domain))),
      managed_(std::make_shared<LiveManagedPreferences>()),
      documents_(defaults_) {}

HostApplication::~HostApplication() = default;

std::optional<int> HostApplication::start() {
  // A screenshot is of this launch's own window: it neither hands over nor listens.
  if (!arguments_.screenshot) {
    if (auto folder = InstanceChannel::defaultFolder()) {
      channel_ = std::make_unique<InstanceChannel>(*folder);
      // Waits on the lock and the socket before any window is made, so a launch that hands over
      // ends without showing one.
      switch (channel_->start(arguments_.paths)) {
        case InstanceChannel::Start::handedOver:
          return 0;
        case InstanceChannel::Start::refused:
          std::cerr << "letterwise-app: " << channel_->failure() << "; the files were not opened" << std::endl;
          return 1;
        case InstanceChannel::Start::listening:
          // Connections are delivered by the event loop, so setting the handler after the channel
          // began to listen loses nothing.
          channel_->onPaths = [this](std::vector<std::filesystem::path> paths) {
            documents_.openDocuments(paths);
            // Runs even when the list is empty: a second launch without paths still brings the
            // front window up.
            if (AppWindow* window = front()) present(*window);
          };
          break;
        case InstanceChannel::Start::unavailable:
          std::cerr << "letterwise-app: " << channel_->failure()
                    << "; a second launch opens its files in a window of its own" << std::endl;
          channel_.reset();
          break;
      }
    } else {
      std::cerr << "letterwise-app: XDG_RUNTIME_DIR is not set; a second launch opens its files in a window of its own"
                << std::endl;
    }
  }

  // The preview switch's helper lies beside the program; the shipped Info.plist says there is none.
  eml_ = std::make_unique<LiveEmlChoice>(
      main_, *managed_,
      std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / std::string(QLSwitch::helperPathInApp),
      LiveEmlChoice::says(InfoPlist::main().string(QuickLookSwitchModel::buildKey)));
  // A screenshot run is no first launch: it neither uses up the offer nor shows it.
  eml_->launch(arguments_.paths.empty() && !arguments_.screenshot);

  // Comes before the menus, which take recent_->menu() as a value while they are built.
  recent_ = std::make_unique<RecentItemsMenu>([this] { return documents_.recentDocumentURLs(); },
                                              [this](const std::filesystem::path& path) { documents_.openDocument(path); },
                                              [this] { documents_.clearRecentDocuments(); });
  help_ = std::make_unique<AppHelp>(defaults_, managed_, [this] {
    AppWindow* window = front();
    return window ? window->widget() : nullptr;
  });
  // Must exist before windows_ makes a window: installMenus, present() and the focus handler use
  // menus_ without a check. The handlers that name windows_ are fine here, since they look it up
  // when a menu item is chosen.
  menus_ = std::make_unique<AppMenus>(AppMenus::Handlers{
      .open = [this] { chooseFiles(nullptr); },
      .openFolder = [this] { chooseFolder(); },
      .quit = [] { QApplication::closeAllWindows(); },
      .front = [this] { return front(); },
      .recent = recent_->menu(),
      .newWindow = [this] { windows_->newWindow(); },
      .add = [this] { chooseFiles(front()); },
      .settings = [this] { showSettings(""); },
      .userGuide = [this] { help_->userGuide(); },
      .adminGuide = [this] { help_->adminGuide(); },
      .contactSupport = [this] { help_->contactSupport(); },
      .keyboardShortcuts = [this] { help_->keyboardShortcuts(); },
      .acknowledgements = [this] { help_->acknowledgements(); },
      .about = [this] { help_->about(); },
      .uninstall = [this] { help_->uninstall(); },
      .checkForUpdates = [this] { help_->checkForUpdates(); },
      .offersCheckNow = [this] { return help_->offersCheckNow(); },
  });

  // Shared with the factory below, which keeps it alive after start() returns and passes the same
  // services to each window it makes.
  auto services = std::make_shared<WindowServices>();
  services->main = &main_;
  // A screenshot run leaves Open Recent as it found it.
  services->documents = arguments_.screenshot ? nullptr : &documents_;
  // Reads the setting at each call, so a change in the settings window or by the administrator
  // counts from the next open.
  services->includeSubfolders = [this] { return OpenFolderSetting::includesSubfolders(defaults_, managed_.get()); };
  services->addRequested = [this](AppWindow& window) { chooseFiles(&window); };
  services->openDocument = [this] { chooseFiles(nullptr); };
  services->openFolder = [this] { chooseFolder(); };
  services->installMenus = [this](QMenuBar& bar) { menus_->install(bar); };
  services->stateChanged = [this] { menus_->validate(); };

  // The router gets functions instead of this object: how to make a window, the order of windows,
  // how to bring one forward, and where files should open.
  windows_ = std::make_unique<MailboxWindows>(
      [services] { return std::static_pointer_cast<MailboxWindows::Window>(makeMailboxWindow(*services)); },
      [this] { return frontToBack(); }, [this](MailboxWindows::Window& window) { present(window); },
      [this] { return OpenFilesInSetting::stored(defaults_, managed_.get()); }, main_);
  windows_->onReaderShown = [this](MailboxWindows::Window&) { menus_->validate(); };
  windows_->onOpen = [this] {
    menus_->validate();
    if (!arguments_.screenshot) help_->fileOpened();
  };

  // Has to be set before documents_ opens the launch's paths below, or they would have no way to a
  // window.
  documents_.openRecent = [this](const std::vector<std::filesystem::path>& paths) { openPaths(paths); };

  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The new focus widget is null when the application loses focus; the order is then kept, so
    // the last active window still counts as front.
    if (now) noteActivation(now->window());
    menus_->validate();
  });

  if (arguments_.paths.empty()) {
    windows_->newWindow();
  } else {
    // A path that cannot be opened still goes to a window, which tells why.
    documents_.openDocuments(arguments_.paths);
  }
  // The panes show the .eml models; every change they report is shown at once.
  eml_->choice()->onChange = [this] {
    // The settings window is made on first use, so a change can arrive before there is one to
    // draw.
    if (settings_) settings_->render();
  };
  // A pane asked for by name comes before the first launch's offer.
  if (arguments_.settings) {
    showSettings(*arguments_.settings);
  } else if (eml_->offeredAtLaunch()) {
    // Beside the empty window, not over it.
    AppWindow* window = front();
    showSettings("Mail Files", window ? window->widget() : nullptr);
    // settings_ is set here because showSettings() created it on the line before.
    settings_->reveal(SettingsControl::emlChoice, "Mail Files");
  }
  if (arguments_.screenshot)
    screenshotWhenSettled();
  else
    help_->launched();
  // No status means the launch goes on and the caller should run the event loop.
  return std::nullopt;
}

void HostApplication::showSettings(const std::string& pane, QWidget* clearOf) {
  // One window serves the whole run: it is built at the first request and only shown again after
  // that.
  if (!settings_)
    settings_ = standardSettingsWindow(eml_->choice(), managed_, SuppressibleWarnings(defaults_), defaults_, {});
  if (!pane.empty()) settings_->select(pane);
  // Refreshed at each showing, since the state behind the choice may have changed while the window
  // was closed.
  eml_->choice()->refresh();
  QWidget* window = settings_->window();
  // Only a window about to appear is moved aside; one already on screen stays where the user put
  // it.
  if (clearOf && !window->isVisible()) settings_->stayClearOfUntilPlaced(*clearOf);
  window->show();
  window->raise();
  window->activateWindow();
}

void HostApplication::openPaths(const std::vector<std::filesystem::path>& paths) {
  windows_->open(paths, OpenFolderSetting::includesSubfolders(defaults_, managed_.get()));
}

// With a window given, the files are added to it and bypass documents_; with null they are opened
// as documents. The Add menu item passes front(), so without any window it acts like Open.
void HostApplication::chooseFiles(AppWindow* into) {
  AppWindow* parent = into ? into : front();
  // Qt separates the entries of a filter list with two semicolons, which gives "Mail files
  // (…);;All files (*)".
  QStringList files = QFileDialog::getOpenFileNames(parent ? parent->widget() : nullptr, QStringLiteral("Open"),
                                                    QString(), openFilters().join(QStringLiteral(";;")));
  // An empty list means the user cancelled.
  if (files.isEmpty()) return;
  if (into) {
    into->open(pathsOf(files), OpenFolderSetting::includesSubfolders(defaults_, managed_.get()));
  } else {
    documents_.openDocuments(pathsOf(files));
  }
}

void HostApplication::chooseFolder() {
  AppWindow* parent = front();
  QString folder = QFileDialog::getExistingDirectory(parent ? parent->widget() : nullptr, QStringLiteral("Open Folder"));
  if (folder.isEmpty()) return;
  documents_.openDocuments({std::filesystem::path(folder.toStdString())});
}

// Null until start() has made the router, and when the router has no front window, so callers
// check the result. The cast holds because the factory given to the router makes AppWindow objects
// and nothing else.
AppWindow* HostApplication::front() const {
  if (!windows_) return nullptr;
  return static_cast<AppWindow*>(windows_->front().get());
}

// Hidden windows are left out but keep their place in activation_, so one that is shown again
// returns at its old rank. The pointers serve as identities; QPointer entries of destroyed windows
// read as null and are skipped.
std::vector<const void*> HostApplication::frontToBack() const {
  std::vector<const void*> out;
  for (const auto& window : activation_)
    if (window && window->isVisible()) out.push_back(window.data());
  return out;
}

void HostApplication::noteActivation(QWidget* window) {
  // Drops the window's old entry along with those of destroyed windows, so no window is listed
  // twice: activating C in A, B, C gives C, A, B.
  std::erase_if(activation_, [window](const QPointer<QWidget>& entry) { return entry.isNull() || entry == window; });
  activation_.insert(activation_.begin(), window);
}

void HostApplication::present(MailboxWindows::Window& window) {
  QWidget* widget = static_cast<AppWindow&>(window).widget();
  widget->show();
  widget->raise();
  widget->activateWindow();
  // Without a window manager (or before it answers) no activation arrives: it is in front now.
  noteActivation(widget);
  // After the activation is noted, so that the menus are checked against the new front window.
  menus_->validate();
}

// Polls every 100 ms until each window reports that it is settled, then saves one picture and ends
// the application: status 0 when it was written, 1 on a timeout, a failed write or nothing to
// show.
void HostApplication::screenshotWhenSettled() {
  auto started = std::chrono::steady_clock::now();
  auto* timer = new QTimer(this);
  timer->setInterval(100);
  connect(timer, &QTimer::timeout, this, [this, timer, started] {
    // Without windows the loop below would find nothing unsettled, so an empty list has to count
    // as not settled.
    bool settled = !windows_->all().empty();
    for (const auto& window : windows_->all()) settled = settled && static_cast<AppWindow&>(*window).isSettled();
    if (!settled) {
      if (std::chrono::steady_clock::now() - started > std::chrono::seconds(screenshotSeconds)) {
        std::cerr << "letterwise-app: the windows did not settle within " << screenshotSeconds << " s" << std::endl;
        QApplication::exit(1);
      }
      return;
    }
    // Stopped first, so that the next tick does not schedule a second picture.
    timer->stop();
    // Once what the last change queued is drawn.
    QTimer::singleShot(100, this, [this] {
      QApplication::processEvents();
      AppWindow* window = front();
      // A visible settings window is what this launch was asked to show, so it is preferred to the
      // mailbox window.
      QWidget* shown = settings_ && settings_->window()->isVisible() ? settings_->window()
                       : window                                      ? window->widget()
                                                                     : nullptr;
      if (!shown) return QApplication::exit(1);
      if (auto failure = writeScreenshot(*shown, *arguments_.screenshot)) {
        std::cerr << "letterwise-app: " << *failure << std::endl;
        return QApplication::exit(1);
      }
      QApplication::exit(0);
    });
  });
  timer->start();
}

}  // namespace letterwise
