#pragma once

// The application's registry of open mailbox windows and the router that decides which window
// receives files opened from outside (the path arguments, a second launch, the Open… dialog,
// the recent items). The application makes one and hands every outside open to `open`.
//
// It knows a window only through `Window`, the little it needs of one, so that its rules run
// without widgets; the application adapts its window controllers to it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "LetterwiseKit/MailboxUI/OpenFilesIn.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"

namespace letterwise {

class MailboxWindows {
 public:
  struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };

  // How far a new window moves right and down from the front one.
  static constexpr int cascadeOffset = 22;

  class Window {
   public:
    virtual ~Window() = default;

    // The top-level window it shows in, as `frontToBack` names windows.
    virtual const void* identity() const = 0;
    // Whether its model has an opened source, and whether nothing is being opened or listed.
    virtual bool hasRoots() const = 0;
    virtual bool isIdle() const = 0;
    // The window's top-left corner on the screen, none before it has a window.
    virtual std::optional<Point> topLeft() const = 0;
    virtual void moveTopLeft(Point point) = 0;
    virtual void centre() = 0;
    // Opens every section of the reader's inspector.
    virtual void expandAllSections() = 0;
    virtual void open(const std::vector<std::filesystem::path>& paths, bool includeSubfolders) = 0;

    // Set by the router; the window calls them.
    std::function<void()> onOpen;
    std::function<void()> onClose;
    std::function<void()> onReaderShown;
  };

  using Make = std::function<std::shared_ptr<Window>()>;
  using FrontToBack = std::function<std::vector<const void*>()>;
  using Present = std::function<void(Window&)>;
  using Setting = std::function<OpenFilesIn()>;

  // A closed window is let go on a later turn of `main`, never inside its own close.
  MailboxWindows(Make make, FrontToBack frontToBack, Present present, Setting openFilesIn, MainQueue& main);
  MailboxWindows(const MailboxWindows&) = delete;
  MailboxWindows& operator=(const MailboxWindows&) = delete;

  // Every window made here and not yet closed, oldest first.
  const std::vector<std::shared_ptr<Window>>& all() const { return all_; }

  // Told after any window opened paths.
  std::function<void()> onOpen;
  // Told when a window's reader showed a message or a problem.
  std::function<void(Window&)> onReaderShown;

  // The front-most window of `all` in `frontToBack` order, else the newest, else none.
  std::shared_ptr<Window> front() const;
  // The window the next outside open goes to (a new one when none fits).
  std::shared_ptr<Window> target();
  // Makes, places, registers and presents a new window.
  std::shared_ptr<Window> newWindow();
  // Opens the paths in the target window and returns it; an empty list does nothing.
  std::shared_ptr<Window> open(const std::vector<std::filesystem::path>& paths, bool includeSubfolders);

 private:
  void closed(const Window* window);

  Make make_;
  FrontToBack frontToBack_;
  Present present_;
  Setting openFilesIn_;
  MainQueue& main_;
  std::vector<std::shared_ptr<Window>> all_;
  // What the windows' callbacks hold, so that none reaches a router that is gone.
  std::shared_ptr<MailboxWindows*> self_;
};

}  // namespace letterwise
