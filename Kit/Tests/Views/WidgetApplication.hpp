#pragma once

#include <QApplication>

#include "Support/OffscreenApplication.hpp"

namespace letterwise::test {

// The one widget application of the view tests, on Qt's offscreen display unless another is
// chosen.
inline void ensureWidgetApplication() { ensureOffscreenApplication<QApplication>(); }

}  // namespace letterwise::test
