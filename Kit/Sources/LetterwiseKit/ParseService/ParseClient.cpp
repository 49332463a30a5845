#include "LetterwiseKit/ParseService/ParseClient.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "LetterwiseKit/ParseService/WindowCopy.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise {
namespace {

using Kind = MessageProblem::Kind;

constexpr double bytesPerMegabyte = 1024.0 * 1024.0;
// The pace of the slowest service at its slowest rows (header blocks of address lists with
// encoded names, on a busy machine), well under a tenth of what it reads on a quiet one.
constexpr double slowestSummaryBytesPerSecond = 256.0 * 1024.0;
// What a row costs beyond its bytes: opening, recognising and answering it.
constexpr std::int64_t bytesPerRow = 1024;

std::string describe(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->sentence();
  return error.what();
}

bool isMbox(const MessageLocation& location) { return location.kind == MessageLocation::Case::mbox; }

ByteSpan spanOf(const MessageLocation& location, std::int64_t file) {
  if (isMbox(location)) return ByteSpan{file, location.start, location.end - location.start};
  return ByteSpan{file, 0, std::nullopt};
}

MessageProblem wrongQuestion() {
  return MessageProblem(Kind::internalError, "The parse service answered the wrong question.");
}

// One row per location: the opening problem where the file did not open, else the next
// reply row; rows beyond the locations are ignored.
std::vector<MessageSummary> merge(const std::vector<std::optional<MessageProblem>>& openingProblems,
                                  std::vector<MessageSummary> rows) {
  std::vector<MessageSummary> merged;
  merged.reserve(openingProblems.size());
  std::size_t next = 0;
  for (const auto& problem : openingProblems) {
    if (problem) {
      merged.push_back(MessageSummary::failed(*problem));
    } else if (next < rows.size()) {
      merged.push_back(std::move(rows[next++]));
    } else {
      merged.push_back(
          MessageSummary::failed(MessageProblem(Kind::internalError, "The parse service returned too few rows.")));
    }
  }
  return merged;
}

std::vector<MessageSummary> failedRows(std::size_t count, const MessageProblem& problem) {
  return std::vector<MessageSummary>(count, MessageSummary::failed(problem));
}

bool isCompoundFileAt(int fd, std::int64_t offset) {
  static constexpr std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::uint8_t head[sizeof signature] = {};
  return ::pread(fd, head, sizeof head, offset) == static_cast<ssize_t>(sizeof head) &&
         std::equal(std::begin(head), std::end(head), std::begin(signature));
}

// What the service reads to make a message's row: the header block of an Internet message
// (or the whole message when it is shorter), an Outlook file whole.
std::int64_t rowBytes(const MessageLocation& location, int fd, const MailboxLimits& limits) {
  std::int64_t size = 0;
  if (location.kind == MessageLocation::Case::mbox) {
    size = location.end - location.start;
  } else {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return bytesPerRow;
    size = info.st_size;
    if (isCompoundFileAt(fd, 0)) return bytesPerRow + std::min(size, limits.maxMsgBytesToList);
  }
  return bytesPerRow + std::clamp<std::int64_t>(size, 0, limits.maxHeaderBytes);
}

// Completions for `parts` consecutive parts of one batch: each takes its part's rows, and
// `completion` runs once, with every row in order, when the last part is back.
std::vector<ParseClient::SummaryCompletion> joined(std::size_t parts, ParseClient::SummaryCompletion completion) {
  struct Slots {
    std::vector<std::vector<MessageSummary>> rows;
    std::size_t missing;
    ParseClient::SummaryCompletion completion;
  };
  auto slots =
      std::make_shared<Slots>(Slots{std::vector<std::vector<MessageSummary>>(parts), parts, std::move(completion)});
  std::vector<ParseClient::SummaryCompletion> completions;
  completions.reserve(parts);
  for (std::size_t i = 0; i < parts; ++i) {
    completions.push_back([slots, i](std::vector<MessageSummary> rows) {
      slots->rows[i] = std::move(rows);
      if (--slots->missing > 0) return;
      std::vector<MessageSummary> all;
      for (auto& part : slots->rows)
        for (auto& row : part) all.push_back(std::move(row));
      slots->completion(std::move(all));
    });
  }
  return completions;
}

}  // namespace

// The descriptors of one request until the transport takes them over; closed when a request
// ends before it is sent.
class ParseClient::OpenFiles {
 public:
  OpenFiles() = default;
  OpenFiles(OpenFiles&& other) noexcept : fds_(std::exchange(other.fds_, {})) {}
  OpenFiles& operator=(OpenFiles&&) = delete;
  ~OpenFiles() { close(); }

  // Opens a message file for the service to read and returns its index. Non-blocking, so
  // that a path that has turned into a pipe since it was listed cannot hold up the main
  // queue; the service reads regular files by positioned reads, which the flag does not
  // change. Throws the opening problem.
  std::int64_t open(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw MessageProblem::opening(path, PlatformError::reading(path, errno));
    fds_.push_back(fd);
    return static_cast<std::int64_t>(fds_.size()) - 1;
  }

  int descriptor(std::int64_t index) const { return fds_[static_cast<std::size_t>(index)]; }
  // Closes the file opened last, which the request will not name after all.
  void closeLast() {
    ::close(fds_.back());
    fds_.pop_back();
  }

  std::vector<int> release() { return std::exchange(fds_, {}); }
  void close() {
    for (int fd : release()) ::close(fd);
  }

 private:
  std::vector<int> fds_;
};

ParseClient::ParseClient(std::unique_ptr<ParseTransport> transport, Timing timing, MainQueue& mainQueue)
    : transport_(std::move(transport)),
      timing_(timing),
      mainQueue_(mainQueue),
      self_(std::make_shared<ParseClient*>(this)) {}

ParseClient::ParseClient(MainQueue& mainQueue) : ParseClient(nullptr, Timing::standard(), mainQueue) {}

ParseClient::~ParseClient() { *self_ = nullptr; }

ParseClient::Owner ParseClient::newOwner() {
  static std::atomic<Owner> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void ParseClient::summarize(std::vector<MessageLocation> locations, Owner owner, SummaryCompletion completion) {
  batches_.push_back(SummaryBatch{owner, std::move(locations), std::move(completion)});
  pump();
}

void ParseClient::load(MessageLocation location, std::optional<std::int64_t> byteLimit, Owner owner,
                       LoadCompletion completion) {
  auto waiting = std::find_if(pendingLoads_.begin(), pendingLoads_.end(),
                              [owner](const PendingLoad& load) { return load.owner == owner; });
  if (waiting != pendingLoads_.end()) {
    LoadCompletion superseded = std::move(waiting->completion);
    pendingLoads_.erase(waiting);
    Handle alive = self_;
    superseded(LoadOutcome::superseded());
    if (!*alive) return;
  }
  pendingLoads_.push_back(PendingLoad{owner, std::move(location), byteLimit, std::move(completion)});
  pump();
}

void ParseClient::previews(std::vector<PreviewJob> jobs, Owner owner, PreviewCompletion completion) {
  std::unordered_set<std::int64_t> wanted;
  for (const auto& job : jobs) wanted.insert(job.key);

  std::deque<PendingPreview> others;
  std::map<std::size_t, PendingPreview> dropped;  // by queue position, so they complete in queue order
  std::unordered_map<std::int64_t, std::pair<std::size_t, PendingPreview>> reusable;
  for (std::size_t i = 0; i < pendingPreviews_.size(); ++i) {
    PendingPreview& entry = pendingPreviews_[i];
    if (entry.owner != owner) {
      others.push_back(std::move(entry));
    } else if (wanted.contains(entry.job.key) && !reusable.contains(entry.job.key)) {
      reusable.emplace(entry.job.key, std::pair{i, std::move(entry)});
    } else {
      dropped.emplace(i, std::move(entry));
    }
  }

  if (busy_ && previewInFlight_ && previewInFlight_->first == owner) {
    std::int64_t inFlight = previewInFlight_->second;
    std::erase_if(jobs, [inFlight](const PreviewJob& job) { return job.key == inFlight; });
  }

  std::deque<PendingPreview> mine;
  for (auto& job : jobs) {
    auto reused = reusable.find(job.key);
    if (reused != reusable.end()) {
      mine.push_back(std::move(reused->second.second));
      reusable.erase(reused);
    } else {
      mine.push_back(PendingPreview{owner, std::move(job), completion});
    }
  }
  // A waiting entry that no job took (its key is in flight) would otherwise never complete.
  for (auto& [key, entry] : reusable) dropped.emplace(entry.first, std::move(entry.second));

  pendingPreviews_ = std::move(others);
  for (auto& entry : mine) pendingPreviews_.push_back(std::move(entry));

  previewsCancelled_ += static_cast<std::int64_t>(dropped.size());
  Handle alive = self_;
  for (auto& [position, entry] : dropped) entry.completion(entry.job.key, PreviewOutcome::cancelled());
  if (*alive) pump();
}

void ParseClient::cancelAll(Owner owner) {
  auto isOwners = [owner](const auto& entry) { return entry.owner == owner; };
  std::erase_if(batches_, isOwners);
  std::erase_if(pendingLoads_, isOwners);
  std::erase_if(pendingPreviews_, isOwners);
}

bool ParseClient::isIdle() const {
  return !busy_ && batches_.empty() && pendingLoads_.empty() && pendingPreviews_.empty();
}

MessageProblem ParseClient::explain(const TransportFailure& failure, double seconds) {
  auto n = [seconds] { return std::to_string(std::llround(seconds)); };
  switch (failure.kind) {
    case TransportFailure::Kind::stopped:
      return MessageProblem(Kind::stopped, "The parse service stopped within its " + n() +
                                               " s watchdog: the watchdog fired, or the parser crashed.");
    case TransportFailure::Kind::timedOut:
      return MessageProblem(Kind::stopped,
                            "The parse service did not answer within " + n() + " s and was disconnected.");
    case TransportFailure::Kind::unavailable:
      break;
  }
  return MessageProblem(Kind::internalError, "The parse service could not be used: " + failure.text);
}

// A loop rather than a call per finished send, so that a long run of files that fail to
// open does not nest one call deeper for each.
void ParseClient::pump() {
  Handle alive = self_;  // a completion run by a send may release the client
  while (*alive && !busy_) {
    if (!pendingLoads_.empty()) {
      PendingLoad next = std::move(pendingLoads_.front());
      pendingLoads_.pop_front();
      send(std::move(next));
    } else if (!batches_.empty()) {
      SummaryBatch next = std::move(batches_.front());
      batches_.pop_front();
      send(std::move(next));
    } else if (!pendingPreviews_.empty()) {
      PendingPreview next = std::move(pendingPreviews_.front());
      pendingPreviews_.pop_front();
      send(std::move(next));
    } else {
      return;
    }
  }
}

double ParseClient::loadSeconds(const MessageLocation& location) const {
  double megabytes = static_cast<double>(location.byteCount().value_or(0)) / bytesPerMegabyte;
  return std::min(timing_.loadBaseSeconds + timing_.loadSecondsPerMegabyte * megabytes, timing_.loadMaxSeconds);
}

void ParseClient::send(PendingLoad load) {
  if (startFailure_) {
    load.completion(LoadOutcome::failed(explain(*startFailure_, loadSeconds(load.location))));
    return;
  }
  OpenFiles files;
  try {
    files.open(load.location.url);
  } catch (const MessageProblem& problem) {
    load.completion(LoadOutcome::failed(problem));
    return;
  }
  LoadItem item{spanOf(load.location, 0), isMbox(load.location), load.location.url.filename().string(), load.byteLimit};
  double seconds = loadSeconds(load.location);
  busy_ = true;
  ++sent_.loads;
  std::weak_ptr<ParseClient*> weak = self_;
  dispatch(ParseEnvelope{seconds, ParseRequest::load(std::move(item))}, std::move(files), seconds,
           [weak, seconds, completion = std::move(load.completion)](Result result, bool) {
             auto self = weak.lock();
             if (!self || !*self) return;
             ParseClient& client = **self;
             client.busy_ = false;
             LoadOutcome outcome = std::visit(
                 [seconds](auto& value) {
                   using T = std::decay_t<decltype(value)>;
                   if constexpr (std::is_same_v<T, TransportFailure>) {
                     return LoadOutcome::failed(explain(value, seconds));
                   } else if (auto* loaded = std::get_if<ParseReply::Loaded>(&value.value)) {
                     return LoadOutcome::loaded(std::move(loaded->message));
                   } else if (auto* failed = std::get_if<ParseReply::Failed>(&value.value)) {
                     return LoadOutcome::failed(std::move(failed->problem));
                   } else {
                     return LoadOutcome::failed(wrongQuestion());
                   }
                 },
                 result);
             completion(std::move(outcome));
             if (*self) client.pump();
           });
}

std::int64_t ParseClient::summaryBatchBytes() const {
  const double bytes = timing_.summarySeconds * slowestSummaryBytesPerSecond;
  // A watchdog that is no number of seconds bounds nothing.
  if (!std::isfinite(bytes) || bytes >= 0x1p62) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::max(bytes, 0.0));
}

void ParseClient::send(SummaryBatch batch) {
  if (startFailure_) {
    batch.completion(failedRows(batch.locations.size(), explain(*startFailure_, timing_.summarySeconds)));
    return;
  }
  const MailboxLimits limits = MailboxLimits::standard();
  const std::int64_t budget = summaryBatchBytes();
  OpenFiles files;
  std::unordered_map<std::string, std::int64_t> handleOf;
  std::vector<std::optional<MessageProblem>> openingProblems(batch.locations.size());
  std::vector<SummaryItem> items;
  items.reserve(batch.locations.size());
  std::int64_t bytes = 0;
  std::size_t taken = 0;
  for (; taken < batch.locations.size(); ++taken) {
    const MessageLocation& location = batch.locations[taken];
    auto known = handleOf.find(location.url.native());
    std::int64_t handle = 0;
    bool opened = false;
    if (known != handleOf.end()) {
      handle = known->second;
    } else {
      try {
        handle = files.open(location.url);
      } catch (const MessageProblem& problem) {
        openingProblems[taken] = problem;
        continue;
      }
      opened = true;
    }
    // The batch ends before the row that would take it past what fits its watchdog; the
    // rows left go next, as a batch of their own.
    const std::int64_t cost = rowBytes(location, files.descriptor(handle), limits);
    if (!items.empty() && bytes + cost > budget) {
      if (opened) files.closeLast();
      break;
    }
    if (opened) handleOf.emplace(location.url.native(), handle);
    bytes += cost;
    items.push_back(SummaryItem{spanOf(location, handle), isMbox(location)});
  }
  if (taken < batch.locations.size()) {
    auto parts = joined(2, std::move(batch.completion));
    SummaryBatch rest{batch.owner,
                      std::vector<MessageLocation>(
                          std::make_move_iterator(batch.locations.begin() + static_cast<std::ptrdiff_t>(taken)),
                          std::make_move_iterator(batch.locations.end())),
                      std::move(parts[1])};
    batch.locations.resize(taken);
    openingProblems.resize(taken);
    batch.completion = std::move(parts[0]);
    batches_.push_front(std::move(rest));
  }

  if (items.empty()) {
    files.close();
    batch.completion(merge(openingProblems, {}));
    return;
  }

  std::size_t itemCount = items.size();
  busy_ = true;
  ++sent_.summaries;
  std::weak_ptr<ParseClient*> weak = self_;
  double seconds = timing_.summarySeconds;
  dispatch(ParseEnvelope{seconds, ParseRequest::summarize(std::move(items))}, std::move(files), seconds,
           [weak, seconds, itemCount, openingProblems = std::move(openingProblems), batch = std::move(batch)](
               Result result, bool startFailed) mutable {
             auto self = weak.lock();
             if (!self || !*self) return;
             ParseClient& client = **self;
             client.busy_ = false;
             if (auto* failure = std::get_if<TransportFailure>(&result)) {
               // A service that cannot start fails every row alike; no row is to blame.
               if (startFailed || batch.locations.size() < 2) {
                 batch.completion(merge(openingProblems, failedRows(itemCount, explain(*failure, seconds))));
                 if (*self) client.pump();
               } else {
                 client.split(std::move(batch));
               }
               return;
             }
             auto& reply = std::get<ParseReply>(result);
             std::vector<MessageSummary> rows;
             if (auto* summaries = std::get_if<ParseReply::Summaries>(&reply.value)) {
               rows = std::move(summaries->summaries);
             } else if (auto* failed = std::get_if<ParseReply::Failed>(&reply.value)) {
               rows = failedRows(itemCount, failed->problem);
             } else {
               rows = failedRows(itemCount, wrongQuestion());
             }
             batch.completion(merge(openingProblems, std::move(rows)));
             if (*self) client.pump();
           });
}

// Retries a batch message by message, ahead of every waiting batch, so that one file that
// stops the service fails only its own row. The batch's completion runs once, with every
// row, when the last of them is back.
void ParseClient::split(SummaryBatch batch) {
  auto completions = joined(batch.locations.size(), std::move(batch.completion));
  std::vector<SummaryBatch> singles;
  singles.reserve(batch.locations.size());
  for (std::size_t i = 0; i < batch.locations.size(); ++i)
    singles.push_back(SummaryBatch{batch.owner, {std::move(batch.locations[i])}, std::move(completions[i])});
  batches_.insert(batches_.begin(), std::make_move_iterator(singles.begin()), std::make_move_iterator(singles.end()));
  pump();
}

void ParseClient::send(PendingPreview preview) {
  if (startFailure_) {
    preview.completion(preview.job.key, PreviewOutcome::failed());
    return;
  }
  OpenFiles files;
  try {
    files.open(preview.job.location.url);
  } catch (const MessageProblem&) {
    preview.completion(preview.job.key, PreviewOutcome::failed());
    return;
  }
  busy_ = true;
  previewInFlight_ = std::pair{preview.owner, preview.job.key};
  ++sent_.previews;
  PreviewItem item{spanOf(preview.job.location, 0), isMbox(preview.job.location)};
  std::weak_ptr<ParseClient*> weak = self_;
  double seconds = timing_.previewSeconds;
  dispatch(ParseEnvelope{seconds, ParseRequest::preview(std::move(item))}, std::move(files), seconds,
           [weak, key = preview.job.key, completion = std::move(preview.completion)](Result result, bool) {
             auto self = weak.lock();
             if (!self || !*self) return;
             ParseClient& client = **self;
             client.busy_ = false;
             client.previewInFlight_.reset();
             PreviewOutcome outcome = PreviewOutcome::failed();
             if (auto* reply = std::get_if<ParseReply>(&result)) {
               if (auto* previewed = std::get_if<ParseReply::Previewed>(&reply->value))
                 outcome = PreviewOutcome::text(std::move(previewed->line));
             }
             completion(key, std::move(outcome));
             if (*self) client.pump();
           });
}

void ParseClient::noteStart(const Result& result, bool startFailed) {
  if (std::holds_alternative<ParseReply>(result)) startRetrySeconds_ = firstStartRetrySeconds;
  if (!startFailed) return;
  startFailure_ = std::get<TransportFailure>(result);
  std::weak_ptr<ParseClient*> weak = self_;
  startRetry_ = mainQueue_.after(startRetrySeconds_, [weak] {
    auto self = weak.lock();
    if (!self || !*self) return;
    (*self)->startFailure_.reset();
    (*self)->pump();
  });
  startRetrySeconds_ = std::min(2 * startRetrySeconds_, lastStartRetrySeconds);
}

void ParseClient::dispatch(const ParseEnvelope& envelope, OpenFiles files, double seconds,
                           std::function<void(Result, bool startFailed)> completion) {
  std::string text;
  try {
    text = encodeParseEnvelope(envelope);
  } catch (const std::exception& error) {
    files.close();
    completion(TransportFailure::unavailable(describe(error)), false);
    return;
  }
  MainQueue* mainQueue = &mainQueue_;
  std::weak_ptr<ParseClient*> weak = self_;
  transport_->send(
      Bytes(text.begin(), text.end()), files.release(), seconds + timing_.grace,
      [mainQueue, weak, completion = std::move(completion)](ParseTransport::Result answer) {
        // Decoded on the transport's thread; only the main queue touches the client.
        Result result = TransportFailure::stopped();
        // Only the transport says the service could not be used; an answer that cannot be
        // read came from a service that runs.
        bool startFailed = false;
        if (auto* failure = std::get_if<TransportFailure>(&answer)) {
          startFailed = failure->kind == TransportFailure::Kind::unavailable;
          result = std::move(*failure);
        } else {
          const Bytes& bytes = std::get<Bytes>(answer);
          try {
            result = decodeParseReply(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
          } catch (...) {
            // Said as what happened, in the ordinary problem panel: the file is not to blame.
            result = ParseReply::failed(MessageProblem(Kind::internalError, std::string(WindowCopy::unreadableAnswer)));
          }
        }
        mainQueue->async([weak, completion, startFailed, result = std::move(result)]() {
          if (auto self = weak.lock(); self && *self) (*self)->noteStart(result, startFailed);
          completion(result, startFailed);
        });
      });
}

}  // namespace letterwise
