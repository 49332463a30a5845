/*
 * The preview window combines a message pane with panes for the analysis, chosen by a switcher,
 * and these tests follow what each choice shows, hides and renders. They go through real clicks
 * and select(), then read the visible state, the geometry and the log of rendered panes. Settings
 * live in a temporary directory made for each test, so a remembered choice can be checked without
 * touching the user's own. The view is owned by the fixture and must be gone before that directory
 * is removed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Render/InspectorTextView.hpp"
#include "LetterwiseKit/Render/QuickLookPreviewView.hpp"
#include "Support/TestOutput.hpp"
#include "Support/TestPaths.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Pane = QuickLookPreviewView::Pane;

// Loaded once and kept for the whole run. Tests that need a different message copy it and alter
// the copy.
const LoadedMessage& phishing() {
  static const LoadedMessage loaded = [] {
    auto engine = Engines::make("jsc");
    return MessageLoader::load(test::sourceDir() / "samples" / "phishing.eml", *engine, MessageLoader::Limit::preview(),
                               AnalysisLimits::preview);
  }();
  return loaded;
}

// The sample with only its first `count` flags.
LoadedMessage withFlags(std::size_t count) {
  LoadedMessage loaded = phishing();
  // Works on a copy, and requires that the sample has an analysis. Note that resize also grows a
  // vector: a count above the sample's own would append default flags.
  loaded.analysis->flags.resize(count);
  return loaded;
}

// Takes its font size, locale and time zone from the message renderer's defaults, so that both
// kinds of pane write text and dates alike.
AnalysisRenderer analysisRenderer() {
  const MessageRenderer::Options options;
  return AnalysisRenderer(options.bodyFontSize, options.locale, options.timeZone);
}

class QuickLookPreviewViewTests : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    std::string pattern = (fs::temp_directory_path() / "lw-quicklook-XXXXXX").string();
    // mkdtemp creates the directory and writes its real name over the X characters in the same
    // buffer, which is why the path is stored only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The view goes first because its body preference was built on settings kept in this
    // directory.
    view_.reset();
    fs::remove_all(dir_);
  }

  // Returns a new object on the same directory each time, so a test reads what the view has stored
  // and not the view's own memory of it.
  UserSettings settings() const { return UserSettings("app.letterwise.preview", dir_); }

  // Replaces the view of an earlier call, which leaves any reference to that one dangling. Tests
  // that compare several views therefore take the values they need before calling this again.
  QuickLookPreviewView& make(int width = 720, int height = 540,
                             std::vector<BodyView> offered = {BodyView::formatted, BodyView::plainText}) {
    view_ = std::make_unique<QuickLookPreviewView>(MessageRenderer{}, analysisRenderer(),
                                                   BodyViewPreference(settings(), nullptr, std::move(offered)));
    view_->resize(width, height);
    view_->show();
    QApplication::processEvents();
    return *view_;
  }

  fs::path dir_;
  std::unique_ptr<QuickLookPreviewView> view_;
};

TEST_F(QuickLookPreviewViewTests, TheWarningsLineCountsTheFlagsAndLeadsToTheInspector) {
  ASSERT_TRUE(phishing().analysis);
  auto& view = make();
  struct Case {
    std::size_t flags;
    const char* text;  // empty: hidden
  };
  for (const Case& c :
       {Case{1, "⚑ 1 warning sign. See Inspector."}, Case{3, "⚑ 3 warning signs. See Inspector."}, Case{0, ""}}) {
    SCOPED_TRACE(c.flags);
    view.show(withFlags(c.flags));
    EXPECT_EQ(view.warnings()->isHidden(), std::string(c.text).empty());
    if (c.flags == 0) continue;
    EXPECT_EQ(view.warnings()->text().toStdString(), c.text);
    // The accessible name leaves out the flag sign and the space after it. The size is counted in
    // bytes, as substr needs, and the sign takes more than one byte in UTF-8.
    EXPECT_EQ(view.warnings()->accessibleName().toStdString(), std::string(c.text).substr(std::string("⚑ ").size()));
    // The line starts at 41, just below the 40-point bar, and ends where the body switch begins,
    // so the two share one strip without overlapping.
    EXPECT_EQ(view.warnings()->geometry(), QRect(0, 41, view.bodySwitch()->x(), 30));
    EXPECT_EQ(view.warnings()->font().weight(), QFont::Medium);
  }

  view.show(withFlags(1));
  view.warnings()->click();
  EXPECT_EQ(view.pane(), Pane::inspector);
  EXPECT_TRUE(view.warnings()->isHidden());
  EXPECT_TRUE(view.bodySwitch()->isHidden());
  ASSERT_NE(view.detail(), nullptr);
  // Once the strip with the warnings and the body switch is hidden, the detail view takes all the
  // height below the bar: 540 - 41 = 499.
  EXPECT_EQ(view.detail()->geometry(), QRect(0, 41, 720, 540 - 41));
  EXPECT_TRUE(view.message()->isHidden());
  EXPECT_EQ(view.detail()->accessibleName().toStdString(), "Inspector");
}

TEST_F(QuickLookPreviewViewTests, TheBodySwitchOffersTheViewsOfAnHtmlMessageAndRemembersTheChoice) {
  ASSERT_TRUE(phishing().message.html);
  auto& view = make();
  view.show(phishing());
  EXPECT_FALSE(view.bodySwitch()->isHidden());
  EXPECT_EQ(view.bodySwitch()->selectedSegment(), 0);
  EXPECT_EQ(view.bodySwitch()->focusPolicy(), Qt::NoFocus);
  // Segments follow the order of the offered views, so segment 1 is plain text. The click changes
  // the pane and writes the setting in one go.
  view.bodySwitch()->segmentButton(1)->click();
  EXPECT_EQ(view.message()->bodyView(), BodyView::plainText);
  EXPECT_EQ(settings().string("LastBodyView"), "plaintext");
  // The next message opens in the remembered view.
  view.show(phishing());
  EXPECT_EQ(view.bodySwitch()->selectedSegment(), 1);

  LoadedMessage plain = phishing();
  // Without an HTML part there is no choice of views to offer, so the switch disappears.
  plain.message.html.reset();
  view.show(plain);
  EXPECT_TRUE(view.bodySwitch()->isHidden());

  // The preview's own preference offers formatted and plain text only.
  EXPECT_EQ(QuickLookPreviewView::defaultBodyViews().offered,
            (std::vector<BodyView>{BodyView::formatted, BodyView::plainText}));

  // The opening view falls back to formatted, which this switch does not offer.
  auto& only = make(720, 540, {BodyView::plainText});
  only.show(phishing());
  EXPECT_EQ(only.bodySwitch()->selectedSegment(), 0);
}

TEST_F(QuickLookPreviewViewTests, WithoutAnAnalysisOrWithAProblemOnlyTheMessageShows) {
  auto& view = make();
  EXPECT_EQ(view.switcher()->accessibleName().toStdString(), "View");
  EXPECT_EQ(view.switcher()->toolTip(0).toStdString(), "Show the message");
  EXPECT_EQ(view.switcher()->toolTip(3).toStdString(), "Show the attachments");
  EXPECT_EQ(view.switcher()->focusPolicy(), Qt::NoFocus);

  // Segments 1 to 3 all depend on the analysis. Selecting one from code is refused just like a
  // click on a disabled segment, and the refusal comes before any detail view is created.
  view.show(LoadedMessage{phishing().message, std::nullopt});
  for (int segment = 1; segment < 4; ++segment) EXPECT_FALSE(view.switcher()->isSegmentEnabled(segment));
  view.select(Pane::inspector);
  EXPECT_EQ(view.pane(), Pane::message);
  EXPECT_EQ(view.switcher()->selectedSegment(), 0);
  EXPECT_EQ(view.detail(), nullptr);
  EXPECT_TRUE(view.warnings()->isHidden());

  view.show(phishing());
  view.select(Pane::headers);
  EXPECT_EQ(view.pane(), Pane::headers);
  view.showProblem(UserMessage(MessageProblem(MessageProblem::Kind::damaged, "Unreadable.")));
  EXPECT_EQ(view.pane(), Pane::message);
  EXPECT_FALSE(view.switcher()->isEnabled());
  EXPECT_TRUE(view.renderedPanes().empty());
  // The detail view exists by now, since the headers pane was shown above. A problem hides it and
  // clears the list of rendered panes, so nothing of the old message can come back.
  EXPECT_TRUE(view.detail()->isHidden());
  EXPECT_TRUE(view.warnings()->isHidden());
  EXPECT_TRUE(view.bodySwitch()->isHidden());
  view.select(Pane::inspector);
  EXPECT_EQ(view.pane(), Pane::message);

  view.show(phishing());
  EXPECT_TRUE(view.switcher()->isEnabled());
}

// The views share the loaded message, decoded pictures and all, with the one who loaded it:
// the message pane shows it without its analysis, and nothing is copied on the main thread.
TEST_F(QuickLookPreviewViewTests, TheMessagePaneSharesTheLoadedMessage) {
  auto& view = make();
  auto shared = std::make_shared<const LoadedMessage>(phishing());
  view.show(shared);
  // Compares the pointers, so an equal copy of the message would fail.
  EXPECT_EQ(view.message()->shownMessage(), shared);
  // The three owners are the local variable and two references held inside the view, one of them
  // for the message pane.
  EXPECT_EQ(shared.use_count(), 3);
  const std::string text = view.message()->textView()->styledText().plainText();
  EXPECT_NE(text.find(phishing().message.subject), std::string::npos);
  EXPECT_EQ(text.find("Authentication"), std::string::npos) << "the message pane shows no inspector section";
}

TEST_F(QuickLookPreviewViewTests, PanesRenderOnceAndASectionToggleKeepsThePlace) {
  auto& view = make(720, 300);
  view.show(phishing());
  view.select(Pane::inspector);
  view.select(Pane::headers);
  view.select(Pane::inspector);
  // The second visit to the Inspector adds no entry: a pane rendered once for a message is kept
  // and shown again.
  EXPECT_EQ(view.renderedPanes(), (std::vector<Pane>{Pane::message, Pane::inspector, Pane::headers}));
  EXPECT_EQ(view.switcher()->selectedSegment(), 1);

  QApplication::processEvents();
  QScrollBar* bar = view.detail()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100);
  bar->setValue(100);
  // Calls the callback directly, as a click on a section heading would. The text changes, so the
  // Inspector is rendered again and logged a fourth time, but the position of 100 must survive.
  view.detail()->onToggle(InspectorSection::sender);
  EXPECT_EQ(bar->value(), 100);
  EXPECT_EQ(view.renderedPanes(), (std::vector<Pane>{Pane::message, Pane::inspector, Pane::headers, Pane::inspector}));

  // A toggle outside the Inspector pane changes nothing.
  view.select(Pane::headers);
  view.detail()->onToggle(InspectorSection::sender);
  // Still four: the headers were rendered before, and the toggle is ignored there.
  EXPECT_EQ(view.renderedPanes().size(), 4u);

  // A new message renders its panes afresh.
  view.show(phishing());
  EXPECT_EQ(view.renderedPanes(), std::vector<Pane>{Pane::message});
  EXPECT_TRUE(view.detail()->isHidden());
}

TEST_F(QuickLookPreviewViewTests, TheSwitcherTurnsSmallOnlyWhenTheRegularOneIsTooWide) {
  auto& wide = make(720, 540);
  EXPECT_EQ(wide.switcher()->size(), SegmentedControl::Size::regular);
  // The regular width depends on the font and style, so it is measured here and used for the
  // narrow view's expectation.
  const int regular = wide.switcher()->sizeHint().width();
  EXPECT_EQ(wide.switcher()->geometry().center().x(), 360);

  auto& narrow = make(300, 540);
  // With 8 points kept free on each side, 300 leaves 300 - 16 = 284 for the control. It turns
  // small only if the regular one is wider than that.
  EXPECT_EQ(narrow.switcher()->size(), regular > 284 ? SegmentedControl::Size::small : SegmentedControl::Size::regular);
  EXPECT_GE(narrow.switcher()->x(), 8);

  auto& low = make(400, 30);
  // The bar keeps its height of 40 even in a view only 30 high; the message gives way and is held
  // at 0, not at a negative height.
  EXPECT_EQ(low.placement().bar, (PreviewRect{0, 0, 400, 40}));
  EXPECT_EQ(low.message()->height(), 0);
}

TEST_F(QuickLookPreviewViewTests, ThePhishingSampleOnMessageAndOnInspector) {
  auto& view = make(720, 540);
  view.show(phishing());
  QApplication::processEvents();
  QImage picture = view.grab().toImage();
  EXPECT_EQ(picture.size(), QSize(720, 540));
  EXPECT_TRUE(
      picture.save(QString::fromStdString((test::testOutputDir() / "quicklook-phishing-message.png").string())));

  view.select(Pane::inspector);
  // Switching panes changes the layout, so events are processed again before the second picture is
  // taken.
  QApplication::processEvents();
  picture = view.grab().toImage();
  EXPECT_TRUE(
      picture.save(QString::fromStdString((test::testOutputDir() / "quicklook-phishing-inspector.png").string())));
}

}  // namespace
}  // namespace letterwise
