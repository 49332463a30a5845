#pragma once

// The mailbox windows' queue of parse-service work: list-row summaries in batches, full
// loads and preview lines. One request is in flight at a time; a waiting load goes before
// any summary batch, a batch before any preview line. The client opens the message files
// itself, because the service reads only through the descriptors it is sent.
//
// Every operation is called on the main queue, and every completion runs there: replies
// asynchronously, and some outcomes before the call that queued the work returns (a
// superseded load, cancelled preview lines, a file that fails to open). No failure is
// thrown: it ends in the outcome or the row.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Mailbox/MessageLocation.hpp"
#include "LetterwiseKit/Mailbox/MessageSummary.hpp"
#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"
#include "LetterwiseKit/ParseService/ParseReply.hpp"
#include "LetterwiseKit/ParseService/ParseTransport.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {

class ParseClient {
 public:
  // Whoever queued the work: each mailbox model takes a value of its own from newOwner(), so
  // a model made where an old one lay never inherits the old one's work. Only compared.
  using Owner = std::uint64_t;
  // A value no earlier call gave, in this process.
  static Owner newOwner();

  // Watchdog times in seconds that the service allows itself per request, and the grace the
  // transport waits on top of them.
  struct Timing {
    double summarySeconds;          // one summary batch, whatever its size
    double loadBaseSeconds;         // a load, fixed part
    double loadSecondsPerMegabyte;  // a load, per MiB of the message
    double loadMaxSeconds;          // a load, at most
    double grace;
    double previewSeconds;  // one preview line

    static Timing standard() { return {10, 20, 1, 300, 5, 2}; }

    friend bool operator==(const Timing&, const Timing&) = default;
  };

  struct LoadOutcome {
    struct Loaded {
      LoadedMessage message;
      friend bool operator==(const Loaded&, const Loaded&) = default;
    };
    struct Failed {
      MessageProblem problem;
      friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Superseded {
      friend bool operator==(const Superseded&, const Superseded&) = default;
    };

    std::variant<Loaded, Failed, Superseded> value;

    static LoadOutcome loaded(LoadedMessage message) { return {Loaded{std::move(message)}}; }
    static LoadOutcome failed(MessageProblem problem) { return {Failed{std::move(problem)}}; }
    static LoadOutcome superseded() { return {Superseded{}}; }

    friend bool operator==(const LoadOutcome&, const LoadOutcome&) = default;
  };

  struct PreviewOutcome {
    struct Text {
      std::optional<std::string> line;  // none: the message gives no line
      friend bool operator==(const Text&, const Text&) = default;
    };
    struct Failed {
      friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Cancelled {
      friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };

    std::variant<Text, Failed, Cancelled> value;

    static PreviewOutcome text(std::optional<std::string> line) { return {Text{std::move(line)}}; }
    static PreviewOutcome failed() { return {Failed{}}; }
    static PreviewOutcome cancelled() { return {Cancelled{}}; }

    friend bool operator==(const PreviewOutcome&, const PreviewOutcome&) = default;
  };

  // One wanted preview line: the caller's key for its row, handed back with the outcome.
  struct PreviewJob {
    std::int64_t key = 0;
    MessageLocation location;
    friend bool operator==(const PreviewJob&, const PreviewJob&) = default;
  };

  struct Job {
    MessageLocation location;
    friend bool operator==(const Job&, const Job&) = default;
  };

  // Requests handed to the transport, by kind.
  struct Sent {
    std::int64_t summaries = 0;
    std::int64_t loads = 0;
    std::int64_t previews = 0;
    friend bool operator==(const Sent&, const Sent&) = default;
  };

  using SummaryCompletion = std::function<void(std::vector<MessageSummary>)>;
  using LoadCompletion = std::function<void(LoadOutcome)>;
  using PreviewCompletion = std::function<void(std::int64_t key, PreviewOutcome)>;

  // `mainQueue` must outlive the transport's answers, as a program's main queue does.
  ParseClient(std::unique_ptr<ParseTransport> transport, Timing timing, MainQueue& mainQueue);
  virtual ~ParseClient();
  ParseClient(const ParseClient&) = delete;
  ParseClient& operator=(const ParseClient&) = delete;

  // One row per location, in location order, through one completion.
  virtual void summarize(std::vector<MessageLocation> locations, Owner owner, SummaryCompletion completion);
  // Replaces the owner's waiting load, which completes as superseded; one in flight is kept.
  virtual void load(MessageLocation location, std::optional<std::int64_t> byteLimit, Owner owner,
                    LoadCompletion completion);
  // Makes these jobs the owner's whole set of wanted preview lines: waiting jobs no longer
  // wanted complete as cancelled, jobs still wanted keep their place in the set's new order
  // and their first completion, and the key in flight is not queued again.
  virtual void previews(std::vector<PreviewJob> jobs, Owner owner, PreviewCompletion completion);
  // Forgets the owner's waiting work without completing it; the request in flight still
  // completes.
  virtual void cancelAll(Owner owner);

  bool isIdle() const;
  const Sent& sent() const { return sent_; }
  std::int64_t previewsCancelled() const { return previewsCancelled_; }
  const Timing& timing() const { return timing_; }

  // The problem a transport failure gives a row or a load that had `seconds` of watchdog.
  static MessageProblem explain(const TransportFailure& failure, double seconds);

  // How many bytes of what the service reads for its rows (an Internet message's header
  // block, an Outlook file whole) a summary batch may hold: what the slowest service reads
  // within the batch's watchdog. A batch is cut short of it, whatever its count.
  std::int64_t summaryBatchBytes() const;
  // While a service that could not start waits to be tried again, every request fails at
  // once with its start failure; the wait starts at the first and doubles up to the last.
  static constexpr double firstStartRetrySeconds = 1;
  static constexpr double lastStartRetrySeconds = 60;
  // The start failure requests fail with until the service is tried again; none while it may
  // be tried.
  const std::optional<TransportFailure>& startFailure() const { return startFailure_; }

 protected:
  // A client without a transport, for stand-ins that answer by themselves and override every
  // operation above.
  explicit ParseClient(MainQueue& mainQueue);

 private:
  struct SummaryBatch {
    Owner owner;
    std::vector<MessageLocation> locations;
    SummaryCompletion completion;
  };
  struct PendingLoad {
    Owner owner;
    MessageLocation location;
    std::optional<std::int64_t> byteLimit;
    LoadCompletion completion;
  };
  struct PendingPreview {
    Owner owner;
    PreviewJob job;
    PreviewCompletion completion;
  };
  // What a request came back with, decoded off the main queue.
  using Result = std::variant<ParseReply, TransportFailure>;
  class OpenFiles;
  using Handle = std::shared_ptr<ParseClient*>;

  void pump();
  void send(PendingLoad load);
  void send(SummaryBatch batch);
  void send(PendingPreview preview);
  // `completion` learns whether the request failed because the service could not start.
  void dispatch(const ParseEnvelope& envelope, OpenFiles files, double seconds,
                std::function<void(Result, bool startFailed)> completion);
  void split(SummaryBatch batch);
  double loadSeconds(const MessageLocation& location) const;
  // After an answer: a reply lets the next start failure wait the shortest time again; a
  // service that could not start is left alone for a while, its failure kept.
  void noteStart(const Result& result, bool startFailed);

  std::unique_ptr<ParseTransport> transport_;
  Timing timing_;
  MainQueue& mainQueue_;
  std::deque<SummaryBatch> batches_;
  std::deque<PendingLoad> pendingLoads_;
  std::deque<PendingPreview> pendingPreviews_;
  std::optional<std::pair<Owner, std::int64_t>> previewInFlight_;
  bool busy_ = false;
  Sent sent_;
  std::int64_t previewsCancelled_ = 0;
  std::optional<TransportFailure> startFailure_;
  double startRetrySeconds_ = firstStartRetrySeconds;
  std::shared_ptr<DelayedTask> startRetry_;
  // Reply handlers hold this weakly; it points at the client until the client goes.
  Handle self_;
};

}  // namespace letterwise
