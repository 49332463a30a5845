#pragma once

#include <QApplication>
#include <cstdlib>

namespace letterwise::test {

// The one widget application of the view tests, on Qt's offscreen display unless another is
// chosen.
inline void ensureWidgetApplication() {
  if (QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "letterwise-view-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
}

}  // namespace letterwise::test
