#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <string>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Platform/StyledTextDocument.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// Where Qt draws a code unit of the record: its x in the document, where its line starts, and
// that line's top.
struct Drawn {
  double x;
  double lineStart;
  double top;
};

Drawn drawnAt(const QTextDocument& document, const StyledTextDocument& adapter, const StyledText& text,
              std::string_view needle) {
  const std::size_t index = text.string().find(utf8ToUtf16(needle));
  EXPECT_NE(index, std::u16string::npos) << needle;
  const int position = adapter.position(index);
  const QTextBlock block = document.findBlock(position);
  const QRectF frame = document.documentLayout()->blockBoundingRect(block);
  const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
  return {frame.left() + line.cursorToX(position - block.position()), frame.left() + line.cursorToX(line.textStart()),
          frame.top() + line.y()};
}

// The outline's count of the lines it leaves out is drawn as the section's other notes are:
// in the column of the Structure heading, below the last line listed, its wrapped lines
// under its first.
TEST(InspectorLayoutTests, TheOutlinesCountSitsUnderItsLastLineInTheHeadingsColumn) {
  test::ensureWidgetApplication();
  MessageAnalysis analysis;
  for (int i = 1; i <= 300; ++i) analysis.structure.push_back({1, "Attachment " + std::to_string(i) + ": file"});
  const StyledText text = AnalysisRenderer(13, "en_US", TimeZone::utc()).headersBody(analysis);

  QTextDocument document;
  StyledTextDocument adapter(document);
  adapter.setText(text);
  document.setTextWidth(120);  // narrow enough that the count wraps
  document.size();

  const Drawn heading = drawnAt(document, adapter, text, "Structure");
  const Drawn last = drawnAt(document, adapter, text, "Attachment 250: file");
  const Drawn count = drawnAt(document, adapter, text, "50 more parts");
  const Drawn wrapped = drawnAt(document, adapter, text, "listed.");
  EXPECT_NEAR(count.x, heading.x, 0.5);
  EXPECT_GT(count.top, last.top);
  EXPECT_GT(wrapped.top, count.top);
  EXPECT_NEAR(wrapped.lineStart, count.x, 0.5);
  EXPECT_EQ(text.string().find(u"Attachment 251:"), std::u16string::npos);
}

// The headers list of a message from Exchange: each name wider than the name column has its
// value on the next line at the value column, as short names have it beside them.
TEST(InspectorLayoutTests, ValuesOfLongHeaderNamesStartTheNextLineAtTheValueColumn) {
  test::ensureWidgetApplication();
  MessageAnalysis analysis;
  analysis.headers = {{"To", "bob@example.org"},
                      {"X-MS-Exchange-CrossTenant-FromEntityHeader", "Hosted"},
                      {"Content-Type", "text/plain; charset=utf-8"},
                      {"X-MS-Exchange-Transport-CrossTenantHeadersStamped", "DM6PR11MB4657"},
                      {"X-MS-Exchange-CrossTenant-OriginalArrivalTime", "02 Jan 2024 10:00:00.0000 (UTC)"}};
  analysis.headersTotal = static_cast<std::int64_t>(analysis.headers.size());
  const StyledText text = AnalysisRenderer(13, "en_US", TimeZone::utc()).headersBody(analysis);

  QTextDocument document;
  StyledTextDocument adapter(document);
  adapter.setText(text);
  document.setTextWidth(560);
  document.size();

  const double column = drawnAt(document, adapter, text, "bob@example.org").x;
  struct Row {
    const char* name;
    const char* value;
    bool below;
  };
  const Row rows[] = {{"To:", "bob@example.org", false},
                      {"X-MS-Exchange-CrossTenant-FromEntityHeader:", "Hosted", true},
                      {"Content-Type:", "text/plain", false},
                      {"X-MS-Exchange-Transport-CrossTenantHeadersStamped:", "DM6PR11MB4657", true},
                      {"X-MS-Exchange-CrossTenant-OriginalArrivalTime:", "02 Jan", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Drawn name = drawnAt(document, adapter, text, row.name);
    const Drawn value = drawnAt(document, adapter, text, row.value);
    EXPECT_NEAR(value.x, column, 0.5);
    EXPECT_EQ(value.top > name.top, row.below);
  }

  QImage picture(600, static_cast<int>(document.size().height()) + 8, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  document.drawContents(&painter);
  painter.end();
  picture.save(QString::fromStdString((test::testOutputDir() / "inspector-exchange-headers.png").string()));
}

}  // namespace
}  // namespace letterwise
