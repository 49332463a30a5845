/*
 * Drives QuickLookSwitchModel through its exchange with the helper, with the launcher, results,
 * signal and clock all faked. Sending a request puts an order into the results and starts the
 * helper; the test then writes an answer for that order and fires the signal, which makes the
 * model read it. An answer counts only if it carries the ID of the current order. After ten
 * seconds of silence the model reports a failure and sends one status order of its own, whose
 * answer may still turn that failure into success.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "EmlHandling/EmlFakes.hpp"
#include "LetterwiseKit/EmlHandling/QuickLookSwitch.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Model = QuickLookSwitchModel;
using Kind = Model::Failure::Kind;

const std::string noAnswerDetail =
    "Letterwise's Quick Look switch didn't answer within 10 seconds, so the Space bar preview may not have changed.";

class QuickLookSwitchTests : public ::testing::Test {
 protected:
  // The helper has to exist as a file, or the model would report noHelper and send nothing.
  QuickLookSwitchTests() { helper = folder.write("letterwise-qlswitch", "#!/bin/sh\n"); }

  std::shared_ptr<Model> makeModel(bool buildHasHelper = true, std::optional<fs::path> helperURL = {}) {
    // Time and timers come from the same virtual clock, so the durations in the timing line are
    // exact and follow from the steps of a test.
    auto made = Model::make(launcher, results, &signal, managed, helperURL ? helperURL : helper, buildHasHelper,
                            clock.clock(), clock.schedule());
    made->onChange = [this] { ++changes; };
    made->logTiming = [this](const std::string& line) { timings.push_back(line); };
    return made;
  }

  test::TempDir folder;
  fs::path helper;
  test::VirtualClock clock;
  test::FakeLauncher launcher;
  test::FakeResults results;
  test::FakeSignal signal;
  test::FakeManagedPreferences managed;
  int changes = 0;
  std::vector<std::string> timings;
};

// Status is reserved for the model's own check after a time-out. Sent by a caller, it leaves no
// order, starts no helper and doesn't even report a change.
TEST_F(QuickLookSwitchTests, AStatusRequestFromOutsideDoesNothing) {
  auto model = makeModel();
  model->send(QLSwitchRequest::status, test::click());
  EXPECT_EQ(model->request(), Model::Request(Model::Idle{}));
  EXPECT_TRUE(results.orders.empty());
  EXPECT_TRUE(launcher.launches.empty());
  EXPECT_EQ(changes, 0);
}

TEST_F(QuickLookSwitchTests, AvailabilityFollowsTheBuildTheHelperAndTheAdministrator) {
  struct Case {
    bool build;
    bool helperExists;
    std::optional<boost::json::value> hide;
    Model::Availability expected;
  };
  // The third case fixes the order of the checks: with the helper missing and the switch hidden as
  // well, the missing helper is reported. In the last case the policy value is a string and not a
  // boolean, so it is ignored.
  const Case cases[] = {
      {true, true, std::nullopt, Model::Availability::available},
      {false, true, std::nullopt, Model::Availability::noHelper},
      {true, false, boost::json::value(true), Model::Availability::noHelper},
      {true, true, boost::json::value(true), Model::Availability::hiddenByAdmin},
      {true, true, boost::json::value(false), Model::Availability::available},
      {true, true, boost::json::value("yes"), Model::Availability::available},
  };
  for (const auto& c : cases) {
    managed.forced.clear();
    if (c.hide) managed.forced[{"HideQuickLookSwitch", "app.letterwise.mac"}] = *c.hide;
    auto model = makeModel(c.build, c.helperExists ? helper : folder.path() / "missing");
    EXPECT_EQ(model->availability(), c.expected);
    // Sending anyway must have no effect unless the switch is available, so the model doesn't rely
    // on its caller to check first.
    model->send(QLSwitchRequest::off, test::click());
    EXPECT_EQ(std::holds_alternative<Model::Waiting>(model->request()),
              c.expected == Model::Availability::available);
  }
}

TEST_F(QuickLookSwitchTests, AnAnsweredSwitchIsDoneStampedAndLogged) {
  auto model = makeModel();
  model->send(QLSwitchRequest::off, test::click());
  EXPECT_EQ(model->request(), Model::Request(Model::Waiting{QLSwitchRequest::off}));
  ASSERT_EQ(results.orders.size(), 1u);
  ASSERT_EQ(launcher.launches.size(), 1u);
  const QLSwitchOrder order = results.orders[0];
  EXPECT_EQ(order.request, QLSwitchRequest::off);
  // 36 characters is the length of a UUID written with its hyphens.
  EXPECT_EQ(order.id.size(), 36u);
  const int number = model->requestNumber();

  // A result for another order changes nothing.
  QLSwitchOrder stranger = order;
  // Only the ID differs, so the ID alone decides whether an answer belongs to the waiting request.
  stranger.id = "00000000-0000-4000-8000-000000000000";
  results.answer(stranger, true, MailPreviewElection::ignored);
  signal.fire();
  EXPECT_TRUE(std::holds_alternative<Model::Waiting>(model->request()));

  clock.advance(0.25);
  results.answer(order, true, MailPreviewElection::ignored);
  // These times give the line expected below: the helper started 0.05 s after the order (launch
  // 50.0 ms) and finished at 0.2 s, and the model reads the result at 0.25 s, which makes the
  // pickup 50.0 ms and the total 250.0 ms. The write took 0.001 s, or 1.0 ms.
  results.result->timing = QLSwitchTiming{order.createdAt, Date{order.createdAt.secondsSince1970 + 0.05},
                                          Date{order.createdAt.secondsSince1970 + 0.2}, 0.001, std::nullopt};
  signal.fire();
  EXPECT_EQ(model->request(), Model::Request(Model::Done{QLSwitchRequest::off}));
  EXPECT_EQ(model->standing(), Model::Standing::letterwisePreview);
  // The number grows when a request is settled too, not only when one is sent.
  EXPECT_GT(model->requestNumber(), number);
  ASSERT_EQ(results.pickups.size(), 1u);
  EXPECT_EQ(results.pickups[0].second, order.id);
  ASSERT_EQ(timings.size(), 1u);
  EXPECT_EQ(timings[0], "request=off launch_ms=50.0 commands_ms=[] write_ms=1.0 pickup_ms=50.0 total_ms=250.0");

  // The late launch answer and the time-out of the answered request are ignored.
  launcher.launches[0]("too late");
  clock.advance(20);
  EXPECT_EQ(model->request(), Model::Request(Model::Done{QLSwitchRequest::off}));
  // Still one order: an answered request leads to no status check, even after its ten seconds have
  // passed.
  EXPECT_EQ(results.orders.size(), 1u);
}

TEST_F(QuickLookSwitchTests, TheHelpersRefusalCarriesItsMessage) {
  auto model = makeModel();
  model->send(QLSwitchRequest::on, test::click());
  results.answer(results.orders[0], false, MailPreviewElection::ignored);
  signal.fire();
  EXPECT_EQ(model->request(),
            Model::Request(Model::Failed{{Kind::refused, "The plug-in tool refused the change."}}));
}

TEST_F(QuickLookSwitchTests, FailuresBeforeTheHelperRuns) {
  {
    // Each block switches one fake to failure and restores it at the end, so the next block can
    // fail only for its own reason.
    launcher.signed_ = false;
    auto model = makeModel();
    model->send(QLSwitchRequest::off, test::click());
    EXPECT_EQ(model->request(),
              Model::Request(Model::Failed{{Kind::notSigned,
                                            "The Quick Look switch inside Letterwise is not signed by Letterwise's "
                                            "developer, so it was not started."}}));
    EXPECT_TRUE(launcher.launches.empty());
    launcher.signed_ = true;
  }
  {
    // The helper is in order this time, but the order can't be stored, and without it the helper
    // wouldn't know what to do.
    results.writable = false;
    auto model = makeModel();
    model->send(QLSwitchRequest::off, test::click());
    EXPECT_EQ(model->request(),
              Model::Request(Model::Failed{{Kind::couldNotStart,
                                            "Letterwise could not hand the request to its Quick Look switch (no App "
                                            "Group container)."}}));
    results.writable = true;
  }
  {
    auto model = makeModel();
    model->send(QLSwitchRequest::off, test::click());
    // The start is reported as failed only after send has returned, so the order has been put and
    // the request is already waiting.
    launcher.launches.back()("No such file or directory");
    EXPECT_EQ(model->request(),
              Model::Request(Model::Failed{{Kind::couldNotStart,
                                            "Letterwise could not start its Quick Look switch (No such file or "
                                            "directory)."}}));
    clock.advance(20);
    EXPECT_EQ(results.orders.size(), 1u);  // no status check after a failure to start
  }
}

TEST_F(QuickLookSwitchTests, AfterTenSilentSecondsAStatusCheckMayStillTurnTheSwitchIntoSuccess) {
  struct Case {
    QLSwitchRequest asked;
    bool ok;
    MailPreviewElection election;
    bool done;
  };
  // The status answer counts as success only if it is ok and the election fits the request. Off
  // needs ignored; on accepts unset as well as elected, since either leaves Mail's preview in use.
  // An answer that isn't ok proves nothing, even with the right election.
  const Case cases[] = {
      {QLSwitchRequest::off, true, MailPreviewElection::ignored, true},
      {QLSwitchRequest::off, true, MailPreviewElection::unset, false},
      {QLSwitchRequest::off, false, MailPreviewElection::ignored, false},
      {QLSwitchRequest::on, true, MailPreviewElection::unset, true},
      {QLSwitchRequest::on, true, MailPreviewElection::elected, true},
      {QLSwitchRequest::on, true, MailPreviewElection::ignored, false},
  };
  for (const auto& c : cases) {
    // Fresh results make the order indexes start at 0 again for each case.
    results = test::FakeResults();
    auto model = makeModel();
    model->send(c.asked, test::click());
    clock.advance(9.9);
    EXPECT_TRUE(std::holds_alternative<Model::Waiting>(model->request()));
    clock.advance(0.1);
    // The failure is shown at once while the check is still running, so the user doesn't wait for
    // the second answer.
    EXPECT_EQ(model->request(), Model::Request(Model::Failed{{Kind::noAnswer, noAnswerDetail}}));
    EXPECT_TRUE(model->checkingAfterTimeout());
    ASSERT_EQ(results.orders.size(), 2u);
    EXPECT_EQ(results.orders[1].request, QLSwitchRequest::status);

    // The answer goes to the second order, the status check, and not to the request that timed
    // out.
    results.answer(results.orders[1], c.ok, c.election);
    signal.fire();
    EXPECT_FALSE(model->checkingAfterTimeout());
    if (c.done)
      EXPECT_EQ(model->request(), Model::Request(Model::Done{c.asked}));
    else
      EXPECT_EQ(model->request(), Model::Request(Model::Failed{{Kind::noAnswer, noAnswerDetail}}));
  }
}

TEST_F(QuickLookSwitchTests, AStatusCheckThatTimesOutEndsQuietly) {
  auto model = makeModel();
  model->send(QLSwitchRequest::off, test::click());
  clock.advance(10);
  // The status check has a shorter limit than the request: it is over within five more seconds. It
  // changes neither the failure nor its text, and it starts no further check.
  clock.advance(5);
  EXPECT_FALSE(model->checkingAfterTimeout());
  EXPECT_EQ(model->request(), Model::Request(Model::Failed{{Kind::noAnswer, noAnswerDetail}}));
  EXPECT_EQ(results.orders.size(), 2u);
  EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(QuickLookSwitchTests, AResultThereAtTheTimeOutIsTakenThoughItsSignalWasMissed) {
  auto model = makeModel();
  model->send(QLSwitchRequest::off, test::click());
  // The signal is deliberately not fired. At the time-out the model looks at the results once more
  // before it reports a failure, so no status order is needed and the pickup is still recorded.
  results.answer(results.orders[0], true, MailPreviewElection::ignored);
  clock.advance(10);
  EXPECT_EQ(model->request(), Model::Request(Model::Done{QLSwitchRequest::off}));
  EXPECT_FALSE(model->checkingAfterTimeout());
  EXPECT_EQ(results.orders.size(), 1u);
  EXPECT_EQ(results.pickups.size(), 1u);
}

TEST_F(QuickLookSwitchTests, StandingFollowsTheLastResult) {
  auto model = makeModel();
  const std::pair<std::optional<MailPreviewElection>, Model::Standing> cases[] = {
      {std::nullopt, Model::Standing::mailPreview},
      {MailPreviewElection::elected, Model::Standing::mailPreview},
      {MailPreviewElection::unset, Model::Standing::mailPreview},
      {MailPreviewElection::ignored, Model::Standing::letterwisePreview},
      {MailPreviewElection::unknown, Model::Standing::unknown},
  };
  for (const auto& [election, standing] : cases) {
    results.result.reset();
    // This ID belongs to no order of the model. Standing is taken from whatever result is there,
    // whereas a waiting request insists on its own ID.
    if (election) results.answer(QLSwitchOrder{"id", QLSwitchRequest::status, {}}, true, *election);
    // With no result at all the standing is Mail's preview, the state before any switch.
    model->refresh();
    EXPECT_EQ(model->standing(), standing);
  }
}

// The numbers of the timing line never take the locale's decimal comma.
TEST_F(QuickLookSwitchTests, TheTimingLineListsEveryRunInMilliseconds) {
  QLSwitchResult result;
  result.request = "off";
  // The second run has no duration. It is printed as 0.0 and not left out, so every number keeps
  // the position of its run.
  for (std::optional<double> seconds : {std::optional<double>(0.012), std::optional<double>(), std::optional(0.5),
                                        std::optional(0.02)})
    result.runs.push_back(QLSwitchToolRun{"/usr/bin/pluginkit", {}, 0, "", seconds});
  const Date start{1000};
  // From a start at 1000, the helper starting at 1000.1 gives 100.0 ms for the launch. Its end at
  // 1000.6 and the pickup at 1001 give 400.0 ms, and the total is 1000.0 ms. The missing write
  // time is printed as 0.0.
  result.timing = QLSwitchTiming{start, Date{1000.1}, Date{1000.6}, std::nullopt, std::nullopt};
  // A result without timing gives no line at all, rather than one full of zeros.
  EXPECT_FALSE(Model::timingLine(QLSwitchResult{}, start, Date{1001}).has_value());

  const std::string expected =
      "request=off launch_ms=100.0 commands_ms=[12.0,0.0,500.0,20.0] write_ms=0.0 pickup_ms=400.0 total_ms=1000.0";
  EXPECT_EQ(Model::timingLine(result, start, Date{1001}), expected);

  // Copied into a string, because the buffer returned by setlocale may be overwritten by the next
  // call.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  const auto german = Model::timingLine(result, start, Date{1001});
  // The locale belongs to the whole process, so it is put back before the comparison and later
  // tests don't inherit it.
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(german, expected);
}

}  // namespace
}  // namespace letterwise
