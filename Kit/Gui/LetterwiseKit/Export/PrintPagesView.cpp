#include "LetterwiseKit/Export/PrintPagesView.hpp"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <optional>

#include "LetterwiseKit/Export/ExportWords.hpp"
#include "LetterwiseKit/Platform/StyledTextDocument.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

struct PrintPagesView::Part {
  std::unique_ptr<QPaintDevice> device;  // the document's own; outlives it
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

// The height of a line of each font a text uses, each measured once on the layout device.
class LineHeights {
 public:
  explicit LineHeights(const QPaintDevice& device) : device_(device) {}

  double of(const Font& font) {
    for (const auto& [known, height] : known_)
      if (known == font) return height;
    const double height = QFontMetricsF(qtFont(font), &device_).height();
    known_.emplace_back(font, height);
    return height;
  }

 private:
  const QPaintDevice& device_;
  std::vector<std::pair<Font, double>> known_;
};

bool inTheSameBoxes(const ParagraphStyle* a, const ParagraphStyle* b) {
  static const std::vector<TextBlock> none;
  return (a ? a->textBlocks : none) == (b ? b->textBlocks : none);
}

// Hands `take` what each paragraph of `text` takes at least, in order, until it answers
// false: its space before (kept except at the head of a page), which takes in the space after
// the paragraph before it in the same run of paragraphs, and a line a little shorter
// than its smallest font, or none when it holds a picture (an object is as tall as Qt is
// told). Qt sets an empty paragraph's line in the type of the last character written before
// it in the same run of paragraphs, which is what it takes at least; none at the head of the
// text or of a box, where the paragraph Qt keeps may be set in another type.
template <typename Take>
void eachLeastHeight(const StyledText& text, const QPaintDevice& device, Take take) {
  const std::u16string& units = text.string();
  const auto runs = text.runs();
  LineHeights lineHeights(device);
  double emptyLine = 0;
  const ParagraphStyle* previous = nullptr;
  std::size_t run = 0;
  for (std::size_t start = 0; start < units.size();) {
    const std::size_t newline = units.find(u'\n', start);
    const std::size_t end = newline == std::u16string::npos ? units.size() : newline;
    const auto* style = text.get<ParagraphStyle>(TextKey::paragraphStyle, start);
    double spacing = style ? std::max(0.0, style->spacingBefore) : 0;
    if (!inTheSameBoxes(style, previous))
      emptyLine = 0;
    else if (previous)
      spacing += std::max(0.0, previous->spacingAfter);
    previous = style;
    double line = end > start ? std::numeric_limits<double>::max() : emptyLine;
    while (run < runs.size() && runs[run].range.end() <= start) ++run;
    for (std::size_t r = run; r < runs.size() && runs[r].range.location < end; ++r) {
      const Attributes& attributes = *runs[r].attributes;
      const Font* font = attributes.get<Font>(TextKey::font);
      const double height = attributes.get<Picture>(TextKey::picture) ? 0 : lineHeights.of(font ? *font : Font{});
      line = std::min(line, height);
      if (end > start && runs[r].range.end() >= end) emptyLine = height;
    }
    if (!take(spacing, 0.9 * line)) return;
    start = newline == std::u16string::npos ? units.size() : newline + 1;
  }
}

// The most paragraphs of `text` that could begin within `pages` pages of `height` points.
// Paragraphs past that many would be laid out only to be dropped at the page cap; counting
// their fonts spares building most of them.
std::size_t paragraphsWithin(const StyledText& text, const QPaintDevice& device, int pages, double height) {
  double taken = 0;
  double largestSpacing = 0;
  std::size_t paragraphs = 0;
  eachLeastHeight(text, device, [&](double spacing, double line) {
    largestSpacing = std::max(largestSpacing, spacing);
    taken += spacing + line;
    if (taken > pages * (height + largestSpacing)) return false;
    ++paragraphs;
    return true;
  });
  return paragraphs;
}

// The fewest pages of `height` points that all of `text` could take, by the same measure.
int leastPages(const StyledText& text, const QPaintDevice& device, double height) {
  double taken = 0;
  double largestSpacing = 0;
  eachLeastHeight(text, device, [&](double spacing, double line) {
    largestSpacing = std::max(largestSpacing, spacing);
    taken += spacing + line;
    return true;
  });
  return static_cast<int>(std::min(1e9, std::floor(taken / (height + largestSpacing))));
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

// Qt lets go of a paragraph's shaped text once the paragraph is laid out, and shapes it all
// again when it draws the paragraph: a paragraph that runs over many pages was shaped once per
// page, and a page of short paragraphs twice over. Every paragraph keeps its shaping; the
// document holds no more than the pages kept can show.
void keepParagraphsShaped(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    block.layout()->setCacheEnabled(true);
}

}  // namespace

QRectF PrintPagesView::Geometry::body() const {
  return {margin, margin, paper.width - 2 * margin, paper.height - 2 * margin - footerHeight};
}

std::unique_ptr<QPaintDevice> PrintPagesView::makeLayoutDevice() {
  auto image = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32);
  // 2835 dots per metre round to 72 per inch.
  image->setDotsPerMeterX(2835);
  image->setDotsPerMeterY(2835);
  return image;
}

QSizeF PrintPagesView::mainTextColumn(PaperSize paper) {
  const QRectF body = Geometry(paper).body();
  return {body.width(), body.height() - 20};
}

PrintPagesView::PrintPagesView(MessagePrintDocument document, ExportPaper paper, bool includeAppendix,
                               std::int64_t maxPages)
    : document_(std::move(document)),
      device_(makeLayoutDevice()),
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

// A text in a Qt document of its own, which lays nothing out until it is given a page size.
struct PrintPagesView::Filled {
  std::unique_ptr<QPaintDevice> device;
  std::unique_ptr<QTextDocument> document;
  std::unique_ptr<StyledTextDocument> adapter;
  std::size_t length = 0;  // of the text kept
  bool textCut = false;    // paragraphs past what `allowed` pages could hold were left out
};

PrintPagesView::Filled PrintPagesView::fill(StyledText text, std::size_t most, int allowed) const {
  Filled filled;
  // A device of the document's own: the appendix is filled on another thread while the main
  // text is laid out, and Qt's paint devices are not made to be shared between threads.
  filled.device = makeLayoutDevice();
  filled.document = std::make_unique<QTextDocument>();
  filled.document->setUseDesignMetrics(true);
  filled.document->documentLayout()->setPaintDevice(filled.device.get());
  // No page size while the text goes in: Qt lays nothing out then, instead of laying the
  // document out again behind every insertion.
  filled.document->setPageSize(QSizeF(0, 0));
  filled.adapter = std::make_unique<StyledTextDocument>(*filled.document);
  filled.textCut =
      keepParagraphs(text, std::min(most, paragraphsWithin(text, *filled.device, allowed, geometry_.body().height())));
  filled.length = text.length();
  filled.adapter->setText(std::move(text));
  keepParagraphsShaped(*filled.document);
  return filled;
}

void PrintPagesView::relayout() {
  const QRectF body = geometry_.body();
  // The smallest type of the documents is three points under the body's (rules, captions);
  // a line of it is a little taller than its point size, and no line is shorter.
  const double smallest = std::max(1.0, document_.options.bodyFontSize - 3);
  const double shortestLine = 0.9 * QFontMetricsF(qtFont(Font::system(smallest)), device_.get()).height();
  const auto most = [&](int allowed) { return mostLines(allowed, body.height(), shortestLine); };

  const QSizeF column = mainTextColumn(geometry_.paper);
  StyledText mainText = document_.mainText(column.width(), column.height());
  // The appendix goes into its document on a thread of its own while the main text is laid
  // out, made for the most pages the main text could leave it: what it holds past the pages
  // actually left is cut at the cap, as it would have been cut before.
  std::future<std::optional<Filled>> appendix;
  const int mostForAppendix = maxPages_ - std::clamp(leastPages(mainText, *device_, body.height()), 1, maxPages_);
  if (includeAppendix_ && mostForAppendix > 0) {
    appendix = std::async(std::launch::async, [this, most, mostForAppendix, thread = QThread::currentThread()] {
      std::optional<StyledText> text = document_.appendixText(most(mostForAppendix));
      if (!text) return std::optional<Filled>();
      Filled filled = fill(std::move(*text), most(mostForAppendix), mostForAppendix);
      filled.document->moveToThread(thread);
      return std::optional<Filled>(std::move(filled));
    });
  }

  parts_.clear();
  capped_ = false;
  bool ended = false;
  int next = layOut(fill(std::move(mainText), most(maxPages_), maxPages_), 1, maxPages_, ended);
  if (includeAppendix_ && !ended) {
    const int allowed = maxPages_ - next + 1;
    if (allowed <= 0) {
      ended = true;
    } else {
      const bool made = appendix.valid();
      std::optional<Filled> filled = made ? appendix.get() : std::nullopt;
      // Made for more pages, it reads the same as far as these pages reach, unless a list it
      // joins into one paragraph runs past what they could hold.
      if (!made || allowed > mostForAppendix ||
          (most(allowed) < most(mostForAppendix) && !document_.appendixReadsTheSame(most(allowed)))) {
        std::optional<StyledText> text = document_.appendixText(most(allowed));
        filled = text ? std::optional(fill(std::move(*text), most(allowed), allowed)) : std::nullopt;
      }
      if (filled) next = layOut(std::move(*filled), next, allowed, ended);
    }
  }
  capped_ = ended;
  pageCount_ = std::max(1, next - 1);
  if (capped_) keepClearOfCappedNote();
}

int PrintPagesView::layOut(Filled filled, int firstPage, int allowed, bool& ended) {
  auto part = std::make_unique<Part>();
  part->firstPage = firstPage;
  part->device = std::move(filled.device);
  part->document = std::move(filled.document);
  part->adapter = std::move(filled.adapter);
  // Paginated from here on: a line that would cross a page's foot moves to the next page.
  const double pageHeight = geometry_.body().height();
  part->document->setPageSize(geometry_.body().size());

  // Lines in document order, each on the page where the layout put it. Asking for each
  // block's place lays the document out only as far as the cap reaches.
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
  part->pages.back().to = cut.value_or(filled.length);
  const int next = part->firstPage + static_cast<int>(part->pages.size());
  parts_.push_back(std::move(part));
  ended = cut || filled.textCut;
  return next;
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

const QPaintDevice* PrintPagesView::layoutDeviceOf(int page) const {
  const Part* part = textOn(page).first;
  return part ? part->document->documentLayout()->paintDevice() : nullptr;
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
  const QFontMetricsF metrics(font, device_.get());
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
