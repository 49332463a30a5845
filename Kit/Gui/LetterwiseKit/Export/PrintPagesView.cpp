#include "LetterwiseKit/Export/PrintPagesView.hpp"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "LetterwiseKit/Export/ExportWords.hpp"
#include "LetterwiseKit/Platform/StyledTextDocument.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

struct PrintPagesView::Part {
  std::unique_ptr<QTextDocument> document;
  std::unique_ptr<StyledTextDocument> adapter;
  int firstPage = 1;
  std::vector<Page> pages;
  std::vector<Line> lastPageLines;  // the lines of the part's last page
};

namespace {

// Paper is white whatever the screen's appearance, so the text takes its light colours.
QPalette lightPalette() {
  QPalette palette(Qt::black, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Base, Qt::white);
  return palette;
}

QFont footerFont() { return qtFont(Font::system(9)); }

// The most lines `pages` pages of `height` points could hold, when no line is shorter than
// `shortestLine`. Every paragraph and every listed item takes a line at least, so what lies
// past that many would be laid out only to be dropped at the page cap.
std::size_t mostLines(int pages, double height, double shortestLine) {
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(height / shortestLine + 1);
}

// Cuts `text` after its first `paragraphs` paragraphs; answers whether anything was cut.
bool keepParagraphs(StyledText& text, std::size_t paragraphs) {
  const std::u16string& units = text.string();
  std::size_t seen = 0;
  for (std::size_t at = units.find(u'\n'); at != std::u16string::npos; at = units.find(u'\n', at + 1))
    if (++seen == paragraphs) {
      const bool cut = at + 1 < units.size();
      text.truncate(at + 1);
      return cut;
    }
  return false;
}

// Qt lets go of a paragraph's shaped text once the paragraph is laid out, and shapes all of it
// again for every line it draws later: a paragraph that runs over many pages was shaped once
// per page. A long one keeps its shaping; a short one costs little to shape again.
void keepLongParagraphsShaped(QTextDocument& document) {
  constexpr int longParagraph = 2048;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    if (block.length() > longParagraph) block.layout()->setCacheEnabled(true);
}

}  // namespace

QRectF PrintPagesView::Geometry::body() const {
  return {margin, margin, paper.width - 2 * margin, paper.height - 2 * margin - footerHeight};
}

QPaintDevice& PrintPagesView::layoutDevice() {
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    // 2835 dots per metre round to 72 per inch.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
  }();
  return device;
}

PrintPagesView::PrintPagesView(MessagePrintDocument document, ExportPaper paper, bool includeAppendix,
                               std::int64_t maxPages)
    : document_(std::move(document)),
      geometry_(paper.size()),
      maxPages_(static_cast<int>(std::clamp<std::int64_t>(maxPages, 1, 1'000'000))),
      includeAppendix_(includeAppendix) {
  relayout();
}

PrintPagesView::~PrintPagesView() = default;

void PrintPagesView::setIncludeAppendix(bool include) {
  if (include == includeAppendix_) return;
  includeAppendix_ = include;
  relayout();
}

QRectF PrintPagesView::rectForPage(int page) const {
  const PaperSize paper = geometry_.paper;
  return {0, (page - 1) * paper.height, paper.width, paper.height};
}

QSizeF PrintPagesView::frameSize() const { return {geometry_.paper.width, geometry_.paper.height * pageCount_}; }

void PrintPagesView::relayout() {
  const QRectF body = geometry_.body();
  // Each text is made once the pages before it are laid out, for the pages left to it.
  std::vector<std::function<std::optional<StyledText>(std::size_t mostLines)>> texts;
  texts.push_back([&](std::size_t) { return document_.mainText(body.width(), body.height() - 20); });
  if (includeAppendix_) texts.push_back([&](std::size_t most) { return document_.appendixText(most); });

  // The smallest type of the documents is three points under the body's (rules, captions);
  // a line of it is a little taller than its point size, and no line is shorter.
  const double smallest = std::max(1.0, document_.options.bodyFontSize - 3);
  const double shortestLine = 0.9 * QFontMetricsF(qtFont(Font::system(smallest)), &layoutDevice()).height();

  parts_.clear();
  capped_ = false;
  int next = 1;
  for (const auto& make : texts) {
    const int allowed = maxPages_ - next + 1;
    if (allowed <= 0) {
      capped_ = true;
      break;
    }
    const std::size_t most = mostLines(allowed, body.height(), shortestLine);
    std::optional<StyledText> made = make(most);
    if (!made) continue;
    StyledText& text = *made;
    auto part = std::make_unique<Part>();
    part->firstPage = next;
    part->document = std::make_unique<QTextDocument>();
    part->document->setUseDesignMetrics(true);
    part->document->documentLayout()->setPaintDevice(&layoutDevice());
    // No page size while the text goes in: Qt lays nothing out then, instead of laying the
    // document out again behind every insertion.
    part->document->setPageSize(QSizeF(0, 0));
    part->adapter = std::make_unique<StyledTextDocument>(*part->document);
    const bool textCut = keepParagraphs(text, most);
    const std::size_t length = text.length();
    part->adapter->setText(std::move(text));
    keepLongParagraphsShaped(*part->document);
    // Paginated from here on: a line that would cross a page's foot moves to the next page.
    part->document->setPageSize(body.size());

    // Lines in document order, each on the page where the layout put it. Asking for each
    // block's place lays the document out only as far as the cap reaches.
    const double pageHeight = body.height();
    QAbstractTextDocumentLayout* layout = part->document->documentLayout();
    std::optional<std::size_t> cut;
    int lastPage = -1;
    for (QTextBlock block = part->document->begin(); block.isValid() && !cut; block = block.next()) {
      const auto index = part->adapter->textIndex(block.position());
      if (!index) continue;  // a paragraph only the document has, around a box
      const QRectF bounds = layout->blockBoundingRect(block);
      const QTextLayout* lines = block.layout();
      for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        const double top = bounds.top() + line.y();
        const int page = static_cast<int>(std::floor((top + 0.01) / pageHeight));
        const std::size_t start = *index + static_cast<std::size_t>(line.textStart());
        if (page >= allowed) {
          cut = start;
          break;
        }
        if (page != lastPage) {
          if (!part->pages.empty()) part->pages.back().to = start;
          while (static_cast<int>(part->pages.size()) < page + 1) part->pages.push_back({start, start, pageHeight});
          part->lastPageLines.clear();
          lastPage = page;
        }
        part->lastPageLines.push_back({start, top - page * pageHeight, top - page * pageHeight + line.height()});
      }
    }
    if (part->pages.empty()) part->pages.push_back({0, 0, pageHeight});
    part->pages.back().to = cut.value_or(length);
    next = part->firstPage + static_cast<int>(part->pages.size());
    parts_.push_back(std::move(part));
    if (cut || textCut) {
      capped_ = true;
      break;
    }
  }
  pageCount_ = std::max(1, next - 1);
  if (capped_) keepClearOfCappedNote();
}

// The capped note is drawn over the foot of the last page's column: the lines that reach
// into it are left off that page, from the drawing and from its text alike, since the PDF
// stops before them.
void PrintPagesView::keepClearOfCappedNote() {
  if (parts_.empty()) return;
  Part& part = *parts_.back();
  Page& page = part.pages.back();
  const double band = geometry_.body().height() - cappedNoteBand;
  for (const Line& line : part.lastPageLines) {
    if (line.bottom > band) {
      page.to = std::max(page.from, line.start);
      page.drawnHeight = std::max(0.0, line.top);
      return;
    }
  }
}

std::pair<const PrintPagesView::Part*, std::size_t> PrintPagesView::textOn(int page) const {
  for (const auto& part : parts_) {
    const int index = page - part->firstPage;
    if (index >= 0 && index < static_cast<int>(part->pages.size()))
      return {part.get(), static_cast<std::size_t>(index)};
  }
  return {nullptr, 0};
}

std::string PrintPagesView::string(int onPage) const {
  const auto [part, index] = textOn(onPage);
  if (!part) return {};
  const Page& page = part->pages[index];
  const std::u16string& text = part->adapter->text().string();
  return utf16ToUtf8(std::u16string_view(text).substr(page.from, page.to - page.from));
}

void PrintPagesView::draw(QPainter& painter, const QRectF& dirty) const {
  for (int page = 1; page <= pageCount_; ++page) {
    const QRectF meets = rectForPage(page).intersected(dirty);
    if (!meets.isNull() && meets.width() > 0.5 && meets.height() > 0.5) drawPage(painter, page);
  }
}

void PrintPagesView::drawPage(QPainter& painter, int page) const {
  const QRectF paper = rectForPage(page);
  const QRectF body = geometry_.body();
  painter.save();
  painter.setClipRect(paper, Qt::IntersectClip);
  painter.fillRect(paper, Qt::white);
  if (const auto [part, index] = textOn(page); part) {
    const Page& laid = part->pages[index];
    painter.save();
    painter.translate(paper.left() + body.left(), paper.top() + body.top());
    // The column clips what reaches past it: the rule's long line ends at the column's edge.
    painter.setClipRect(QRectF(0, 0, body.width(), laid.drawnHeight), Qt::IntersectClip);
    const double offset = static_cast<double>(index) * body.height();
    painter.translate(0, -offset);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = lightPalette();
    // Qt draws every line that touches the clip; a hair inside it keeps the first line of
    // the next page out of this one's PDF text.
    context.clip = QRectF(0, offset + 0.01, body.width(), std::max(0.0, laid.drawnHeight - 0.02));
    part->document->documentLayout()->draw(&painter, context);
    painter.restore();
  }
  drawFooter(painter, page, paper);
  painter.restore();
}

void PrintPagesView::drawFooter(QPainter& painter, int page, const QRectF& paper) const {
  const QRectF body = geometry_.body();
  const double left = paper.left() + body.left();
  const double base = paper.top() + body.bottom();
  painter.fillRect(QRectF(left, base + 2, body.width(), 0.5), qtColor(ColorToken::separator, nullptr));

  const QFont font = footerFont();
  painter.setFont(font);
  painter.setPen(qtColor(ColorToken::secondaryLabel, nullptr));
  const QFontMetricsF metrics(font, &layoutDevice());
  if (page == pageCount_ && capped_) {
    const QString note = QString::fromStdString(ExportWords::pagesCapped(maxPages_));
    painter.drawText(QRectF(left, base - cappedNoteBand, body.width(), 12), Qt::AlignLeft | Qt::AlignTop, note);
  }
  const MessagePrintDocument::Footer footer = document_.footer(page, pageCount_);
  const QString leftText = QString::fromStdString(footer.left);
  const QString rightText = QString::fromStdString(footer.right);
  const double height = metrics.height();
  painter.drawText(QRectF(left, base + 6, body.width(), height), Qt::AlignLeft | Qt::AlignTop, leftText);
  const double width = metrics.horizontalAdvance(rightText);
  painter.drawText(QRectF(left + body.width() - width, base + 6, width + 1, height), Qt::AlignLeft | Qt::AlignTop,
                   rightText);
}

}  // namespace letterwise
