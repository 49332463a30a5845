#pragma once

// The keys that close a window from the keyboard, for windows that have no menu bar of their
// own: Ctrl+W everywhere, and Escape where a window is only looked at and then left.

class QWidget;

namespace letterwise {

enum class EscapeCloses { no, yes };

// Ctrl+W closes `window` while it is the active window; with `escape`, so does Escape. A
// dialog closed this way is rejected, as by its title bar's button.
void addCloseKeys(QWidget& window, EscapeCloses escape);

}  // namespace letterwise
