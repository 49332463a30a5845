#pragma once

// A printable message laid out on fixed pages of one paper: the main text from page 1, the
// inspector appendix (when included) from the page after it, a 54-point margin and a footer
// on every page, and a page cap with a note on the last page. Layout and painting share one
// 72-dpi device, so one unit is one point everywhere and the pages break where the PDF does.
// Pages stack vertically: page n covers (0, (n − 1) × paper height) with the paper's size.

#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LetterwiseKit/Export/ExportPaper.hpp"
#include "LetterwiseKit/Export/MessagePrintDocument.hpp"

class QPainter;
class QPaintDevice;

namespace letterwise {

class PrintPagesView {
 public:
  struct Geometry {
    explicit Geometry(PaperSize paper) : paper(paper) {}

    PaperSize paper;
    double margin = 54;
    double footerHeight = 22;

    // The text column within one page.
    QRectF body() const;

    friend bool operator==(const Geometry&, const Geometry&) = default;
  };

  struct PageRange {
    int location = 1;
    int length = 1;

    friend bool operator==(const PageRange&, const PageRange&) = default;
  };

  // The capped note covers this much of the column's foot on the last page.
  static constexpr double cappedNoteBand = 8;

  // `maxPages` below 1 counts as 1. Lays the pages out at once.
  PrintPagesView(MessagePrintDocument document, ExportPaper paper, bool includeAppendix, std::int64_t maxPages);
  ~PrintPagesView();
  PrintPagesView(const PrintPagesView&) = delete;
  PrintPagesView& operator=(const PrintPagesView&) = delete;

  const MessagePrintDocument& document() const { return document_; }
  const Geometry& geometry() const { return geometry_; }
  int maxPages() const { return maxPages_; }
  int pageCount() const { return pageCount_; }
  // The cap stopped the layout before all the text was placed.
  bool capped() const { return capped_; }

  bool includeAppendix() const { return includeAppendix_; }
  // Lays the pages out again when the value changes.
  void setIncludeAppendix(bool include);

  // Pages 1 through pageCount.
  PageRange pageRange() const { return {1, pageCount_}; }
  QRectF rectForPage(int page) const;
  // Paper width × (paper height × pageCount).
  QSizeF frameSize() const;

  // Draws, in the view's coordinates, every page that meets the dirty rectangle.
  void draw(QPainter& painter, const QRectF& dirty) const;
  // Draws one page at its rectangle, whatever was asked before: white paper, the text in its
  // light colours, the footer.
  void drawPage(QPainter& painter, int page) const;
  // The characters laid out on the page; "" when none is.
  std::string string(int onPage) const;

  // A new device of the kind text is laid out on: 72 dots per inch. Each document of the view
  // has one of its own, so no two threads share one.
  static std::unique_ptr<QPaintDevice> makeLayoutDevice();
  // The device the text on the page was laid out on; none past the text.
  const QPaintDevice* layoutDeviceOf(int page) const;
  // The width of the main text's column on `paper` and the tallest picture it takes: what a
  // document's body made ahead is made for.
  static QSizeF mainTextColumn(PaperSize paper);

 private:
  struct Part;
  struct Line {
    std::size_t start;  // the code unit of the text where the line begins
    double top;         // within its page's column
    double bottom;
  };
  struct Page {
    std::size_t from = 0;  // code units of the part's text
    std::size_t to = 0;
    double drawnHeight = 0;  // of the column; less than its height on a capped last page
  };

  struct Filled;

  void relayout();
  Filled fill(StyledText text, std::size_t most, int allowed) const;
  // Lays `filled` out from `firstPage` on, on `allowed` pages at most; answers the page after
  // its last, and sets `ended` when nothing may follow it.
  int layOut(Filled filled, int firstPage, int allowed, bool& ended);
  void keepClearOfCappedNote();
  // The part holding the page and the page's index within it; none past the text.
  std::pair<const Part*, std::size_t> textOn(int page) const;
  void drawFooter(QPainter& painter, int page, const QRectF& paper) const;

  MessagePrintDocument document_;
  std::unique_ptr<QPaintDevice> device_;  // for the view's own measures, on its thread
  Geometry geometry_;
  int maxPages_;
  std::vector<std::unique_ptr<Part>> parts_;
  int pageCount_ = 1;
  bool capped_ = false;
  bool includeAppendix_;
};

}  // namespace letterwise
