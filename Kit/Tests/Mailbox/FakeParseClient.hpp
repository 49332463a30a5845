#pragma once

// A parse client that keeps every request until the test answers it, keeping the real
// client's promises: a waiting load is superseded by the owner's next one, a new set of
// wanted preview lines cancels the jobs it leaves out, and cancelAll drops waiting work
// without completing it.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "LetterwiseKit/ParseService/ParseClient.hpp"

namespace letterwise::test {

class FakeParseClient final : public ParseClient {
 public:
  struct Batch {
    Owner owner;
    std::vector<MessageLocation> locations;
    SummaryCompletion completion;
  };
  struct Load {
    Owner owner;
    MessageLocation location;
    std::optional<std::int64_t> byteLimit;
    LoadCompletion completion;
  };
  struct Preview {
    Owner owner;
    PreviewJob job;
    PreviewCompletion completion;
  };

  explicit FakeParseClient(MainQueue& mainQueue) : ParseClient(mainQueue) {}

  void summarize(std::vector<MessageLocation> locations, Owner owner, SummaryCompletion completion) override {
    if (failAtOnce) {
      // As the real client does when none of a batch's files opens.
      std::vector<MessageSummary> rows(locations.size(), MessageSummary::failed(MessageProblem(
                                                              MessageProblem::Kind::fileGone, "gone")));
      completion(std::move(rows));
      return;
    }
    batches.push_back({owner, std::move(locations), std::move(completion)});
  }

  void load(MessageLocation location, std::optional<std::int64_t> byteLimit, Owner owner,
            LoadCompletion completion) override {
    ++loadsAsked;
    auto waiting = std::find_if(loads.begin(), loads.end(), [owner](const Load& load) { return load.owner == owner; });
    if (waiting != loads.end()) {
      auto superseded = std::move(waiting->completion);
      loads.erase(waiting);
      superseded(LoadOutcome::superseded());
    }
    loads.push_back({owner, std::move(location), byteLimit, std::move(completion)});
  }

  void previews(std::vector<PreviewJob> jobs, Owner owner, PreviewCompletion completion) override {
    std::vector<Preview> dropped;
    std::vector<Preview> kept;
    for (auto& preview : waitingPreviews) {
      bool wanted = preview.owner != owner || std::any_of(jobs.begin(), jobs.end(), [&](const PreviewJob& job) {
                      return job.key == preview.job.key;
                    });
      (wanted ? kept : dropped).push_back(std::move(preview));
    }
    for (auto& job : jobs) {
      bool waiting = std::any_of(kept.begin(), kept.end(), [&](const Preview& p) { return p.job.key == job.key; });
      if (!waiting) kept.push_back({owner, std::move(job), completion});
    }
    waitingPreviews = std::move(kept);
    for (auto& preview : dropped) preview.completion(preview.job.key, PreviewOutcome::cancelled());
  }

  void cancelAll(Owner owner) override {
    cancelledOwners.push_back(owner);
    std::erase_if(batches, [owner](const Batch& b) { return b.owner == owner; });
    std::erase_if(loads, [owner](const Load& l) { return l.owner == owner; });
    std::erase_if(waitingPreviews, [owner](const Preview& p) { return p.owner == owner; });
  }

  // Answers the oldest waiting batch.
  void answerBatch(std::vector<MessageSummary> summaries) {
    if (batches.empty()) throw std::logic_error("no summary batch waits");
    Batch batch = std::move(batches.front());
    batches.erase(batches.begin());
    batch.completion(std::move(summaries));
  }
  // Answers the oldest waiting load.
  void answerLoad(LoadOutcome outcome) {
    if (loads.empty()) throw std::logic_error("no load waits");
    Load load = std::move(loads.front());
    loads.erase(loads.begin());
    load.completion(std::move(outcome));
  }
  // Answers the waiting preview job of this key.
  void answerPreview(std::int64_t key, PreviewOutcome outcome) {
    auto it = std::find_if(waitingPreviews.begin(), waitingPreviews.end(),
                           [key](const Preview& p) { return p.job.key == key; });
    if (it == waitingPreviews.end()) throw std::logic_error("no such preview job waits");
    Preview preview = std::move(*it);
    waitingPreviews.erase(it);
    preview.completion(key, std::move(outcome));
  }

  std::vector<Batch> batches;
  std::vector<Load> loads;
  std::vector<Preview> waitingPreviews;
  std::vector<Owner> cancelledOwners;
  int loadsAsked = 0;
  bool failAtOnce = false;
};

}  // namespace letterwise::test
