#pragma once

// The acknowledgements window: the notices as plain text, read-only and selectable, in the
// fixed-width font. The controller owns its window; the host keeps one and shows it again.

#include <memory>
#include <string>

#include "LetterwiseKit/Platform/ProgramBundle.hpp"

class QPlainTextEdit;
class QWidget;

namespace letterwise {

class AcknowledgementsWindowController {
 public:
  static constexpr int contentWidth = 640;
  static constexpr int contentHeight = 560;
  static constexpr int minimumWidth = 360;
  static constexpr int minimumHeight = 240;
  static constexpr int margin = 12;

  // The notices of the bundle (or the sentence that they are missing).
  explicit AcknowledgementsWindowController(const ProgramBundle& bundle);
  explicit AcknowledgementsWindowController(const std::string& text);
  ~AcknowledgementsWindowController();
  AcknowledgementsWindowController(const AcknowledgementsWindowController&) = delete;
  AcknowledgementsWindowController& operator=(const AcknowledgementsWindowController&) = delete;

  QWidget* window() const { return window_.get(); }
  QPlainTextEdit* textView() const { return textView_; }
  // Shows the window and brings it to the front.
  void show() const;

 private:
  std::unique_ptr<QWidget> window_;
  QPlainTextEdit* textView_ = nullptr;
};

}  // namespace letterwise
