#include "LetterwiseKit/Mailbox/MailboxModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "MailboxModelFixture.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Change = MailboxModel::Change;
using Kind = MessageProblem::Kind;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class MailboxModelSourcesTests : public test::MailboxModelTest {};

TEST_F(MailboxModelSourcesTests, SixHundredRowsGoOutInBatchesOf250InRowOrderAndIdleFollowsTheLastFill) {
  auto box = mbox("big.mbox", 600);
  add({box});
  ASSERT_EQ(model_->rows().size(), 600u);
  ASSERT_EQ(client_.batches.size(), 3u);
  std::vector<std::size_t> sizes;
  // Row where the next batch must begin: 0, then 250, then 500. Comparing the first location of
  // each batch with that row shows that no rows are skipped or repeated between batches.
  std::int64_t expectedStart = 0;
  for (const auto& batch : client_.batches) {
    sizes.push_back(batch.locations.size());
    EXPECT_EQ(batch.owner, model_->owner());
    EXPECT_EQ(batch.locations.front(), model_->rows()[static_cast<std::size_t>(expectedStart)].location);
    expectedStart += static_cast<std::int64_t>(batch.locations.size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{250, 250, 100}));
  EXPECT_TRUE(model_->isListing());
  EXPECT_EQ(idle_, 0);
  answerAll();
  // One entry means the model went idle once, and its value 3 that all three batches had been
  // answered by then.
  EXPECT_EQ(idleAfterBatches_, std::vector<int>{3});
  EXPECT_FALSE(model_->isListing());
  EXPECT_EQ(model_->listingProgress(), (MailboxModel::Progress{600, 600}));
  EXPECT_EQ(model_->visible().size(), 600u);
  // Message keys: the resolved mbox path and the byte range.
  auto keys = MailboxModel::messageKeys({{model_->rows()[0].location, 0}});
  EXPECT_EQ(keys.front(), fs::canonical(box).string() + "#0-" + std::to_string(model_->rows()[0].location.end));
}

TEST_F(MailboxModelSourcesTests, FilesOpenedTogetherAreAdoptedTogether) {
  std::vector<fs::path> files;
  for (int i = 0; i < 600; ++i) files.push_back(eml("m" + std::to_string(i) + ".eml"));
  // One of them twice, and one that is not there: one root for the first, a notice for the other.
  files.push_back(files.front());
  files.push_back(folder_.path() / "missing.eml");
  model_->add(files, false);
  // 602 paths were given. The repeated one is not counted twice, while the missing one counts
  // until its build fails, which makes 601.
  EXPECT_EQ(model_->sourcesOpening(), 601);
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 60));
  ASSERT_EQ(model_->roots().size(), 600u);
  ASSERT_EQ(model_->rows().size(), 600u);
  // Rows follow the order in which the files were given, even if their builds end in another
  // order.
  for (std::size_t i = 0; i < 600; ++i) EXPECT_EQ(model_->rows()[i].location, MessageLocation::file(files[i])) << i;
  // However the build handed them over, each hand-over listed its sources once and asked for
  // their rows in batches of 250 at most, in row order.
  const auto changes = takeChanges();
  const auto sourceReports = std::count(changes.begin(), changes.end(), Change::sources());
  EXPECT_GE(sourceReports, 1);
  // A hand-over that lists sources has rows to ask for and so sends at least one batch. More
  // reports than batches would mean that sources were reported without need.
  EXPECT_LE(static_cast<std::size_t>(sourceReports), client_.batches.size());
  // Runs on across the batches, so the loop checks the order over all of them, and the final 600
  // shows that no row was left out.
  std::size_t next = 0;
  for (const auto& batch : client_.batches) {
    EXPECT_LE(batch.locations.size(), 250u);
    for (const auto& location : batch.locations) EXPECT_EQ(location, model_->rows()[next++].location);
  }
  EXPECT_EQ(next, 600u);
  EXPECT_EQ(model_->sourceNotices().size(), 1u);
  answerAll();
  EXPECT_EQ(model_->listingProgress(), (MailboxModel::Progress{600, 600}));
}

TEST_F(MailboxModelSourcesTests, BatchesAnsweredAtOnceMakeTheModelIdleOnce) {
  // The client answers each batch as it is sent, so nothing is pending between one batch and the
  // next. The model must not take that for the end: 600 rows make three batches but a single idle
  // call. The 600 failures also share one notice.
  client_.failAtOnce = true;
  add({mbox("gone.mbox", 600)});
  EXPECT_EQ(idle_, 1);
  EXPECT_FALSE(model_->isListing());
  EXPECT_EQ(model_->notices(), std::vector<std::string>{"600 emails are no longer in the folder"});
}

TEST_F(MailboxModelSourcesTests, TheSameFileTwiceOrThroughALinkKeepsOneRootAndRevealsIt) {
  auto file = eml("one.eml");
  fs::create_symlink(file, folder_.path() / "link.eml");
  add({file});
  answerAll();
  ASSERT_EQ(model_->roots().size(), 1u);
  // The plain path, one with a "." in it and a symbolic link lead to the same file, so they must
  // give the same identity.
  for (const fs::path& again : {file, folder_.path() / "." / "one.eml", folder_.path() / "link.eml"}) {
    takeChanges();
    model_->add({again}, false);
    // Running what is pending is enough here, since a source that is already open starts no build.
    // The reveal names node 0, its root.
    main_.runPending();
    EXPECT_EQ(model_->roots().size(), 1u) << again;
    EXPECT_EQ(model_->sourcesOpening(), 0);
    EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::sources(), Change::reveal(0)})) << again;
  }
  EXPECT_EQ(model_->rows().size(), 1u);
  EXPECT_TRUE(model_->isSingleMessage());
}

TEST_F(MailboxModelSourcesTests, ASecondAddDuringTheFirstBuildDoesNothing) {
  auto box = mbox("a.mbox", 2);
  model_->add({box}, false);
  // Both paths name the mbox that is still being built, so the count of opening sources stays at 1
  // and its two messages are listed once.
  model_->add({box, folder_.path() / "a.mbox"}, false);
  EXPECT_EQ(model_->sourcesOpening(), 1);
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  EXPECT_EQ(model_->roots().size(), 1u);
  EXPECT_EQ(model_->rows().size(), 2u);
}

TEST_F(MailboxModelSourcesTests, AFolderHoldingAnOpenMboxListsOnlyItsOtherMessages) {
  auto inner = folder_.folder("mail");
  auto box = mbox("mail/a.mbox", 2);
  add({box});
  answerAll();
  // Written after the mbox was opened, so it can enter the list only through the folder. It
  // becomes row 2, after the mbox's rows 0 and 1.
  eml("mail/b.eml");
  add({inner});
  // The mbox's messages keep their rows and nodes; only b.eml is new, under the folder.
  ASSERT_EQ(model_->roots().size(), 2u);
  ASSERT_EQ(model_->rows().size(), 3u);
  EXPECT_EQ(model_->rows()[0].node, 0);
  EXPECT_EQ(model_->rows()[2].location, MessageLocation::file(inner / "b.eml"));
  EXPECT_EQ(model_->selectedNode(), model_->roots()[1]);  // the second source is selected
  // The folder counts just b.eml; the two mbox messages still belong to node 0.
  EXPECT_EQ(model_->count(model_->roots()[1]), 1);
}

TEST_F(MailboxModelSourcesTests, AFolderWhoseMessagesAreAllListedAddsNoRootAndIsBuiltAgainWhenAddedAgain) {
  auto inner = folder_.folder("inner");
  auto file = eml("inner/x.eml");
  add({file});
  answerAll();
  // The second round shows that the folder was not remembered as open: adding it starts a build
  // again, where an open source would be revealed without one.
  for (int round = 0; round < 2; ++round) {
    takeChanges();
    int idle = idle_;
    model_->add({inner}, false);
    EXPECT_EQ(model_->sourcesOpening(), 1) << "built again in round " << round;
    ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
    EXPECT_EQ(model_->roots().size(), 1u);
    EXPECT_EQ(model_->rows().size(), 1u);
    EXPECT_EQ(takeChanges(), std::vector<Change>{Change::reveal(0)});  // listed and shown
    // No batch is sent, as there are no new rows, yet the end of the build must still make the
    // model idle.
    EXPECT_EQ(idle_, idle + 1);
  }
}

TEST_F(MailboxModelSourcesTests, AFailedBuildAddsOneNoticeLeavesTheRootsAndGoesIdle) {
  add({folder_.path() / "missing.eml"});
  EXPECT_TRUE(model_->roots().empty());
  ASSERT_EQ(model_->sourceNotices().size(), 1u);
  EXPECT_EQ(model_->notices(), model_->sourceNotices());
  EXPECT_EQ(takeChanges(), std::vector<Change>{Change::notices()});
  EXPECT_EQ(idle_, 1);
  EXPECT_TRUE(model_->isEmpty());
  // Refused as a whole, so the same path is built again.
  model_->add({folder_.path() / "missing.eml"}, false);
  // A path that was remembered as open or opening would leave this at 0.
  EXPECT_EQ(model_->sourcesOpening(), 1);
}

TEST_F(MailboxModelSourcesTests, ReopeningAPartlyRemovedSourceBringsAllItsMessagesBackUnderNewIds) {
  auto box = mbox("a.mbox", 3);
  add({box});
  answerAll();
  // Takes the row out of the visible list and the counts. Its place in rows stays, so the ids 0
  // and 2 still name the same messages.
  model_->remove(1);
  takeChanges();
  model_->remove(1);  // twice: nothing the second time
  model_->remove(99);
  EXPECT_TRUE(takeChanges().empty());
  EXPECT_EQ(model_->visible(), (std::vector<std::int64_t>{0, 2}));
  EXPECT_EQ(model_->count(0), 2);
  EXPECT_EQ(model_->totalRows(), 2);

  // The argument is the id of a row, here the last message of the mbox, and its whole source is
  // closed and built again. The old rows go at once; the new ones come when the build ends.
  model_->reopenSource(2);
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::rows(), Change::sources(), Change::notices()}));
  EXPECT_TRUE(model_->roots().empty());
  EXPECT_EQ(model_->totalRows(), 0);
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  answerAll();
  // Three old rows and three new ones. Old ids are not given out again, so the messages come back
  // as 3, 4 and 5 under a new root, node 1.
  ASSERT_EQ(model_->rows().size(), 6u);
  EXPECT_EQ(model_->roots(), std::vector<std::int64_t>{1});
  EXPECT_EQ(model_->visible(), (std::vector<std::int64_t>{3, 4, 5}));
  EXPECT_EQ(model_->count(std::nullopt), 3);
  EXPECT_EQ(model_->count(0), 0);  // the old nodes stay, unreachable and empty
  EXPECT_EQ(model_->count(1), 3);
  // Nodes that do not exist, past the end or negative, count 0.
  EXPECT_EQ(model_->count(7), 0);
  EXPECT_EQ(model_->count(-1), 0);
}

TEST_F(MailboxModelSourcesTests, AfterCloseAPendingBatchNeverFillsAndNobodyIsTold) {
  add({mbox("a.mbox", 3)});
  ASSERT_EQ(client_.batches.size(), 1u);
  model_->close();
  // Closing withdraws the waiting batch by owner and clears both callbacks, so the row stays
  // without a summary.
  EXPECT_EQ(client_.cancelledOwners, std::vector<ParseClient::Owner>{model_->owner()});
  EXPECT_TRUE(client_.batches.empty());
  EXPECT_FALSE(model_->onChange);
  EXPECT_FALSE(model_->onIdle);
  EXPECT_FALSE(model_->rows()[0].summary);
}

TEST_F(MailboxModelSourcesTests, IdentityKeysAreAbsoluteNormalAndResolved) {
  auto file = eml("one.eml");
  // The expected key is made with canonical, since the test folder's own path may contain links.
  auto real = fs::canonical(file).string();
  fs::create_symlink(folder_.path(), folder_.path() / "here");
  auto previous = fs::current_path();
  // The relative cases need a known current folder. It belongs to the whole process, so it is put
  // back at the end; the checks between are EXPECTs, which go on after a mismatch and still reach
  // that line.
  fs::current_path(folder_.path());
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {file, real},
      {"one.eml", real},
      {"./x/../one.eml", real},
      {folder_.path() / "here" / "one.eml", real},
      {"here/", fs::canonical(folder_.path()).string()},
      {"gone/../missing.eml", (fs::current_path() / "missing.eml").string()},  // not there: the normal path
  };
  for (const auto& [item, key] : cases) EXPECT_EQ(MailboxModel::identityKey(item), key) << item;
  fs::current_path(previous);
}

TEST_F(MailboxModelSourcesTests, AModelLetGoAdoptsNothingAndEachModelHasItsOwnOwner) {
  auto other = MailboxModel::make(client_, main_);
  EXPECT_NE(other->owner(), model_->owner());
  other->add({mbox("a.mbox", 1)}, false);
  // Watches the model without keeping it alive, to show that the running build does not hold on to
  // it either.
  std::weak_ptr<MailboxModel> weak = other;
  other.reset();
  // The condition is never true, so this just gives the build time to finish and hand over its
  // result.
  main_.runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(client_.batches.empty());

  // Let go while its batches wait: they are dropped.
  other = MailboxModel::make(client_, main_);
  // Read now, because the pointer is empty once the model is let go and the cancelled owner is
  // compared after that.
  auto owner = other->owner();
  other->add({mbox("b.mbox", 1)}, false);
  ASSERT_TRUE(main_.runUntil([&] { return !client_.batches.empty(); }, 30));
  other.reset();
  EXPECT_TRUE(client_.batches.empty());
  EXPECT_EQ(client_.cancelledOwners.back(), owner);
}

TEST_F(MailboxModelSourcesTests, ReportsFollowTheOrderOfEachOperation) {
  auto a = mbox("a.mbox", 2);
  add({a});
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::rows(), Change::sources()}));  // first source: no selection
  answerBatchWith({summary("x"), failed()});
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::rows(), Change::notices()}));

  add({mbox("b.mbox", 1)});  // the selection moves to the new source
  // One rows report more than for the first source, as the selection changes too.
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::rows(), Change::rows(), Change::sources()}));
  answerBatch();
  EXPECT_EQ(takeChanges(), std::vector<Change>{Change::rows()});

  // Each setter is called twice with the same value. Four reports, not eight, show that setting
  // the current value again is silent.
  model_->setSelectedNode(std::nullopt);
  model_->setSelectedNode(std::nullopt);
  model_->setQuery("x");
  model_->setQuery("x");
  model_->setSort(MailboxModel::SortKey::subject);
  model_->setSort(MailboxModel::SortKey::subject);
  model_->setScope(MailboxModel::SearchScope::subject);
  model_->setScope(MailboxModel::SearchScope::subject);
  EXPECT_EQ(takeChanges(), (std::vector<Change>(4, Change::rows())));
  // Puts back the query and the sort, so that the steps below start from a plain list. These
  // reports are dropped.
  model_->setQuery("");
  model_->setSort(MailboxModel::SortKey::date);
  takeChanges();

  // Nothing was selected, so selecting the root changes the visible rows and reports them first.
  // The second time it is selected already and that report is missing.
  model_->add({a}, false);  // open already: reveal its root
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::rows(), Change::sources(), Change::reveal(0)}));
  model_->add({a}, false);  // the same selection again
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::sources(), Change::reveal(0)}));

  // Row 1 failed in the listing, so a retry clears its summary and sends it to the client again.
  // The model is listing until that batch is answered.
  model_->retry(1);
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::row(1), Change::notices()}));
  EXPECT_FALSE(model_->rows()[1].summary);
  EXPECT_TRUE(model_->isListing());
  answerBatchWith({failed()});
  // The row's own report comes last, after the list and the notices, unlike in the first listing,
  // which had none for the failed row.
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::rows(), Change::notices(), Change::row(1)}));
  model_->retry(0);  // summarised well: only the load failure is forgotten, no batch
  EXPECT_TRUE(client_.batches.empty());
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::row(0), Change::notices()}));

  model_->remove(0);
  EXPECT_EQ(takeChanges(), (std::vector<Change>{Change::rows(), Change::sources(), Change::notices()}));
}

}  // namespace
}  // namespace letterwise
