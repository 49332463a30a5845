#pragma once

// A parse client that answers every batch of summaries on the main queue's next turn, so that
// what a benchmark times is the model's or the window's own work. It loads and previews
// nothing.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"

namespace letterwise::bench {

class InstantClient final : public ParseClient {
 public:
  // `summary(i)` makes the i-th summary handed out, counting from 0 across all batches.
  InstantClient(MainQueue& mainQueue, std::function<MessageSummary(std::size_t)> summary)
      : ParseClient(mainQueue), mainQueue_(mainQueue), summary_(std::move(summary)) {}

  void summarize(std::vector<MessageLocation> locations, Owner, SummaryCompletion completion) override {
    std::vector<MessageSummary> rows;
    rows.reserve(locations.size());
    for (std::size_t i = 0; i < locations.size(); ++i) rows.push_back(summary_(next_++));
    mainQueue_.async([rows = std::move(rows), completion = std::move(completion)]() mutable { completion(std::move(rows)); });
  }
  void load(MessageLocation, std::optional<std::int64_t>, Owner, LoadCompletion) override {}
  void previews(std::vector<PreviewJob>, Owner, PreviewCompletion) override {}
  void cancelAll(Owner) override {}

 private:
  MainQueue& mainQueue_;
  std::function<MessageSummary(std::size_t)> summary_;
  std::size_t next_ = 0;
};

}  // namespace letterwise::bench
