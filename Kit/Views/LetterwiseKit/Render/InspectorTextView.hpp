#pragma once

// The read-only text view of every rendered message and inspector pane. Four attributes of the
// rendered text make it interactive: a click on a section heading or on the card title becomes a
// callback to the owner, and a click on a link becomes a vetted LinkClick handed to the owner's
// LinkActions, which decide what opening or copying means. The view itself never opens
// anything. Qt sets no cursor from text attributes, so the view tracks the mouse and shows the
// pointing hand over runs the renderers mark with it.

#include <QTextEdit>
#include <functional>
#include <memory>
#include <optional>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Links/LinkActions.hpp"
#include "LetterwiseKit/Platform/StyledTextDocument.hpp"

class QMenu;

namespace letterwise {

class InspectorTextView : public QTextEdit {
 public:
  explicit InspectorTextView(QWidget* parent = nullptr);

  // Replaces the text, coloured for the view's palette.
  void setStyledText(StyledText text);
  const StyledText& styledText() const { return adapter_.text(); }
  StyledTextDocument& adapter() { return adapter_; }

  // Points are in the viewport's coordinates, as mouse events give them.
  std::optional<InspectorSection> section(QPoint at) const;
  bool isOnCardToggle(QPoint at) const;
  std::optional<LinkClick> link(QPoint at) const;
  // The record's code unit under the point: only on a line's glyphs, widened by 4 to the left
  // and right, so a click beside or after a short line, or below the text, hits nothing.
  std::optional<std::size_t> characterIndex(QPoint at) const;

  std::function<void(InspectorSection)> onToggle;
  std::function<void()> onToggleCard;
  // While it is empty no link reacts to a click or gets a menu.
  std::optional<LinkActions> linkActions;
  // The link under the last press, until the release.
  const std::optional<LinkClick>& pressedLink() const { return pressedLink_; }

  // The link menu for a link under the point, else the ordinary text menu.
  std::unique_ptr<QMenu> menuAt(QPoint at);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // A press on a heading, the card title or a link is the view's own; the base class never
  // hears of it, so it starts no selection or drag.
  bool pressed(QPoint at);

  StyledTextDocument adapter_;
  std::optional<LinkClick> pressedLink_;
};

}  // namespace letterwise
