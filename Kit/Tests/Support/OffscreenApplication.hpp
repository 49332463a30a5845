#pragma once

// The one Qt application of a test or benchmark program, on Qt's offscreen display unless
// another is chosen: text layout needs it for its fonts, widgets need the QApplication kind.

#include <QCoreApplication>
#include <cstdlib>

namespace letterwise::test {

template <typename Application>
void ensureOffscreenApplication() {
  if (QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "letterwise-tests";
  static char* argv[] = {name, nullptr};
  static Application* application = new Application(argc, argv);
  (void)application;
}

}  // namespace letterwise::test
