#pragma once

// The one view that shows a single message as styled, scrollable, selectable text: the
// inspector's card, the header block, the body in the chosen body view and the inspector's
// sections; or, in place of a message, a problem panel or one line of grey failure text. It
// parses and renders nothing itself: it keeps the state that decides what is rendered, asks the
// renderers for the text in a fixed order, and hands it to its text view. Opening or closing a
// section or the card keeps the reader's place; a new message or body view starts at the top.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Problems/ProblemView.hpp"
#include "LetterwiseKit/Render/InspectorTextView.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {

class MessagePreviewView : public QWidget {
 public:
  struct ReadingColumn {
    double maxWidth = 0;
    double minMargin = 0;

    friend bool operator==(const ReadingColumn&, const ReadingColumn&) = default;
  };

  // The text's inset without a reading column.
  static constexpr double horizontalInset = 18;
  static constexpr double verticalInset = 16;

  explicit MessagePreviewView(MessageRenderer renderer, QWidget* parent = nullptr);

  // A loaded message with its analysis (card and sections), keeping the card state when none
  // is given. The view shares the message with whoever else holds it: a large one is never
  // copied on the main thread.
  void show(std::shared_ptr<const LoadedMessage> loaded, InspectorSections expanded,
            std::optional<InspectorCard> card = std::nullopt);
  // The message alone, header block and body, whatever analysis it carries.
  void showMessageOnly(std::shared_ptr<const LoadedMessage> loaded);
  void showMessageOnly(ParsedMessage message);
  using QWidget::show;
  void showProblem(const UserMessage& message);
  void showFailure(std::string_view text);

  void setBodyView(BodyView view);
  // Renders again even when the set is the same.
  void setExpanded(InspectorSections expanded);
  // Renders again only for another state; tells onCardChange nothing.
  void setCard(InspectorCard card);
  void toggle(InspectorSection section);
  // Opens or closes a card that can fold, then tells onCardChange.
  void toggleCard();

  // The laid-out text's height with the vertical insets, in whole points.
  int fittingDocumentHeight();

  const std::optional<ReadingColumn>& readingColumn() const { return readingColumn_; }
  void setReadingColumn(std::optional<ReadingColumn> column);
  // The text's left and right inset for the view's width.
  double columnMargin() const;

  InspectorTextView* textView() const { return textView_; }
  ProblemView* problemView() const { return problemView_; }
  const MessageRenderer& renderer() const { return renderer_; }
  BodyView bodyView() const { return bodyView_; }
  const InspectorSections& expanded() const { return expanded_; }
  InspectorCard card() const { return card_; }
  // What is shown, its analysis included even where only the message is shown.
  const std::shared_ptr<const LoadedMessage>& shownMessage() const { return shown_; }
  // True only while a message with a formatted body is shown; the embedding views show their
  // body-view switch by it.
  bool offersBodyViews() const;

  const std::optional<LinkActions>& linkActions() const { return textView_->linkActions; }
  void setLinkActions(std::optional<LinkActions> actions) { textView_->linkActions = std::move(actions); }
  std::function<void(UserMessage::Action)>& onProblemAction() { return problemView_->onAction; }

  std::function<void(InspectorCard)> onCardChange;
  // After every replacement of the text (the mailbox reader marks search matches with it).
  std::function<void(StyledTextDocument&)> didSetText;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  StyledText compose() const;
  void showShown();
  void rerender();
  void replaceText(StyledText text);
  void scrollToTop();
  void applyMargins();
  void placeProblemView();
  void hideProblemView();

  MessageRenderer renderer_;
  InspectorTextView* textView_;
  ProblemView* problemView_;
  std::shared_ptr<const LoadedMessage> shown_;
  bool showsAnalysis_ = false;
  BodyView bodyView_ = BodyView::formatted;
  InspectorSections expanded_;
  InspectorCard card_ = InspectorCard::fixed;
  std::optional<ReadingColumn> readingColumn_;
};

}  // namespace letterwise
