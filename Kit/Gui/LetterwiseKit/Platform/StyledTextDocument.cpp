#include "LetterwiseKit/Platform/StyledTextDocument.hpp"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise {

namespace {

QString qtString(const char16_t* data, std::size_t length) {
  QString text(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(length));
  // Qt splits paragraphs at these and takes the frame marks as frame bounds; inside a record
  // paragraph they are a line break and two noncharacters, each one position as before.
  for (QChar& c : text) {
    const char16_t unit = c.unicode();
    if (unit == u'\r' || unit == u'\u2029')
      c = QChar::LineSeparator;
    else if (unit == u'\uFDD0' || unit == u'\uFDD1')
      c = QChar::ReplacementCharacter;
  }
  return text;
}

// Qt lays out a line with no break opportunity by measuring the rest of the unbroken run, then
// again breaking anywhere, so such a run costs its length squared over the line's length; and
// it shapes a grapheme in pieces of 4,096 units, each piece costing its length squared. A
// hostile body can hold a 400,000-unit run of either kind, which took seconds to lay out. Such
// runs are cut into separate Qt blocks: a cut shows as a line break, and its block separator
// is a document position the record does not have (the position map skips it). Ordinary text
// has no run near these lengths.
constexpr qsizetype maxUnbrokenRun = 2000;
constexpr qsizetype maxGrapheme = 64;

std::vector<qsizetype> boundaries(const QString& text, QTextBoundaryFinder::BoundaryType type) {
  std::vector<qsizetype> found;
  QTextBoundaryFinder finder(type, text);
  for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary()) found.push_back(at);
  if (found.back() != text.size()) found.push_back(text.size());
  return found;
}

// `at`, or the unit before it when `at` would part a surrogate pair.
qsizetype keepingPairs(const QString& text, qsizetype at) {
  return at > 0 && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate() ? at - 1 : at;
}

// Where a paragraph (in Qt's form) is cut into blocks, ascending, none at either end.
std::vector<qsizetype> cutsOf(const QString& text) {
  std::vector<qsizetype> cuts;
  // Cheap looks first. Only non-ASCII units extend a grapheme, and in most text a space
  // comes well within the longest run allowed.
  qsizetype nonAscii = 0;
  qsizetype withoutSpace = 0;
  bool longGraphemes = false;
  bool longRuns = false;
  for (const QChar c : text) {
    nonAscii = c.unicode() < 0x80 ? 0 : nonAscii + 1;
    withoutSpace = c.unicode() == u' ' ? 0 : withoutSpace + 1;
    longGraphemes = longGraphemes || nonAscii >= maxGrapheme;
    longRuns = longRuns || withoutSpace > maxUnbrokenRun;
  }
  if (!longGraphemes && !longRuns) return cuts;
  const std::vector<qsizetype> graphemes = boundaries(text, QTextBoundaryFinder::Grapheme);
  for (std::size_t g = 1; g < graphemes.size(); ++g) {
    for (qsizetype at = graphemes[g - 1] + maxGrapheme; at < graphemes[g]; at += maxGrapheme)
      cuts.push_back(keepingPairs(text, at));
  }
  if (longRuns) {
    const std::vector<qsizetype> breaks = boundaries(text, QTextBoundaryFinder::Line);
    for (std::size_t b = 1; b < breaks.size(); ++b) {
      qsizetype from = breaks[b - 1];
      while (breaks[b] - from > maxUnbrokenRun) {
        // The last grapheme boundary within reach, unless that leaves a short piece.
        auto last = std::upper_bound(graphemes.begin(), graphemes.end(), from + maxUnbrokenRun);
        qsizetype at = *std::prev(last);
        if (at <= from + maxUnbrokenRun / 2) at = keepingPairs(text, from + maxUnbrokenRun);
        cuts.push_back(at);
        from = at;
      }
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::erase_if(cuts, [&](qsizetype at) { return at <= 0 || at >= text.size(); });
  return cuts;
}

void setColor(QTextFormat& format, const Color& color, int tokenProperty, int alphaProperty) {
  format.setProperty(tokenProperty, static_cast<int>(color.token));
  format.setProperty(alphaProperty, color.alpha);
}

std::optional<Color> colorOf(const QTextFormat& format, int tokenProperty, int alphaProperty) {
  if (!format.hasProperty(tokenProperty)) return std::nullopt;
  return Color{static_cast<ColorToken>(format.intProperty(tokenProperty)), format.doubleProperty(alphaProperty)};
}

void applyCharacterAttributes(QTextCharFormat& format, const Attributes& attributes, const QPalette* palette) {
  format.setFont(qtFont(attributes.get<Font>(TextKey::font) ? *attributes.get<Font>(TextKey::font) : Font{}),
                 QTextCharFormat::FontPropertiesAll);
  // Text without a colour of its own is label text, so it follows the appearance too.
  const Color foreground =
      attributes.get<Color>(TextKey::foregroundColor) ? *attributes.get<Color>(TextKey::foregroundColor) : Color{};
  format.setForeground(qtColor(foreground, palette));
  setColor(format, foreground, StyledTextDocument::foregroundTokenProperty,
           StyledTextDocument::foregroundAlphaProperty);
  if (const auto* background = attributes.get<Color>(TextKey::backgroundColor)) {
    format.setBackground(qtColor(*background, palette));
    setColor(format, *background, StyledTextDocument::backgroundTokenProperty,
             StyledTextDocument::backgroundAlphaProperty);
  }
  if (attributes.get<LineStyle>(TextKey::underline)) format.setFontUnderline(true);
  if (attributes.get<LineStyle>(TextKey::strikethrough)) format.setFontStrikeOut(true);
  if (const auto* tip = attributes.get<std::string>(TextKey::toolTip)) format.setToolTip(QString::fromStdString(*tip));
  if (const auto* cursor = attributes.get<Cursor>(TextKey::cursor))
    format.setProperty(StyledTextDocument::cursorProperty, static_cast<int>(*cursor));
  for (const auto& [key, value] : attributes.items()) {
    if (!key.starts_with(TextKey::customPrefix)) continue;
    const int property = StyledTextDocument::customProperty(key);
    if (const auto* flag = std::get_if<bool>(&value))
      format.setProperty(property, *flag);
    else if (const auto* text = std::get_if<std::string>(&value))
      format.setProperty(property, QString::fromStdString(*text));
  }
}

// Pictures are drawn by a handler of our own. Qt lets an inline object that does not fit on a
// line still raise that line to the object's height (half above the text, half below), so a
// picture that wraps after a line of text would leave blank bands around that line. The
// picture is therefore laid out with no height and drawn upward from its baseline, and a strut
// after it, as high as the picture and of no width, gives its line the height: the
// strut is only weighed on the line that the picture went to. So that the strut can never be
// parted from its picture, a picture wider than its line is laid out as exactly as wide as
// the line (it still draws in full, past the edge, as Qt draws an overlong picture).
class PictureObjects final : public QObject, public QTextObjectInterface {
 public:
  static constexpr int picture = QTextFormat::UserObject + 1;
  static constexpr int strut = QTextFormat::UserObject + 2;

  using QObject::QObject;

  // Qt finds the interface through the meta-object cast that moc would write.
  void* qt_metacast(const char* name) override {
    if (name && std::strcmp(name, qobject_interface_iid<QTextObjectInterface*>()) == 0)
      return static_cast<QTextObjectInterface*>(this);
    return QObject::qt_metacast(name);
  }

  QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override {
    const double height = format.doubleProperty(QTextFormat::ImageHeight);
    if (format.objectType() == strut) return {0, height};
    return {std::min(format.doubleProperty(QTextFormat::ImageWidth), lineWidth(document, position)), 0};
  }

  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                  const QTextFormat& format) override {
    if (format.objectType() != picture) return;
    const QImage image =
        document->resource(QTextDocument::ImageResource, QUrl(format.stringProperty(QTextFormat::ImageName)))
            .value<QImage>();
    const double width = format.doubleProperty(QTextFormat::ImageWidth);
    const double height = format.doubleProperty(QTextFormat::ImageHeight);
    if (!image.isNull()) painter->drawImage(QRectF(rect.left(), rect.bottom() - height, width, height), image);
  }

 private:
  // The width of the lines that the picture's paragraph wraps onto, as the layout now stands:
  // Qt measures an object on the line that first reaches it. A paragraph's first line is
  // wider than the rest by a negative first-line indent.
  static double lineWidth(QTextDocument* document, int position) {
    const QTextBlock block = document->findBlock(position);
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) return std::numeric_limits<double>::max();
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    double width = line.width();
    if (line.lineNumber() == 0) width += std::min(0.0, block.blockFormat().textIndent());
    return std::max(0.0, width - 1);
  }
};

}  // namespace

int StyledTextDocument::customProperty(std::string_view key) {
  static std::mutex mutex;
  static std::map<std::string, int, std::less<>> properties;
  std::lock_guard lock(mutex);
  if (auto it = properties.find(key); it != properties.end()) return it->second;
  const int property = QTextFormat::UserProperty + 100 + static_cast<int>(properties.size());
  properties.emplace(std::string(key), property);
  return property;
}

// Builds the document paragraph by paragraph with one cursor, keeping the frames now open and,
// for the paragraph last written, what it still owes: its spacing after and the padding below
// it, known only when the next paragraph or frame bound comes.
class StyledTextDocument::Builder {
 public:
  Builder(StyledTextDocument& owner, const QPalette* palette)
      : owner_(owner), palette_(palette), cursor_(owner.document_), scale_(owner.deviceScale()) {}

  // Called inside the edit block that cleared the document.
  void build() {
    const std::u16string& text = owner_.text_.string();
    const auto runs = owner_.text_.runs();
    std::size_t run = 0;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t newline = text.find(u'\n', start);
      const std::size_t contentEnd = newline == std::u16string::npos ? text.size() : newline;
      const std::size_t end = newline == std::u16string::npos ? text.size() : newline + 1;
      const auto* style = owner_.text_.get<ParagraphStyle>(TextKey::paragraphStyle, start);
      const ParagraphStyle paragraph = style ? *style : ParagraphStyle{};

      enterFrames(paragraph.textBlocks);
      startBlock(paragraph);
      // Clipped paragraphs are laid out without breaking lines, so only others are cut.
      std::vector<std::size_t> cuts;
      if (paragraph.lineBreakMode != LineBreakMode::clipping) {
        for (qsizetype cut : cutsOf(qtString(text.data() + start, contentEnd - start)))
          cuts.push_back(start + static_cast<std::size_t>(cut));
      }
      cuts.push_back(contentEnd);
      // The code units of each piece map one to one onto its block's characters; the last
      // piece's line break maps onto the position after them.
      std::size_t pieceStart = start;
      startSegment(start);
      for (std::size_t c = 0; c < cuts.size(); ++c) {
        if (c > 0) {
          endSegment(cuts[c - 1]);
          continueBlock();
          pieceStart = cuts[c - 1];
          startSegment(pieceStart);
        }
        while (run < runs.size() && runs[run].range.end() <= pieceStart) ++run;
        for (std::size_t r = run; r < runs.size() && runs[r].range.location < cuts[c]; ++r) {
          const std::size_t from = std::max(runs[r].range.location, pieceStart);
          const std::size_t to = std::min(runs[r].range.end(), cuts[c]);
          if (from < to) insertRun(text, from, to, *runs[r].attributes);
        }
      }
      endSegment(end);
      start = end;
    }
    closeFramesTo(0);
    finishBlock(0);
    if (fresh_) makeFiller();
  }

 private:
  struct OpenFrame {
    TextBlock block;
    QTextFrame* frame;
    EdgeInsets extra;  // padding beyond the frame's even padding
    bool empty = true;
  };

  // The record's paragraph `paragraph` begins: in the fresh block Qt already has, or a new one.
  void startBlock(const ParagraphStyle& paragraph) {
    const EdgeInsets extra = open_.empty() ? EdgeInsets{} : open_.back().extra;
    QTextBlockFormat format;
    format.setLeftMargin(paragraph.headIndent + extra.left);
    format.setRightMargin(extra.right);
    format.setTextIndent(paragraph.firstLineHeadIndent - paragraph.headIndent);
    paragraph_ = paragraph;
    setTabStop(format, paragraph.firstLineHeadIndent);
    nameWidth_ = 0;
    nameOpen_ = paragraph.tabStop && *paragraph.tabStop == paragraph.headIndent &&
                *paragraph.tabStop > paragraph.firstLineHeadIndent;
    format.setNonBreakableLines(paragraph.lineBreakMode == LineBreakMode::clipping);
    double top = paragraph.spacingBefore;
    if (previousInFlow_) top += previousAfter_;
    if (!open_.empty() && open_.back().empty) top += extra.top;
    format.setTopMargin(top * scale_);
    format.setBottomMargin(0);
    if (!open_.empty()) open_.back().empty = false;

    if (fresh_) {
      cursor_.setBlockFormat(format);
      fresh_ = false;
    } else {
      cursor_.insertBlock(format);
    }
    lastBlock_ = cursor_.block();
    lastFormat_ = format;
    previousAfter_ = paragraph.spacingAfter;
    previousInFlow_ = true;
    pendingBlock_ = true;
  }

  // The record measures a tab stop from the left edge, Qt from where the line starts: from
  // the first-line indent on a paragraph's first line, so a row indented by L would draw its
  // value L further right than the lines it wraps onto. A stop at or before the line's start
  // is left to Qt's default stops, as the record's would be.
  void setTabStop(QTextBlockFormat& format, double lineStart) const {
    const std::optional<double> tabStop = paragraph_.tabStop;
    format.clearProperty(QTextFormat::TabPositions);
    if (tabStop && *tabStop > lineStart)
      format.setTabPositions({QTextOption::Tab((*tabStop - lineStart) * scale_, QTextOption::LeftTab)});
  }

  // The paragraph goes on in a new block after a cut: same margins, no spacing between.
  void continueBlock() {
    QTextBlockFormat format = lastFormat_;
    format.setTopMargin(0);
    format.setTextIndent(0);
    setTabStop(format, paragraph_.headIndent);
    nameOpen_ = false;
    cursor_.insertBlock(format);
    lastBlock_ = cursor_.block();
    lastFormat_ = format;
  }

  // The last paragraph ends its flow (a frame bound follows): its spacing after, and the
  // padding below it when it closes a frame, become its bottom margin.
  void finishBlock(double extraBottom) {
    if (!pendingBlock_) return;
    lastFormat_.setBottomMargin((previousAfter_ + extraBottom) * scale_);
    QTextCursor(lastBlock_).setBlockFormat(lastFormat_);
    pendingBlock_ = false;
    previousInFlow_ = false;
  }

  // Code units from `index` on map one to one onto document positions from the cursor's.
  void startSegment(std::size_t index) {
    segmentIndex_ = index;
    segmentPosition_ = cursor_.position();
  }
  void endSegment(std::size_t end) {
    owner_.segments_.push_back({segmentIndex_, segmentPosition_, end - segmentIndex_});
  }

  void insertRun(const std::u16string& text, std::size_t from, std::size_t to, const Attributes& attributes) {
    if (const auto* picture = attributes.get<Picture>(TextKey::picture)) {
      for (std::size_t i = from; i < to; ++i) {
        if (text[i] != u'\uFFFC') {
          insertText(text, i, i + 1, attributes);
          continue;
        }
        QTextCharFormat format;
        applyCharacterAttributes(format, attributes, palette_);
        const QString name = QStringLiteral("letterwise-picture:%1").arg(++pictures_);
        owner_.document_->addResource(QTextDocument::ImageResource, QUrl(name),
                                      QVariant(ImageCodec::image(picture->bitmap)));
        format.setObjectType(PictureObjects::picture);
        format.setProperty(QTextFormat::ImageName, name);
        format.setProperty(QTextFormat::ImageWidth, picture->width);
        format.setProperty(QTextFormat::ImageHeight, picture->height);
        cursor_.insertText(QString(QChar::ObjectReplacementCharacter), format);
        // The strut after it is a position of the document alone.
        endSegment(i + 1);
        format.setObjectType(PictureObjects::strut);
        cursor_.insertText(QString(QChar::ObjectReplacementCharacter), format);
        startSegment(i + 1);
      }
      return;
    }
    insertText(text, from, to, attributes);
  }

  void insertText(const std::u16string& text, std::size_t from, std::size_t to, const Attributes& attributes) {
    const QTextCharFormat& format = characterFormat(attributes);
    QString piece = qtString(text.data() + from, to - from);
    if (nameOpen_) breakAfterWideName(piece, format.font());
    cursor_.insertText(piece, format);
  }

  // A row whose wrapped lines hang at its tab stop (a name, a tab, a value) is a column of
  // values. A name that reaches the stop would send its value on to Qt's next default stop, a
  // column of its own, or leave it touching the name; such a value starts the next line
  // instead, which begins at the column. The tab becomes that line break, one position still.
  void breakAfterWideName(QString& piece, const QFont& font) {
    const qsizetype tab = piece.indexOf(u'\t');
    const qsizetype lineBreak = piece.indexOf(QChar::LineSeparator);
    if (lineBreak >= 0 && (tab < 0 || lineBreak < tab)) {
      nameOpen_ = false;
      return;
    }
    // Widths in the layout's own units: the paint device's, where the tab stop lands at its
    // distance from the line's start (Qt undoes the scale given to tab positions).
    const QFontMetricsF metrics(font, document().documentLayout()->paintDevice());
    nameWidth_ += metrics.horizontalAdvance(tab < 0 ? piece : piece.first(tab));
    if (tab < 0) return;
    nameOpen_ = false;
    const double column = *paragraph_.tabStop - paragraph_.firstLineHeadIndent;
    if (nameWidth_ + metrics.horizontalAdvance(u' ') > column) piece[tab] = QChar::LineSeparator;
  }

  QTextDocument& document() const { return *owner_.document_; }

  // A long text has thousands of runs in a few styles; each style's format is made once.
  const QTextCharFormat& characterFormat(const Attributes& attributes) {
    for (const auto& [known, format] : formats_)
      if (sameCharacters(*known, attributes)) return format;
    QTextCharFormat format;
    applyCharacterAttributes(format, attributes, palette_);
    // A text of ever new styles keeps the search short: the oldest styles are forgotten.
    if (formats_.size() == maxFormats) formats_.erase(formats_.begin());
    formats_.emplace_back(&attributes, std::move(format));
    return formats_.back().second;
  }

  // Equal in everything but the paragraph style, which the character format leaves out.
  static bool sameCharacters(const Attributes& a, const Attributes& b) {
    const auto& x = a.items();
    const auto& y = b.items();
    auto i = x.begin();
    auto j = y.begin();
    while (true) {
      if (i != x.end() && i->first == TextKey::paragraphStyle) ++i;
      if (j != y.end() && j->first == TextKey::paragraphStyle) ++j;
      if (i == x.end() || j == y.end()) return i == x.end() && j == y.end();
      if (*i != *j) return false;
      ++i;
      ++j;
    }
  }

  // Closes the frames the paragraph does not list and opens the ones it lists beyond them.
  void enterFrames(const std::vector<TextBlock>& blocks) {
    std::size_t common = 0;
    while (common < open_.size() && common < blocks.size() && open_[common].block == blocks[common]) ++common;
    closeFramesTo(common);
    for (std::size_t i = common; i < blocks.size(); ++i) openFrame(blocks[i]);
  }

  void openFrame(const TextBlock& block) {
    finishBlock(0);
    // Qt keeps a paragraph before every frame; one the record did not fill takes no room.
    if (fresh_) makeFiller();
    const EdgeInsets parentExtra = open_.empty() ? EdgeInsets{} : open_.back().extra;
    const bool firstInParent = !open_.empty() && open_.back().empty;
    if (!open_.empty()) open_.back().empty = false;

    const double even = std::min({block.padding.top, block.padding.left, block.padding.bottom, block.padding.right});
    const double border = std::max({block.border.top, block.border.left, block.border.bottom, block.border.right});
    QTextFrameFormat format;
    format.setPadding(even * scale_);
    if (block.borderColor && border > 0) {
      format.setBorder(border * scale_);
      format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      format.setBorderBrush(qtColor(*block.borderColor, palette_));
      setColor(format, *block.borderColor, borderTokenProperty, borderAlphaProperty);
    } else {
      format.setBorder(0);
      format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    }
    if (block.background) {
      format.setBackground(qtColor(*block.background, palette_));
      setColor(format, *block.background, backgroundTokenProperty, backgroundAlphaProperty);
    }
    format.setTopMargin((block.margin.top + (firstInParent ? parentExtra.top : 0)) * scale_);
    format.setBottomMargin(block.margin.bottom * scale_);
    format.setLeftMargin(block.margin.left + parentExtra.left);
    format.setRightMargin(block.margin.right + parentExtra.right);
    format.setWidth(QTextLength(QTextLength::PercentageLength, block.contentWidthPercent));

    QTextFrame* frame = cursor_.insertFrame(format);
    EdgeInsets extra{block.padding.top - even, block.padding.left - even, block.padding.bottom - even,
                     block.padding.right - even};
    open_.push_back({block, frame, extra});
    fresh_ = true;
    previousInFlow_ = false;
  }

  void closeFramesTo(std::size_t depth) {
    while (open_.size() > depth) {
      OpenFrame& frame = open_.back();
      if (pendingBlock_) {
        finishBlock(frame.extra.bottom);
      } else if (frame.extra.bottom > 0 && lastChildFrame_ && lastChildFrame_->parentFrame() == frame.frame) {
        QTextFrameFormat format = lastChildFrame_->frameFormat();
        format.setBottomMargin(format.bottomMargin() + frame.extra.bottom * scale_);
        lastChildFrame_->setFrameFormat(format);
      }
      if (fresh_) makeFiller();
      cursor_ = frame.frame->lastCursorPosition();
      cursor_.movePosition(QTextCursor::NextBlock);
      lastChildFrame_ = frame.frame;
      open_.pop_back();
      // Qt keeps a paragraph after every frame: the next paragraph of the record may fill it.
      fresh_ = true;
      previousInFlow_ = false;
    }
  }

  // An empty paragraph that the record does not have: no height, no spacing.
  void makeFiller() {
    QTextBlockFormat format;
    format.setLineHeight(0, QTextBlockFormat::FixedHeight);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    cursor_.setBlockFormat(format);
    QTextCharFormat tiny;
    QFont font = qtFont(Font{});
    font.setPixelSize(1);
    tiny.setFont(font);
    cursor_.setBlockCharFormat(tiny);
    fresh_ = false;
  }

  StyledTextDocument& owner_;
  const QPalette* palette_;
  QTextCursor cursor_;
  double scale_;
  std::vector<OpenFrame> open_;
  bool fresh_ = true;  // the cursor's block is empty and belongs to no paragraph of the record
  bool pendingBlock_ = false;
  bool previousInFlow_ = false;
  double previousAfter_ = 0;
  ParagraphStyle paragraph_;  // of the paragraph being written
  bool nameOpen_ = false;     // its row's name is being written, before the tab
  double nameWidth_ = 0;      // the width of that name so far
  QTextBlock lastBlock_;
  QTextBlockFormat lastFormat_;
  QTextFrame* lastChildFrame_ = nullptr;
  int pictures_ = 0;
  std::size_t segmentIndex_ = 0;
  int segmentPosition_ = 0;
  static constexpr std::size_t maxFormats = 32;
  std::vector<std::pair<const Attributes*, QTextCharFormat>> formats_;
};

StyledTextDocument::StyledTextDocument(QTextDocument& document) : document_(&document) {}

double StyledTextDocument::deviceScale() const {
  // Qt scales margins, padding, borders and tab stops by the device's DPI over its default
  // one; without a device it lays out in screen pixels and scales nothing.
  const QPaintDevice* device = document_->documentLayout()->paintDevice();
  if (!device) return 1;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double defaultDpi = screen ? std::round(screen->logicalDotsPerInchY()) : 100;
  return defaultDpi / device->logicalDpiY();
}

void StyledTextDocument::applyInsets() {
  QTextFrameFormat root = document_->rootFrame()->frameFormat();
  const double scale = deviceScale();
  root.setPadding(0);
  root.setTopMargin(insets_.top * scale);
  root.setBottomMargin(insets_.bottom * scale);
  root.setLeftMargin(insets_.left * scale);
  root.setRightMargin(insets_.right * scale);
  document_->rootFrame()->setFrameFormat(root);
}

void StyledTextDocument::setInsets(EdgeInsets insets) {
  insets_ = insets;
  applyInsets();
}

void StyledTextDocument::setText(StyledText text, const QPalette* palette) {
  text_ = std::move(text);
  segments_.clear();
  document_->setUndoRedoEnabled(false);
  // One edit block from the clearing on, so the layout hears of the text once, at the end, and
  // as a new document: Qt lays that out lazily (the first screenful now, the rest in steps
  // from the event loop, or as far as a question about positions needs). A change that began
  // before the clearing is laid out in full before the call returns, which for a long text
  // kept the window from showing its first screenful for hundreds of milliseconds.
  QTextCursor edit(document_);
  edit.beginEditBlock();
  document_->clear();
  document_->setDocumentMargin(0);
  document_->setDefaultFont(qtFont(Font{}));
  QAbstractTextDocumentLayout* layout = document_->documentLayout();
  if (!layout->handlerForObject(PictureObjects::picture)) {
    auto* pictures = new PictureObjects(document_);
    layout->registerHandler(PictureObjects::picture, pictures);
    layout->registerHandler(PictureObjects::strut, pictures);
  }
  applyInsets();
  Builder(*this, palette).build();
  edit.endEditBlock();
}

void StyledTextDocument::recolor(const QPalette* palette) {
  struct Change {
    int from;
    int to;
    QTextCharFormat format;
  };
  std::vector<Change> changes;
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      QTextCharFormat change;
      if (auto color = colorOf(format, foregroundTokenProperty, foregroundAlphaProperty))
        change.setForeground(qtColor(*color, palette));
      if (auto color = colorOf(format, backgroundTokenProperty, backgroundAlphaProperty))
        change.setBackground(qtColor(*color, palette));
      if (change.propertyCount() > 0)
        changes.push_back({fragment.position(), fragment.position() + fragment.length(), change});
    }
  }
  QTextCursor cursor(document_);
  cursor.beginEditBlock();
  for (const auto& change : changes) {
    cursor.setPosition(change.from);
    cursor.setPosition(change.to, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(change.format);
  }
  std::vector<QTextFrame*> frames = {document_->rootFrame()};
  while (!frames.empty()) {
    QTextFrame* frame = frames.back();
    frames.pop_back();
    for (QTextFrame* child : frame->childFrames()) frames.push_back(child);
    QTextFrameFormat format = frame->frameFormat();
    bool changed = false;
    if (auto color = colorOf(format, backgroundTokenProperty, backgroundAlphaProperty)) {
      format.setBackground(qtColor(*color, palette));
      changed = true;
    }
    if (auto color = colorOf(format, borderTokenProperty, borderAlphaProperty)) {
      format.setBorderBrush(qtColor(*color, palette));
      changed = true;
    }
    if (changed) frame->setFrameFormat(format);
  }
  cursor.endEditBlock();
}

std::optional<std::size_t> StyledTextDocument::textIndex(int position) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), position,
                             [](int value, const Segment& segment) { return value < segment.position; });
  if (it == segments_.begin()) return std::nullopt;
  --it;
  const auto offset = static_cast<std::size_t>(position - it->position);
  if (offset >= it->length) return std::nullopt;
  return it->index + offset;
}

int StyledTextDocument::position(std::size_t index) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), index,
                             [](std::size_t value, const Segment& segment) { return value < segment.index; });
  if (it == segments_.begin()) return 0;
  --it;
  if (index - it->index < it->length) return it->position + static_cast<int>(index - it->index);
  return std::max(0, document_->characterCount() - 1);
}

}  // namespace letterwise
