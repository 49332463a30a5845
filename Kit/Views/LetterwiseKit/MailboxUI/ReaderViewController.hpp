#pragma once

// The right pane of a mailbox window: the selected message in the one message view, with the
// reader's own renderer options (13-point text, links that can be clicked, a reading column at
// most 720 points wide), a switch between the formatted body and the plain text above it, and a
// one-line strip saying how often the window's search occurs in the message, whose matches are
// highlighted in the text and carry the mailboxMatch property.
//
// The window controller shows loaded messages through show(); for the other states (nothing,
// "Opening…", a problem) it uses showNotice() and showProblem(), or the fields and the preview
// directly, and calls renderStrip() after.

#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

class QLabel;
class QStackedLayout;

namespace letterwise {

class MessagePreviewView;
class SegmentedControl;
class StyledTextDocument;

class ReaderViewController : public QWidget {
 public:
  // The text-format user property on every marked match, holding true.
  static constexpr std::string_view mailboxMatchKey = "app.letterwise.mailboxMatch";
  static int mailboxMatchProperty();

  static MessageRenderer::Options rendererOptions();
  // The settings of the program's own domain (its Info.plist's identifier), offering the
  // formatted body and the plain text.
  static BodyViewPreference defaultBodyViews();

  explicit ReaderViewController(InspectorSections expanded, BodyViewPreference bodyViews = defaultBodyViews(),
                                QWidget* parent = nullptr);
  ~ReaderViewController() override;

  MessagePreviewView* preview() const { return preview_; }
  QLabel* matchStrip() const { return matchStrip_; }
  SegmentedControl* bodySwitch() const { return bodySwitch_; }
  QWidget* bodySwitchRow() const { return bodySwitchRow_; }
  const BodyViewPreference& bodyViews() const { return bodyViews_; }
  std::int64_t matchCount() const { return matchCount_; }
  bool cardOpen() const { return cardOpen_; }
  const InspectorSections& initiallyExpanded() const { return initiallyExpanded_; }

  // The window's search as typed, set by the window controller.
  std::string query;
  // True while a loaded message is shown.
  bool showingMessage = false;
  // The window holds exactly one message file: its card is fixed.
  bool isSingleMessage = false;

  void show(std::shared_ptr<const LoadedMessage> loaded, const std::string& query);
  using QWidget::show;
  // A plain text in place of a message ("" clears the reader, "Opening…"), then the strip.
  void showNotice(std::string_view text);
  // A problem panel in place of a message, then the strip.
  void showProblem(const UserMessage& message);

  // Takes the old marks off the text and marks the query's matches; counts them.
  void mark(StyledTextDocument& text);
  void renderStrip();
  // The reader chose the switch's segment at `index`.
  void bodySwitchChanged(int index);

 private:
  MessagePreviewView* preview_;
  QLabel* matchStrip_;
  SegmentedControl* bodySwitch_;
  QWidget* bodySwitchRow_;
  BodyViewPreference bodyViews_;
  std::int64_t matchCount_ = 0;
  InspectorSections initiallyExpanded_;
  bool cardOpen_ = false;
};

}  // namespace letterwise
