/*
 * Runs tasks on the main thread through Qt's event loop. A delayed task is posted through async as
 * well, and its handle is returned without waiting for the timer to start.
 */
#include "LetterwiseKit/Platform/QtMainQueue.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "LetterwiseKit/Platform/PendingTask.hpp"

namespace letterwise {

void QtMainQueue::async(Task task) {
  // The queued connection defers the task even when the caller is already on the main thread.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

std::shared_ptr<DelayedTask> QtMainQueue::after(double seconds, Task task) {
  auto deadline = PendingTask::deadlineAfter(seconds);
  auto timer = std::make_shared<PendingTask>(deadline, std::move(task));
  // The Qt timer is started on the main thread, with what is left of the wait by then.
  async([timer] {
    if (timer->isCancelled()) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timer->deadline - PendingTask::Clock::now());
    // The cast drops fractions, so 250.7 ms becomes 250 and the added 1 keeps the timer from
    // firing early. A deadline already past gives 0.
    auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(left.count() + 1, 0, 0x7FFFFFFF);
    QTimer::singleShot(static_cast<int>(milliseconds), Qt::PreciseTimer, QCoreApplication::instance(),
                       [timer] { timer->run(); });
  });
  return timer;
}

bool QtMainQueue::isCurrent() const {
  auto* application = QCoreApplication::instance();
  return application && QThread::currentThread() == application->thread();
}

}  // namespace letterwise
