#pragma once

// What an empty mailbox window shows in place of its panes: a rounded panel, dashed while idle
// and solid in the accent colour while files are dragged over the window, with a tray glyph,
// the invitation, what can be opened, the two open buttons and a pointer to the preview
// program. It takes no drags itself: the window's container does and sets `isTargeted`. Its
// buttons call the owner's callbacks (there is no responder chain to send them up). When what
// was opened gave nothing to list (a path that is not there, a folder without emails), the
// window's notices say why, in a band under the kinds.

#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QPushButton;
class QSpacerItem;

namespace letterwise {

class DropZoneView : public QWidget {
 public:
  static constexpr std::string_view titleText = "Drop an email, folder or mailbox here.";
  static constexpr std::string_view accessibilityLabel = "Drop an email, folder or mailbox here";
  static constexpr std::string_view kindsText =
      "Outlook (.msg, .oft), email (.eml, .emlx), .mht, winmail.dat, and mailboxes (.mbox or an Apple Mail folder).";
  static constexpr std::string_view whereText = "Files on this Mac only.";
  static constexpr std::string_view footerText = "Or select a file in Finder and press Space.";
  static constexpr std::string_view openTitle = "Open…";
  static constexpr std::string_view folderTitle = "Open Folder…";
  static constexpr std::string_view openToolTip = "Choose messages or mailboxes to open (⌘O)";
  static constexpr std::string_view folderToolTip = "Choose a folder of messages to open (⇧⌘O)";
  // The idle outline: 6 points drawn, 4 left out.
  static constexpr std::array<double, 2> dash{6, 4};
  static constexpr double lineWidth = 1.5;
  static constexpr double cornerRadius = 12;

  explicit DropZoneView(QWidget* parent = nullptr);

  // The texts as shown here, in their Linux wording.
  static std::string subtitleText();
  // Qt counts dash lengths in pen widths.
  static std::array<double, 2> dashInPenWidths();
  // The width the subtitle wraps at in a view this wide: never narrower than 120.
  static int subtitleWrapWidth(int viewWidth);

  // The notices, one a line, with their longer explanations as the band's tool tip; the band
  // is hidden while there are none.
  void setNotices(const std::vector<std::string>& notices, const std::vector<std::string>& details);

  bool isTargeted() const { return isTargeted_; }
  // Repaints only when the value changes; answers whether it did.
  bool setTargeted(bool targeted);

  QLabel* glyph() const { return glyph_; }
  QLabel* title() const { return title_; }
  QLabel* subtitle() const { return subtitle_; }
  QLabel* notice() const { return notice_; }
  bool showsNotices() const;
  QPushButton* openButton() const { return openButton_; }
  QPushButton* folderButton() const { return folderButton_; }
  QLabel* footer() const { return footer_; }
  // What assistive technology reads inside the group, in order; the glyph is skipped.
  std::vector<QWidget*> accessibilityOrder() const;

  std::function<void()> onOpenDocument;
  std::function<void()> onOpenFolder;
  // What the panel holds needs another height: the window may have to grow.
  std::function<void()> onMinimumHeightChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* glyph_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* notice_;
  QSpacerItem* afterNotice_;
  QPushButton* openButton_;
  QPushButton* folderButton_;
  QLabel* footer_;
  void keepContentsWhole();

  bool isTargeted_ = false;
};

}  // namespace letterwise
