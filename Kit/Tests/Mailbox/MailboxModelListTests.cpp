#include <gtest/gtest.h>

#include <filesystem>

#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "MailboxModelFixture.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Kind = MessageProblem::Kind;
using SortKey = MailboxModel::SortKey;
using SearchScope = MailboxModel::SearchScope;

class MailboxModelListTests : public test::MailboxModelTest {
 protected:
  // One mbox whose rows get these summaries, in order.
  void listed(std::vector<MessageSummary> summaries, const std::string& name = "list.mbox") {
    add({mbox(name, static_cast<int>(summaries.size()))});
    answerBatchWith(std::move(summaries));
  }
  static Date at(double seconds) { return Date{seconds}; }
};

TEST_F(MailboxModelListTests, SearchLooksWhereTheScopeSaysAndBlankSearchesListEverything) {
  auto row = [](std::string subject, MailAddress from, std::vector<MailAddress> to, std::vector<MailAddress> cc) {
    MessageSummary s = summary(std::move(subject), std::nullopt, std::move(from));
    s.to = std::move(to);
    s.cc = std::move(cc);
    return s;
  };
  listed({row("Quarterly numbers", {"Ann Lee", "ann@example.com"}, {{std::nullopt, "bob@example.com"}}, {}),
          row("Lunch", {std::nullopt, "carol@example.com"}, {}, {{"Dave", "dave@example.org"}}),
          row("Café au lait", {"Émile", "emile@example.com"}, {}, {})});
  add({mbox("other.mbox", 1)});  // still without summary
  model_->setSelectedNode(std::nullopt);
  struct Case {
    std::string query;
    SearchScope scope;
    std::vector<std::int64_t> visible;
  };
  const std::vector<Case> cases = {
      {"", SearchScope::all, {0, 1, 2, 3}},
      {"   \t", SearchScope::all, {0, 1, 2, 3}},
      {"  bob  ", SearchScope::all, {0}},          // found only in a recipient
      {"bob", SearchScope::from, {}},
      {"bob", SearchScope::subject, {}},
      {"ANN", SearchScope::from, {0}},
      {"example.org", SearchScope::all, {1}},      // a copy recipient
      {"lunch", SearchScope::subject, {1}},
      {"CAFÉ", SearchScope::subject, {2}},
      {"cafe", SearchScope::all, {}},              // accents count
      {"émile", SearchScope::from, {2}},
      {"Ｌunch", SearchScope::all, {}},            // widths count
      {"lunch", SearchScope::body, {}},            // nothing opened yet
  };
  for (const auto& c : cases) {
    model_->setScope(c.scope);
    model_->setQuery(c.query);
    EXPECT_EQ(model_->visible(), c.visible) << "\"" << c.query << "\" in " << toString(c.scope);
    EXPECT_EQ(model_->searchFiltersList(), !MailboxSearch::normalized(c.query).empty());
  }
}

TEST_F(MailboxModelListTests, ACanonicallyEquivalentQueryIsNoNewQuery) {
  listed({summary("Café")});
  model_->setQuery("Caf\u00e9");
  takeChanges();
  model_->setQuery("Cafe\u0301");
  EXPECT_TRUE(takeChanges().empty());
  EXPECT_EQ(model_->query(), "Cafe\u0301");
}

TEST_F(MailboxModelListTests, SortOrdersEachKeyAndEndsInRowIds) {
  MailAddress empty{std::nullopt, ""};
  listed({
      summary("Re 10", at(100), MailAddress{"Zed", "a@x"}),  // 0
      summary("Re 2", at(200), MailAddress{"", "bob@x"}),    // 1: no name, the address
      summary("re 2", at(100), std::nullopt),               // 2: no sender
      summary("Alpha", std::nullopt, MailAddress{"ann", "z@x"}),  // 3: undated
      summary("Alpha", at(300), MailAddress{"Ann", "y@x"}),  // 4
      summary("Beta", std::nullopt, empty),                  // 5: undated, empty address
  });
  add({mbox("later.mbox", 1)});  // 6: no summary yet
  model_->setSelectedNode(std::nullopt);
  struct Case {
    SortKey sort;
    std::vector<std::int64_t> visible;
  };
  const std::vector<Case> cases = {
      // Newest first, equal dates by id, undated after all dated, by id.
      {SortKey::date, {4, 1, 0, 2, 3, 5, 6}},
      // No summary last; no sender sorts as empty, first; equal keys by date; case ignored.
      {SortKey::sender, {2, 5, 4, 3, 1, 0, 6}},
      // Numbers inside text by value: "Re 2" before "Re 10"; case ignored, then date.
      {SortKey::subject, {4, 3, 5, 1, 2, 0, 6}},
  };
  for (const auto& c : cases) {
    model_->setSort(c.sort);
    EXPECT_EQ(model_->visible(), c.visible) << toString(c.sort);
  }
  // Summaries that arrive later are merged into the kept order.
  model_->setSort(SortKey::subject);
  answerBatchWith({summary("Aardvark")});
  EXPECT_EQ(model_->visible(), (std::vector<std::int64_t>{6, 4, 3, 5, 1, 2, 0}));
  model_->retry(6);  // its summary is fine: nothing moves
  EXPECT_EQ(model_->visible().front(), 6);
  EXPECT_EQ(fromString<SortKey>("Sender"), SortKey::sender);
  EXPECT_EQ(fromString<SortKey>("sender"), std::nullopt);
  EXPECT_EQ(fromString<SearchScope>("Body"), SearchScope::body);
}

TEST_F(MailboxModelListTests, SummariesArrivingInBatchesGiveTheOrderOfAFullSort) {
  add({mbox("many.mbox", 600)});
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) % 50; };
  const SortKey sorts[] = {SortKey::sender, SortKey::subject, SortKey::date};
  for (int round = 0; !client_.batches.empty(); ++round) {
    const SortKey sort = sorts[round % 3];
    model_->setSort(sort);
    std::vector<MessageSummary> rows;
    for (std::size_t i = 0; i < client_.batches.front().locations.size(); ++i) {
      auto n = next();
      if (n < 3) {
        rows.push_back(failed());
      } else {
        rows.push_back(summary("Re " + std::to_string(n % 7), n % 5 ? std::optional(at(n % 9)) : std::nullopt,
                               MailAddress{std::nullopt, "s" + std::to_string(n % 11) + "@x"}));
      }
    }
    answerBatchWith(std::move(rows));
    for (std::int64_t id = 0; id < 600; id += 37) model_->retry(id);  // failed rows go back to no summary
    model_->setQuery("Re");  // the list made again from the kept order, changed rows put in
    model_->setQuery("");
    auto kept = model_->visible();
    model_->setSort(sort == SortKey::date ? SortKey::subject : SortKey::date);
    model_->setSort(sort);  // sorted whole
    EXPECT_EQ(model_->visible(), kept) << toString(sort) << " in round " << round;
  }
}

TEST_F(MailboxModelListTests, ManyBatchesUnderASearchAndASelectionGiveTheListOfAFullSort) {
  std::uint32_t seed = 11;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) % 60; };
  const SortKey sorts[] = {SortKey::date, SortKey::sender, SortKey::subject};
  int source = 0;
  for (SortKey sort : sorts) {
    SCOPED_TRACE(toString(sort));
    model_->setSort(sort);
    model_->setQuery("re 1");
    // From the second source on, the source just added is the one selected.
    add({mbox("many" + std::to_string(source++) + ".mbox", 1400)});
    for (int batch = 0; !client_.batches.empty(); ++batch) {
      std::vector<MessageSummary> rows;
      for (std::size_t i = 0; i < client_.batches.front().locations.size(); ++i) {
        auto n = next();
        if (n < 4) {
          rows.push_back(failed());
        } else {
          rows.push_back(summary("Re " + std::to_string(n % 13), n % 5 ? std::optional(at(n % 9)) : std::nullopt,
                                 n % 6 ? std::optional(MailAddress{std::nullopt, "s" + std::to_string(n % 11) + "@x"})
                                       : std::nullopt));
        }
      }
      answerBatchWith(std::move(rows));
      // Read after some batches, as the window reads it, and left unread after others.
      if (batch % 3 != 2) {
        EXPECT_LE(model_->visible().size(), model_->rows().size());
      }
      // Failed rows go back to no summary, and come back in batches of their own.
      if (batch % 2 == 1)
        for (const auto& row : model_->rows())
          if (row.summary && row.summary->failure) model_->retry(row.id);
    }
    const auto kept = model_->visible();
    model_->setSort(sort == SortKey::date ? SortKey::subject : SortKey::date);
    model_->setSort(sort);  // sorted whole
    EXPECT_EQ(model_->visible(), kept);
    EXPECT_GT(kept.size(), 100u);
  }
}

TEST_F(MailboxModelListTests, RowsRetriedTogetherLeaveTheHeadOfTheListTogether) {
  add({mbox("retried.mbox", 300)});
  model_->setSort(SortKey::subject);
  std::vector<MessageSummary> rows;
  for (int i = 0; i < 250; ++i) rows.push_back(i % 25 == 0 ? failed() : summary("Re " + std::to_string(i)));
  answerBatchWith(std::move(rows));
  answerBatch();
  ASSERT_EQ(model_->visible().front(), 0);  // a failed row has no subject: it sorts first
  for (std::int64_t id = 0; id < 250; id += 25) model_->retry(id);
  answerBatchWith({summary("Re again")});  // the first retried row's own batch
  const auto kept = model_->visible();
  model_->setSort(SortKey::date);
  model_->setSort(SortKey::subject);  // sorted whole
  EXPECT_EQ(model_->visible(), kept);
  answerAll();
}

// The list takes batches in when it is read; what else arrives in between waits for the next
// batch, as it did when every batch was taken in at once.
TEST_F(MailboxModelListTests, ABodyArrivingAfterAnUnreadBatchJoinsABodySearchAtTheNextBatch) {
  add({mbox("three-batches.mbox", 600)});
  model_->setScope(SearchScope::body);
  model_->setQuery("zebra");
  answerBatch();  // not read
  model_->load(0, [](MailboxModel::LoadResult) {});
  LoadedMessage zebra;
  zebra.message.text = "a zebra";
  client_.answerLoad(ParseClient::LoadOutcome::loaded(std::move(zebra)));
  EXPECT_TRUE(model_->visible().empty());
  answerBatch();
  EXPECT_EQ(model_->visible(), std::vector<std::int64_t>{0});
  answerAll();
}

TEST_F(MailboxModelListTests, TitleNamesTheSelectionTheOnlySourceOrAllMessages) {
  auto package = folder_.folder("Archive.MBOX");
  folder_.write("Archive.MBOX/mbox", "From a\nSubject: x\n\nbody\n");
  add({package});
  EXPECT_EQ(model_->listTitle(), "Archive");
  add({mbox(".mbox", 1)});  // too short to lose its ending
  EXPECT_EQ(model_->listTitle(), ".mbox");
  model_->setSelectedNode(std::nullopt);
  EXPECT_EQ(model_->listTitle(), "All messages");
  model_->setSelectedNode(99);
  EXPECT_EQ(model_->listTitle(), "All messages");
  answerAll();
}

TEST_F(MailboxModelListTests, NoticesCountFailedRowsOfTheListAndNameTheirFolders) {
  for (std::string name : {"A", "B", "C", "D", "E"}) {
    folder_.write("top/" + name + "/1.eml", "Subject: x\r\n\r\n");
    folder_.write("top/" + name + "/2.eml", "Subject: x\r\n\r\n");
  }
  add({folder_.path() / "top"}, true);
  ASSERT_EQ(model_->rows().size(), 10u);  // A/1, A/2, B/1 …
  answerBatchWith({failed(), failed(), failed(), summary("fine"), summary("fine"), summary("fine"), summary("fine"),
                   summary("fine"), summary("fine"), summary("fine")});
  EXPECT_EQ(model_->notices(), std::vector<std::string>{"3 emails in “A” and “B” can’t be opened. They’re marked in the list."});

  failLoad(6, Kind::fileGone);
  failLoad(8, Kind::cannotOpen);
  failLoad(9, Kind::fileGone);
  EXPECT_EQ(model_->notices(), (std::vector<std::string>{
                                   "2 emails are no longer in “D” and “E”",
                                   "4 emails in “A”, “B” and “E” can’t be opened. They’re marked in the list.",
                               }));
  failLoad(7, Kind::damaged);
  failLoad(4, Kind::damaged);
  EXPECT_EQ(model_->notices()[1],
            "6 emails in “A”, “B” and 3 other folders can’t be opened. They’re marked in the list.");

  // Selecting a folder leaves its own name out: the title already says it.
  model_->setSelectedNode(model_->rows()[6].node);
  EXPECT_EQ(model_->notices(), (std::vector<std::string>{"1 email is no longer in the folder",
                                                         "1 email can’t be opened. It’s marked in the list."}));
  model_->setSelectedNode(std::nullopt);
  model_->setQuery("nothing matches");
  EXPECT_TRUE(model_->notices().empty());
}

TEST_F(MailboxModelListTests, AFailedStandaloneFileIsNamedNowhere) {
  add({eml("lone.eml")});
  answerBatchWith({failed()});
  EXPECT_EQ(model_->notices(), std::vector<std::string>{"1 email can’t be opened. It’s marked in the list."});
  EXPECT_TRUE(model_->isSingleMessage());
  model_->retry(0);
  answerBatchWith({summary("fine")});
  failLoad(0, Kind::fileGone);
  EXPECT_EQ(model_->notices(), std::vector<std::string>{"1 email is no longer in the folder"});
}

TEST_F(MailboxModelListTests, PlacesQuoteEachNameOnceAndCountTheRest) {
  using V = std::vector<std::string>;
  EXPECT_EQ(MailboxModel::places({}), std::nullopt);
  EXPECT_EQ(MailboxModel::places(V{"A", "A"}), "“A”");
  EXPECT_EQ(MailboxModel::places(V{"A", "B", "A"}), "“A” and “B”");
  EXPECT_EQ(MailboxModel::places(V{"A", "B", "C"}), "“A”, “B” and “C”");
  EXPECT_EQ(MailboxModel::places(V{"A", "B", "C", "D"}), "“A”, “B” and 2 other folders");
  V many;
  for (int i = 0; i < 1002; ++i) many.push_back(std::to_string(i));
  EXPECT_EQ(MailboxModel::places(many), "“0”, “1” and 1,000 other folders");
}

}  // namespace
}  // namespace letterwise
