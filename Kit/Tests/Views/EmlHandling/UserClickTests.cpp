/*
 * Hands userClick one object of each kind and checks which of them give a value, so that a click
 * can come only from a control the user works.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

TEST(UserClickTests, OnlyAButtonAComboBoxOrAnActionMakesAClick) {
  test::ensureWidgetApplication();
  QPushButton button;
  QComboBox combo;
  QAction action;
  QLabel label;
  QObject plain;
  EXPECT_TRUE(userClick(&button).has_value());
  EXPECT_TRUE(userClick(&combo).has_value());
  EXPECT_TRUE(userClick(&action).has_value());
  EXPECT_FALSE(userClick(&label).has_value());
  EXPECT_FALSE(userClick(&plain).has_value());
  // A null sender is valid input and counts as no click.
  EXPECT_FALSE(userClick(nullptr).has_value());
}

}  // namespace
}  // namespace letterwise
