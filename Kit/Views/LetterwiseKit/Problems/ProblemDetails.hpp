#pragma once

// What the system reported, as the problem panel shows it: selectable plain text that breaks
// inside a long path or name when nothing else lets it fit, and as tall as its lines.

#include <QTextEdit>

namespace letterwise {

class ProblemDetails : public QTextEdit {
 public:
  explicit ProblemDetails(QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return toPlainText(); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace letterwise
