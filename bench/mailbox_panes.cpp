// The mailbox window's message list over 100,000 listed rows: one screen of 30 rows, each with
// search matches highlighted in its subject and preview, painted offscreen; and the reload the
// window makes when the model reports new rows, keeping the selected row selected and in view,
// with the layout and the painting of the screen that follow it.
// The rows come from the generated listing mbox, summarised by a client that answers at once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <memory>
#include <string>

#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/MailboxUI/MessageListViewController.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "InstantClient.hpp"
#include "ListingMbox.hpp"
#include "Support/OffscreenApplication.hpp"

namespace {

using namespace letterwise;

constexpr std::int64_t messageCount = bench::listingMessageCount;

// A summary made on demand; every third has attachments.
MessageSummary madeSummary(std::size_t index) {
  const std::string n = std::to_string(index);
  const std::size_t after = index + 1;
  MessageSummary summary;
  summary.subject = "Message number " + n + " about the message before";
  summary.from = MailAddress{"Sender " + n, "sender" + n + "@example.com"};
  summary.date = Date{1'700'000'000.0 + static_cast<double>(after % 5000) * 60};
  summary.hasAttachments = after % 3 == 0;
  summary.preview = "A line of the body, as people write them in a message, and then a message of more words "
                    "that run on to a second line and further.";
  return summary;
}

// One listed model and its pane, made once for both benchmarks.
struct Listed {
  Listed() {
    test::ensureOffscreenApplication<QApplication>();
    locale::setCurrent("en_US");
    MailboxLimits limits = MailboxLimits::standard();
    limits.maxMessagesPerSource = messageCount;
    model = MailboxModel::make(client, mainQueue, limits);
    bool idle = false;
    model->onIdle = [&idle] { idle = true; };
    model->add({bench::listingMbox().path()}, false);
    mainQueue.runUntil([&idle] { return idle; }, 600);
    model->onIdle = nullptr;
    pane = std::make_unique<MessageListViewController>(model);
    pane->reload(std::nullopt, false);
    pane->renderNotices();
    pane->resize(420, 30 * pane->metrics().rowHeight() + 200);
    pane->table()->setFixedHeight(30 * pane->metrics().rowHeight());
    pane->show();
    QApplication::processEvents();
  }

  ManualMainQueue mainQueue;
  bench::InstantClient client{mainQueue, madeSummary};
  std::shared_ptr<MailboxModel> model;
  std::unique_ptr<MessageListViewController> pane;
};

Listed& listed() {
  static Listed made;
  return made;
}

void BM_ListScreenOf30HighlightedRows(benchmark::State& state) {
  Listed& list = listed();
  list.model->setQuery("message");
  list.pane->reload(std::int64_t{list.model->visible()[3]}, false);
  QWidget* viewport = list.pane->table()->viewport();
  QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::white);
    viewport->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["rows"] = static_cast<double>(viewport->height() / list.pane->metrics().rowHeight());
  list.model->setQuery("");
}
BENCHMARK(BM_ListScreenOf30HighlightedRows)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_ListRowsReloadKeepingSelection(benchmark::State& state) {
  Listed& list = listed();
  list.model->setQuery("");
  const std::int64_t kept = list.model->visible()[50'000];
  for (auto _ : state) {
    list.pane->reload(kept, true);
    // The list lays its rows out again and paints the screen on the event loop's next turn.
    QApplication::processEvents();
    benchmark::DoNotOptimize(list.pane->table()->verticalScrollBar()->value());
  }
  state.counters["rows"] = static_cast<double>(list.model->visible().size());
}
BENCHMARK(BM_ListRowsReloadKeepingSelection)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
