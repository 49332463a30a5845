/*
 * Yields a UserClick only when the sender is a button, combo box or action; null and other objects
 * yield nothing.
 */
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>

#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"

namespace letterwise {

std::optional<UserClick> userClick(const QObject* sender) {
  if (qobject_cast<const QAbstractButton*>(sender) || qobject_cast<const QComboBox*>(sender) ||
      qobject_cast<const QAction*>(sender))
    return UserClick();
  return std::nullopt;
}

}  // namespace letterwise
