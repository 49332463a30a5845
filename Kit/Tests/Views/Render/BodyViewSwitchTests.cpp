/*
 * Checks the row of buttons that chooses how an email's body is shown. The first test has
 * makeSwitch build it from a BodyViewPreference and follows a click through to the callback, while
 * a selection made in code stays silent. The second builds a SegmentedControl directly to check
 * enabling, focus and an index out of range.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "LetterwiseKit/Render/BodyViewSwitch.hpp"
#include "Support/TempDir.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// Answers nullopt for every key, so no setting forced on the test machine can change which views
// are offered.
struct NoForcedValues : ManagedPreferenceReader {
  std::optional<boost::json::value> forcedValue(std::string_view, std::string_view) const override {
    return std::nullopt;
  }
};

TEST(BodyViewSwitchTests, OneSmallSegmentPerOfferedViewAndNoneSelected) {
  test::ensureWidgetApplication();
  test::TempDir folder;
  // The settings live in a temporary folder, so the user's own are neither read nor changed. The
  // three views listed here become the segments, in this order.
  BodyViewPreference preference(UserSettings("app.letterwise.mac", folder.path()), std::make_shared<NoForcedValues>(),
                                {BodyView::original, BodyView::formatted, BodyView::plainText});
  std::vector<BodyView> chosen;
  // The callback refers to `chosen`, which is declared first so that it outlives the control.
  std::unique_ptr<SegmentedControl> control(makeSwitch(preference, [&](BodyView view) { chosen.push_back(view); }));
  ASSERT_EQ(control->count(), 3);
  EXPECT_EQ(control->label(0), "Original");
  EXPECT_EQ(control->label(1), "Formatted");
  EXPECT_EQ(control->label(2), "Plain Text");
  EXPECT_EQ(control->toolTip(0), "The email as its sender laid it out");
  EXPECT_EQ(control->toolTip(1), "The email’s text with its headings, lists and pictures");
  EXPECT_EQ(control->toolTip(2), "The email as plain text, with each link’s address written out");
  EXPECT_EQ(control->selectedSegment(), -1);
  EXPECT_EQ(control->accessibleName(), "Show email as");
  EXPECT_EQ(control->size(), SegmentedControl::Size::small);
  EXPECT_EQ(control->segmentButton(0)->font().pixelSize(), 11);

  // Selecting in code tells nobody; the reader's click does.
  control->setSelectedSegment(1);
  EXPECT_TRUE(chosen.empty());
  control->segmentButton(2)->click();
  EXPECT_EQ(chosen, std::vector<BodyView>{BodyView::plainText});
  EXPECT_EQ(control->selectedSegment(), 2);
  EXPECT_FALSE(control->segmentButton(1)->isChecked());
  // A second click on the selected segment must not switch it off, as a plain checkable button
  // would.
  control->segmentButton(2)->click();
  EXPECT_TRUE(control->segmentButton(2)->isChecked());
}

TEST(BodyViewSwitchTests, SegmentsCanBeDisabledAndRefuseFocus) {
  test::ensureWidgetApplication();
  // Each segment gives its label, its tooltip and whether it starts enabled.
  SegmentedControl control({{"One", "first", true}, {"Two", "second", false}});
  EXPECT_EQ(control.segmentButton(0)->font().pixelSize(), 13);
  EXPECT_TRUE(control.isSegmentEnabled(0));
  EXPECT_FALSE(control.isSegmentEnabled(1));
  control.setSegmentEnabled(1, true);
  EXPECT_TRUE(control.isSegmentEnabled(1));
  control.setRefusesFocus(true);
  EXPECT_EQ(control.segmentButton(0)->focusPolicy(), Qt::NoFocus);
  // The control has segments 0 and 1, so 7 is out of range and leaves none selected, reported as
  // -1.
  control.setSelectedSegment(7);
  EXPECT_EQ(control.selectedSegment(), -1);
}

}  // namespace
}  // namespace letterwise
