#pragma once

// The one-message view of the preview program: a bar with a pane switcher (Message, Inspector,
// Headers, Attachments) above either the message, shown without its inspector, or one of three
// panes of the inspector in a second text view made the first time one is opened. Above the
// message a strip may show how many warning signs the inspector found and the body-view switch.
// Each detail pane is rendered once per message and kept; only opening or closing an inspector
// section renders the Inspector pane again, where the reader stays. A problem panel can stand
// in place of the message, and then no pane can be chosen.

#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Platform/SegmentedControl.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Render/QuickLookPreviewLayout.hpp"

class QAbstractButton;

namespace letterwise {

class InspectorTextView;

class QuickLookPreviewView : public QWidget {
 public:
  // The index is the pane's segment in the switcher.
  enum class Pane { message, inspector, headers, attachments };
  static constexpr std::string_view switcherAccessibilityLabel = "View";
  static std::string_view title(Pane pane);
  static std::optional<Pane> paneAt(int index);

  // Formatted and plain text offered, the user's settings of this program's identifier (from
  // its Info.plist), the administrator's forced settings searched there too.
  static BodyViewPreference defaultBodyViews();

  QuickLookPreviewView(MessageRenderer renderer, AnalysisRenderer analysisRenderer,
                       BodyViewPreference bodyViews = defaultBodyViews(), QWidget* parent = nullptr);

  // Shared with whoever else holds the message: a large one is never copied on the main thread.
  void show(std::shared_ptr<const LoadedMessage> loaded);
  void show(LoadedMessage loaded) { show(std::make_shared<const LoadedMessage>(std::move(loaded))); }
  using QWidget::show;
  void showProblem(const UserMessage& problem);
  // Falls back to the message when the shown message has no inspector to show.
  void select(Pane pane);

  MessagePreviewView* message() const { return message_; }
  SegmentedControl* switcher() const { return switcher_; }
  QAbstractButton* warnings() const;
  SegmentedControl* bodySwitch() const { return bodySwitch_; }
  Pane pane() const { return pane_; }
  // None until a detail pane is first opened.
  InspectorTextView* detail() const { return detail_; }
  // The panes rendered since the last message, in rendering order.
  const std::vector<Pane>& renderedPanes() const { return renderedPanes_; }
  const QuickLookPreviewLayout& placement() const { return placement_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class BarView;
  class Separator;
  class WarningsLine;

  void setWarnings(int count);
  void updateStrip();
  void placeChildren();
  PreviewSize switcherSize(double available);
  StyledText content(Pane pane);
  void makeDetail();
  void toggleInspector(InspectorSection section);
  void chooseBodyView(BodyView view);

  MessagePreviewView* message_;
  SegmentedControl* switcher_;
  WarningsLine* warnings_;
  SegmentedControl* bodySwitch_;
  BodyViewPreference bodyViews_;
  Pane pane_ = Pane::message;
  InspectorTextView* detail_ = nullptr;
  std::vector<Pane> renderedPanes_;
  BarView* bar_;
  Separator* separator_;
  std::shared_ptr<const LoadedMessage> loaded_;
  std::map<Pane, StyledText> cache_;
  InspectorSections inspectorExpanded_;
  AnalysisRenderer analysisRenderer_;
  int warningCount_ = 0;
  bool hasBodyViews_ = false;
  std::map<SegmentedControl::Size, PreviewSize> measured_;
  QuickLookPreviewLayout placement_;
};

}  // namespace letterwise
