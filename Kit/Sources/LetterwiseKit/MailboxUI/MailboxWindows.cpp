/*
 * Holds the open mailbox windows, chooses which of them receives an open and connects their
 * callbacks to the application's. An open goes through target, which may call newWindow, and then
 * to the chosen window, which is presented last. Callbacks reach back through a weak handle, and a
 * closing window leaves the list at once while its release is queued.
 */
#include "LetterwiseKit/MailboxUI/MailboxWindows.hpp"

#include <algorithm>

#include "LetterwiseKit/Mailbox/SourceKind.hpp"

namespace letterwise {

MailboxWindows::MailboxWindows(Make make, FrontToBack frontToBack, Present present, Setting openFilesIn,
                               MainQueue& main)
    : make_(std::move(make)),
      frontToBack_(std::move(frontToBack)),
      present_(std::move(present)),
      openFilesIn_(std::move(openFilesIn)),
      main_(main),
      self_(std::make_shared<MailboxWindows*>(this)) {}

std::shared_ptr<MailboxWindows::Window> MailboxWindows::front() const {
  // The outer loop follows the screen order, so the front-most window wins wherever it stands in
  // the list. Identities that match no window here are passed over.
  for (const void* identity : frontToBack_()) {
    for (const auto& window : all_)
      if (window->identity() == identity) return window;
  }
  return all_.empty() ? nullptr : all_.back();
}

std::shared_ptr<MailboxWindows::Window> MailboxWindows::target() {
  if (openFilesIn_() == OpenFilesIn::currentWindow) {
    if (auto current = front()) return current;
  }
  // An empty window is reused even when the setting asks for a new one.
  for (const auto& window : all_)
    if (!window->hasRoots() && window->isIdle()) return window;
  return newWindow();
}

std::shared_ptr<MailboxWindows::Window> MailboxWindows::newWindow() {
  std::shared_ptr<Window> window = make_();
  // The callbacks hold only weak handles: one expires with the router, the other keeps a window
  // from owning itself through its own callback. The raw pointer is only compared, never
  // dereferenced.
  std::weak_ptr<MailboxWindows*> registry = self_;
  std::weak_ptr<Window> weakWindow = window;
  const Window* raw = window.get();
  window->onClose = [registry, raw] {
    if (auto self = registry.lock()) (*self)->closed(raw);
  };
  window->onOpen = [registry] {
    auto self = registry.lock();
    if (self && (*self)->onOpen) (*self)->onOpen();
  };
  window->onReaderShown = [registry, weakWindow] {
    auto self = registry.lock();
    auto shown = weakWindow.lock();
    if (self && shown && (*self)->onReaderShown) (*self)->onReaderShown(*shown);
  };

  // Asked before the new window is registered; otherwise the fallback to the newest could return
  // the new window itself.
  auto previous = front();
  std::optional<Point> corner = previous ? previous->topLeft() : std::nullopt;
  if (corner) {
    window->moveTopLeft({corner->x + cascadeOffset, corner->y + cascadeOffset});
  } else {
    window->centre();
  }
  all_.push_back(window);
  present_(*window);
  return window;
}

std::shared_ptr<MailboxWindows::Window> MailboxWindows::open(const std::vector<std::filesystem::path>& paths,
                                                             bool includeSubfolders) {
  if (paths.empty()) return nullptr;
  std::shared_ptr<Window> window = target();
  // The window is asked for roots before it opens the paths, as opening can change the answer.
  if (paths.size() == 1 && !window->hasRoots()) {
    auto kind = SourceKind::of(paths.front());
    if (kind && kind->kind == SourceKind::Case::message) window->expandAllSections();
  }
  window->open(paths, includeSubfolders);
  present_(*window);
  return window;
}

// Runs from the window's own onClose, so dropping the last reference here could destroy the
// callback while it executes. Moving the pointers out leaves null entries, which are then erased.
void MailboxWindows::closed(const Window* window) {
  std::vector<std::shared_ptr<Window>> leaving;
  for (auto& entry : all_)
    if (entry.get() == window) leaving.push_back(std::move(entry));
  std::erase(all_, nullptr);
  // The task does nothing when run; it exists to own the pointers until the queue discards it.
  if (!leaving.empty()) main_.async([leaving = std::move(leaving)] {});
}

}  // namespace letterwise
