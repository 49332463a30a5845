/*
 * Checks the queues that run work in order: SerialQueue on a thread of its own, ManualMainQueue
 * when the test pumps it, and QtMainQueue in Qt's event loop. Work is posted with async, waited
 * for with sync or a future, and delayed with after, whose handle can cancel it. Results are
 * mostly gathered in locals captured by reference, so each test makes sure the work is finished
 * before it reads them.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "LetterwiseKit/Platform/OneShotTimer.hpp"
#include "LetterwiseKit/Platform/QtMainQueue.hpp"
#include "LetterwiseKit/Platform/SerialQueue.hpp"

namespace letterwise {
namespace {

// Generous bound for waits on other threads; the tests never take it unless they fail.
constexpr double patience = 30;

TEST(SerialQueueTests, RunsPostedWorkInOrderOnItsOwnNamedThread) {
  std::vector<int> seen;
  std::string name;
  bool current = false;
  {
    SerialQueue queue("app.letterwise.parse.requests");
    EXPECT_FALSE(queue.isCurrent());
    for (int i = 0; i < 100; ++i) queue.async([&seen, i] { seen.push_back(i); });
    // Waits its turn behind the hundred tasks, so it also shows that they have run.
    queue.sync([&] {
      char buffer[16] = {};
      // Linux limits a thread's name to 16 bytes including the closing zero, which is why the
      // buffer is no larger.
      pthread_getname_np(pthread_self(), buffer, sizeof buffer);
      name = buffer;
      current = queue.isCurrent();
    });
  }
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(name, "parse.requests");
  EXPECT_TRUE(current);
}

TEST(SerialQueueTests, ThreadNamesKeepTheLabelsEnd) {
  EXPECT_EQ(SerialQueue::threadName("app.letterwise.parse.watchdog"), "parse.watchdog");
  // These 15 characters are the most a thread name can hold.
  EXPECT_EQ(SerialQueue::threadName("app.letterwise.parse.inprocess"), "parse.inprocess");
  // A plain cut to the last 15 characters would give "e.mailbox.build"; the name has to start at a
  // whole part of the label.
  EXPECT_EQ(SerialQueue::threadName("app.letterwise.mailbox.build"), "mailbox.build");
  EXPECT_EQ(SerialQueue::threadName("short"), "short");
}

TEST(SerialQueueTests, SyncRethrowsAndRunsInlineOnItsOwnQueue) {
  SerialQueue queue("test.sync");
  // The exception is thrown on the queue's thread and has to surface in the caller.
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  int depth = 0;
  // The inner call is made on the queue's own thread. Waiting there for the queue would never end,
  // so the work has to run at once.
  queue.sync([&] { queue.sync([&] { depth = 2; }); });
  EXPECT_EQ(depth, 2);
}

TEST(SerialQueueTests, WorkPostedBeforeTheQueueGoesStillRuns) {
  std::atomic<int> ran{0};
  {
    SerialQueue queue("test.drain");
    // Keeps the queue busy, so that the ten tasks are still waiting when its destructor begins.
    queue.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    for (int i = 0; i < 10; ++i) queue.async([&ran] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 10);
}

TEST(SerialQueueTests, AQueueLetGoByItsOwnWorkEndsSafely) {
  auto queue = std::make_shared<SerialQueue>("test.self");
  std::promise<void> done;
  auto finished = done.get_future();
  // The task drops the last reference, so the queue is destroyed on its own thread, and a thread
  // cannot join itself. The promise is fulfilled only if the destructor returns.
  queue->async([&queue, &done] {
    queue.reset();
    done.set_value();
  });
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(static_cast<int>(patience))), std::future_status::ready);
}

TEST(SerialQueueTests, TimersFireInDeadlineOrderUnlessCancelled) {
  SerialQueue queue("test.timers");
  std::mutex mutex;
  std::vector<std::string> fired;
  std::promise<void> last;
  auto finished = last.get_future();
  // Runs on the queue's thread, hence the lock shared with the check at the end.
  auto record = [&](std::string what) {
    std::lock_guard lock(mutex);
    fired.push_back(std::move(what));
  };
  // The latest deadline ends the wait, so by then the cancelled and the dropped timer would have
  // had time to fire.
  auto late = queue.after(0.2, [&] {
    record("late");
    last.set_value();
  });
  auto cancelled = queue.after(0.05, [&] { record("cancelled"); });
  auto early = queue.after(0.01, [&] { record("early"); });
  {
    // Leaving the scope destroys the timer, which cancels it.
    OneShotTimer dropped(queue, 0.05, [&] { record("dropped"); });
  }
  cancelled->cancel();
  queue.async([&] { record("now"); });
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(static_cast<int>(patience))), std::future_status::ready);
  std::lock_guard lock(mutex);
  EXPECT_EQ(fired, (std::vector<std::string>{"now", "early", "late"}));
  EXPECT_TRUE(cancelled->isCancelled());
  EXPECT_FALSE(late->isCancelled());
  late->cancel();  // too late to matter: it ran
  // A timer that has already fired does not count as cancelled.
  EXPECT_FALSE(late->isCancelled());
}

TEST(SerialQueueTests, ATimerFiresWhileAnotherQueueIsStuck) {
  SerialQueue stuck("test.stuck");
  SerialQueue watcher("test.watcher");
  std::atomic<bool> release{false};
  stuck.async([&] {
    while (!release) std::this_thread::yield();
  });
  std::promise<void> fired;
  auto done = fired.get_future();
  // Fires although the other queue is blocked, then releases it.
  OneShotTimer timer(watcher, 0.01, [&] {
    fired.set_value();
    release = true;
  });
  EXPECT_EQ(done.wait_for(std::chrono::seconds(static_cast<int>(patience))), std::future_status::ready);
  // Repeated in case the timer did not fire; otherwise the stuck queue could not end and the test
  // would hang instead of failing.
  release = true;
}

TEST(ManualMainQueueTests, RunsOnlyWhenPumpedOnTheThreadThatMadeIt) {
  ManualMainQueue main;
  EXPECT_TRUE(main.isCurrent());
  std::vector<int> seen;
  std::thread other([&] {
    EXPECT_FALSE(main.isCurrent());
    // Posted from another thread but run later by the pump, so the vector is touched by one thread
    // only.
    main.async([&] { seen.push_back(1); });
  });
  other.join();
  main.async([&] {
    seen.push_back(2);
    main.async([&] { seen.push_back(3); });
  });
  EXPECT_TRUE(seen.empty());
  // The count includes the task posted by a running task, which is run in the same call.
  EXPECT_EQ(main.runPending(), 3);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(main.runPending(), 0);
}

TEST(ManualMainQueueTests, RunUntilWaitsForTimersAndWorkFromOtherThreads) {
  ManualMainQueue main;
  bool timerRan = false;
  bool cancelledRan = false;
  // The handle is thrown away and the timer still has to fire, unlike a OneShotTimer, which goes
  // with its object.
  main.after(0.02, [&] { timerRan = true; });
  auto cancelled = main.after(0.01, [&] { cancelledRan = true; });
  cancelled->cancel();
  // The cancelled timer was due earlier than this one, so it would have run by now.
  EXPECT_TRUE(main.runUntil([&] { return timerRan; }, patience));
  EXPECT_FALSE(cancelledRan);

  bool posted = false;
  SerialQueue worker("test.worker");
  worker.after(0.02, [&] { main.async([&] { posted = true; }); });
  EXPECT_TRUE(main.runUntil([&] { return posted; }, patience));

  // Gives false when the time is up and the condition still does not hold.
  EXPECT_FALSE(main.runUntil([] { return false; }, 0.02));
}

TEST(QtMainQueueTests, RunsWorkAndTimersInTheEventLoop) {
  int argc = 1;
  char name[] = "PlatformTests";
  char* argv[] = {name, nullptr};
  // Qt keeps references to argc and argv, so they have to outlive the application object.
  QCoreApplication application(argc, argv);
  QtMainQueue main;
  EXPECT_TRUE(main.isCurrent());
  std::vector<std::string> seen;
  auto note = [&](std::string what) {
    seen.push_back(std::move(what));
    // Ends the loop at the second note. If the cancelled timer ran, its note would be in the list
    // and the comparison would fail.
    if (seen.size() == 2) QCoreApplication::quit();
  };
  auto cancelled = main.after(0.01, [&] { note("cancelled"); });
  cancelled->cancel();
  main.after(0.03, [&] { note("timer"); });
  SerialQueue worker("test.worker");
  worker.async([&] {
    EXPECT_FALSE(main.isCurrent());
    main.async([&] { note("posted"); });
  });
  // Bounded, should the timer never come.
  main.after(patience, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  // Which of the two comes first depends on timing, so they are sorted before comparing.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"posted", "timer"}));
}

}  // namespace
}  // namespace letterwise
