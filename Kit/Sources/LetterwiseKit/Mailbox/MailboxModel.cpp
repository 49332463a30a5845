/*
 * Turns paths into rows and keeps the list of them current. add gives each item an identity key,
 * builds it on the serial queue and posts the results to the main queue, where adopt appends nodes
 * and rows and sendBatches asks the client for the summaries that fill stores. The counters
 * sourcesOpening_ and batchesOutstanding_ rise when work is handed out and fall when it comes
 * back, and onIdle waits until both are zero. Rows taken out stay in rows_ and are only marked in
 * removed_, so ids held by work under way stay valid.
 */
#include "LetterwiseKit/Mailbox/MailboxModel.hpp"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise {

namespace fs = std::filesystem;

std::optional<MessageProblem> MailboxModel::Row::failure() const {
  if (loadFailure) return loadFailure;
  if (summary) return summary->failure;
  return std::nullopt;
}

bool MailboxModel::Row::hasAttachments() const {
  // The parsed message's answer wins even when it is false; with neither it nor a summary the row
  // counts as having none.
  if (parsedHasAttachments) return *parsedHasAttachments;
  return summary && summary->hasAttachments;
}

std::shared_ptr<MailboxModel> MailboxModel::make(ParseClient& client, MainQueue& mainQueue, MailboxLimits limits) {
  // make_shared can only call a public constructor, hence the private tag type. The shared_ptr is
  // needed: without one, weak_from_this in add and sendBatches would give an expired pointer and
  // their results would be dropped.
  return std::make_shared<MailboxModel>(Private{}, client, mainQueue, limits);
}

MailboxModel::MailboxModel(Private, ParseClient& client, MainQueue& mainQueue, MailboxLimits limits)
    : limits_(limits),
      client_(client),
      mainQueue_(mainQueue),
      owner_(ParseClient::newOwner()),
      buildQueue_(std::make_shared<SerialQueue>("app.letterwise.mailbox.build")) {}

// A model let go without close() leaves no waiting work behind to keep the service busy.
MailboxModel::~MailboxModel() { client_.cancelAll(owner_); }

std::string MailboxModel::identityKey(const fs::path& item) {
  std::error_code error;
  fs::path absolute = fs::absolute(item, error);
  if (error) absolute = item;
  fs::path normal = absolute.lexically_normal();
  // "/a/b/" and "/a/b" are one item.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  // realpath returns memory from malloc, so the result is copied into a string before it is freed.
  if (char* resolved = ::realpath(normal.c_str(), nullptr)) {
    std::string key(resolved);
    ::free(resolved);
    return key;
  }
  return normal.string();
}

std::vector<std::string> MailboxModel::messageKeys(const std::vector<BuiltSource::Message>& messages) {
  // Messages of one mailbox file share a path, so each distinct path is resolved once, however
  // many messages it holds.
  std::unordered_map<std::string, std::string> resolved;
  std::vector<std::string> keys;
  keys.reserve(messages.size());
  for (const auto& message : messages) {
    const MessageLocation& location = message.location;
    auto [entry, isNew] = resolved.try_emplace(location.url.string());
    if (isNew) entry->second = identityKey(location.url);
    if (location.kind == MessageLocation::Case::file) {
      keys.push_back(entry->second);
    } else {
      // The byte range tells messages of one file apart: bytes 0 to 512 of /m/in.mbox give
      // "/m/in.mbox#0-512".
      keys.push_back(entry->second + "#" + std::to_string(location.start) + "-" + std::to_string(location.end));
    }
  }
  return keys;
}

void MailboxModel::report(const Change& change) {
  if (!onChange) return;
  auto callback = onChange;  // the callback may replace itself
  callback(change);
}

void MailboxModel::becameIdleMaybe() {
  if (sendingBatches_ || sourcesOpening_ > 0 || batchesOutstanding_ > 0 || !onIdle) return;
  // Called through a copy, as in report, since the callback may replace or clear onIdle while it
  // runs.
  auto callback = onIdle;
  callback();
}

void MailboxModel::add(const std::vector<fs::path>& items, bool includeSubfolders) {
  std::vector<std::pair<fs::path, std::string>> wanted;
  for (const auto& item : items) {
    std::string key = identityKey(item);
    // An item still being built is passed over. Its key goes into opening_ below, so the same item
    // given twice in one call is built once too.
    if (opening_.contains(key)) continue;
    if (auto root = rootsByIdentity_.find(key); root != rootsByIdentity_.end()) {
      reveal({ListedKind::root, root->second});
      continue;
    }
    opening_.insert(key);
    ++sourcesOpening_;
    wanted.emplace_back(item, std::move(key));
  }
  if (wanted.empty()) return;
  // One build for every item opened together. The build works on copies and holds the model
  // weakly; it only looks whether the model is still there, so the model is never let go on
  // the build queue. What is built goes to the main queue every so often, so that a long
  // list fills in as it is built while the window goes on answering.
  std::weak_ptr<MailboxModel> weak = weak_from_this();
  // The reference capture binds to the main queue itself, not to the model's member, so it stays
  // valid after the model is gone.
  buildQueue_->async([weak, &mainQueue = mainQueue_, wanted = std::move(wanted), includeSubfolders, limits = limits_] {
    constexpr auto handOverEvery = std::chrono::milliseconds(250);
    std::vector<Opened> opened;
    auto handOver = [&] {
      // The exchange leaves an empty vector behind, so the next hand-over carries only sources
      // built since this one.
      mainQueue.async([weak, opened = std::exchange(opened, {}), includeSubfolders]() mutable {
        if (auto self = weak.lock()) self->adopt(std::move(opened), includeSubfolders);
      });
    };
    auto last = std::chrono::steady_clock::now();
    for (const auto& [item, key] : wanted) {
      if (weak.expired()) return;
      BuiltSource built = SourceBuilder::build(item, includeSubfolders, limits);
      std::vector<std::string> keys = messageKeys(built.messages);
      opened.push_back({std::move(built), key, std::move(keys)});
      // The time is looked at only between items, so one slow item is never split. With items of
      // 100 ms each, the first hand-over comes after the third, at about 300 ms.
      if (std::chrono::steady_clock::now() - last >= handOverEvery) {
        handOver();
        last = std::chrono::steady_clock::now();
      }
    }
    // Sends what was built since the last timed hand-over; without this the last sources would
    // stay in opening_ for good.
    if (!opened.empty()) handOver();
  });
}

void MailboxModel::adopt(std::vector<Opened> opened, bool includeSubfolders) {
  // Rows from here on are new, and they are the ones sendBatches asks about at the end.
  const auto first = static_cast<std::int64_t>(rows_.size());
  std::optional<std::int64_t> added;  // the root of the last source added
  std::optional<std::int64_t> known;  // the first row of the last source listed already
  bool noticed = false;
  for (Opened& source : opened) {
    BuiltSource& built = source.built;
    // Done before any of the early exits below, so a source that fails or is listed already also
    // stops counting as opening and can be added again.
    sourcesOpening_ = std::max<std::int64_t>(0, sourcesOpening_ - 1);
    opening_.erase(source.key);

    auto takeNotices = [this, &built] {
      sourceNotices_.insert(sourceNotices_.end(), built.notices.begin(), built.notices.end());
      noticeDetails_.insert(noticeDetails_.end(), built.noticeDetails.begin(), built.noticeDetails.end());
    };
    if (built.failure || built.nodes.empty()) {
      if (built.failure) sourceNotices_.push_back(*built.failure);
      takeNotices();
      noticed = true;
      continue;
    }

    const std::size_t count = std::min(source.messages.size(), built.messages.size());
    std::vector<std::int64_t> listed;
    for (std::size_t i = 0; i < count; ++i)
      if (auto row = rowsByMessage_.find(source.messages[i]); row != rowsByMessage_.end())
        listed.push_back(row->second);
    // Nothing is adopted when every message is listed already; the first is kept to be revealed. A
    // source without messages does not count as such and still gets its node.
    if (!listed.empty() && listed.size() == built.messages.size()) {
      known = listed.front();
      continue;
    }

    const auto base = static_cast<std::int64_t>(nodes_.size());
    for (auto& node : built.nodes) {
      // Node indexes in a built source start at 0, so they are shifted to where its nodes land:
      // with 5 nodes present, parent 0 becomes 5 and child 2 becomes 7.
      if (node.parent) *node.parent += base;
      for (auto& child : node.children) child += base;
      nodes_.push_back(std::move(node));
    }
    roots_.push_back(base);
    rootsByIdentity_[source.key] = base;
    rootIncludesSubfolders_[base] = includeSubfolders;
    if (nodes_[static_cast<std::size_t>(base)].kind == SourceNode::Kind::message) standaloneRoots_.insert(base);

    // Rows are copied, not moved, when the list grows (a problem record may throw while
    // moving): the list grows at most once per source, and at least twofold, so that sources
    // of one row each do not copy the whole list each time.
    if (rows_.capacity() < rows_.size() + count) {
      // With 100 rows in a capacity of 100, one more row reserves max(101, 200) = 200.
      const std::size_t capacity = std::max(rows_.size() + count, 2 * rows_.capacity());
      rows_.reserve(capacity);
      sortValues_.reserve(capacity);
      sortDates_.reserve(capacity);
      // The keys' table too, so that it is not rehashed again and again as a long list grows.
      rowsByMessage_.reserve(capacity);
    }
    for (std::size_t i = 0; i < count; ++i) {
      // The id offered is the current row count, so it equals the position the row takes below. A
      // key already present keeps its old id, which also catches a message repeated within one
      // source.
      auto [entry, isNew] =
          rowsByMessage_.try_emplace(std::move(source.messages[i]), static_cast<std::int64_t>(rows_.size()));
      if (!isNew) continue;  // listed already, under its old node
      Row row;
      row.id = entry->second;
      row.location = std::move(built.messages[i].location);
      row.node = built.messages[i].node + base;
      rows_.push_back(std::move(row));
      // sortValues_ and sortDates_ are indexed by row id, so both must grow with rows_; the values
      // stay empty until the summary arrives.
      sortValues_.emplace_back();
      sortDates_.push_back(noDate);
      reordered_.push_back(entry->second);
    }
    takeNotices();
    noticed = noticed || !built.notices.empty();
    added = base;
  }

  if (added) {
    recount();
    // With a single root nothing is selected and the whole list shows; with more, the last source
    // added is selected.
    setSelectedNode(roots_.size() < 2 ? std::nullopt : added);
    // setSelectedNode does nothing when the node is unchanged, so the new rows need this call to
    // get into the list.
    refilter();
    report(Change::sources());
  }
  if (noticed) report(Change::notices());
  // An item listed already is shown only when nothing new came in, so it does not take the place
  // of a newly added source.
  if (!added && known) reveal({ListedKind::row, *known});
  if (added) {
    sendingBatches_ = true;
    sendBatches(first);
    sendingBatches_ = false;
  }
  // Also reached when every source failed or was listed already, where no batch will come back to
  // report the idle state.
  becameIdleMaybe();
}

void MailboxModel::sendBatches(std::int64_t first) {
  // At least 1, or a limit of zero would keep the loop below from advancing. For 600 new rows and
  // a size of 250 the batches start at 0, 250 and 500, the last with 100 rows.
  const std::int64_t size = std::max<std::int64_t>(1, limits_.summaryBatchSize);
  const auto end = static_cast<std::int64_t>(rows_.size());
  std::weak_ptr<MailboxModel> weak = weak_from_this();
  for (std::int64_t start = first; start < end; start += size) {
    std::vector<std::int64_t> ids;
    std::vector<MessageLocation> locations;
    for (std::int64_t id = start; id < std::min(start + size, end); ++id) {
      ids.push_back(id);
      locations.push_back(rows_[static_cast<std::size_t>(id)].location);
    }
    // Counted before the request, because the client may answer at once and fill takes the batch
    // off again.
    ++batchesOutstanding_;
    client_.summarize(std::move(locations), owner_, [weak, ids = std::move(ids)](std::vector<MessageSummary> summaries) {
      if (auto self = weak.lock()) self->fill(ids, std::move(summaries));
    });
  }
}

void MailboxModel::fill(const std::vector<std::int64_t>& ids, std::vector<MessageSummary> summaries) {
  batchesOutstanding_ = std::max<std::int64_t>(0, batchesOutstanding_ - 1);
  bool failed = false;
  for (std::size_t i = 0; i < std::min(ids.size(), summaries.size()); ++i) {
    // The ids are still good positions even if rows were removed while the batch was out, because
    // removing never shrinks rows_.
    Row& row = rows_[static_cast<std::size_t>(ids[i])];
    failed = failed || summaries[i].failure.has_value();
    row.summary = std::move(summaries[i]);
    // A copy loaded before the row was known to fail is not served again.
    if (row.summary->failure) forget(row.id);
    // A preview the row already has is kept; the summary's only fills an empty place.
    if (row.summary->preview && !row.preview) {
      row.preview = row.summary->preview;
      row.previewState = PreviewState::done;
    }
    sortValuesChanged(row.id);
  }
  listWaiting_ = true;
  report(Change::rows());
  if (failed) report(Change::notices());
  becameIdleMaybe();
}

void MailboxModel::selectForReveal(std::int64_t node) {
  setSelectedNode(roots_.size() < 2 ? std::nullopt : std::optional(node));
}

void MailboxModel::reveal(Listed listed) {
  if (listed.kind == ListedKind::row) {
    const auto& shown = visible();
    // A row the list shows already is revealed without touching the selected node; only a hidden
    // one moves the selection to its own node.
    if (std::find(shown.begin(), shown.end(), listed.index) != shown.end()) {
      report(Change::reveal(listed.index));
      return;
    }
    selectForReveal(rows_[static_cast<std::size_t>(listed.index)].node);
    report(Change::sources());
    report(Change::reveal(listed.index));
    return;
  }
  selectForReveal(listed.index);
  report(Change::sources());
  // A root with an empty list is selected, but there is no row to reveal.
  if (!visible().empty()) report(Change::reveal(visible().front()));
}

void MailboxModel::remove(std::int64_t id) {
  if (id < 0 || id >= static_cast<std::int64_t>(rows_.size()) || removed_.contains(id)) return;
  // The row's key stays in rowsByMessage_, so another source holding the same message does not
  // list it again; reopenSource is what drops such keys.
  removed_.insert(id);
  forget(id);
  recount();
  refilter();
  report(Change::sources());
  report(Change::notices());
}

void MailboxModel::reopenSource(std::int64_t id) {
  if (id < 0 || id >= static_cast<std::int64_t>(rows_.size())) return;
  const std::int64_t top = topOf(rows_[static_cast<std::size_t>(id)].node);
  std::optional<fs::path> item;
  // A source dropped by an earlier call is no longer among the roots; item then stays empty and
  // nothing is opened a second time.
  if (auto root = std::find(roots_.begin(), roots_.end(), top); root != roots_.end()) {
    item = nodes_[static_cast<std::size_t>(top)].url;
    roots_.erase(root);
    // Without this, add below would find the old root under the same key and reveal it instead of
    // building the item again.
    std::erase_if(rootsByIdentity_, [top](const auto& entry) { return entry.second == top; });
  }
  for (const Row& row : rows_) {
    if (removed_.contains(row.id) || !isAtOrBelow(row.node, top)) continue;
    removed_.insert(row.id);
    forget(row.id);
  }
  // Keys of removed rows must go before the new build is adopted, or adopt would take the messages
  // as listed already and make no rows for them.
  std::erase_if(rowsByMessage_, [this](const auto& entry) { return removed_.contains(entry.second); });
  if (selectedNode_ && isAtOrBelow(*selectedNode_, top)) {
    selectedNode_.reset();
    refilter();
  }
  recount();
  refilter();
  report(Change::sources());
  report(Change::notices());
  if (item) {
    auto subfolders = rootIncludesSubfolders_.find(top);
    // Uses the subfolder choice the source was first opened with.
    add({*item}, subfolders != rootIncludesSubfolders_.end() && subfolders->second);
  }
}

void MailboxModel::retry(std::int64_t id) {
  if (id < 0 || id >= static_cast<std::int64_t>(rows_.size())) return;
  Row& row = rows_[static_cast<std::size_t>(id)];
  // Clearing the load failure is enough for a row whose summary is good: the next load no longer
  // answers with the old problem. Only a failed summary needs a new request.
  row.loadFailure.reset();
  if (row.summary && row.summary->failure) {
    // The row leaves its place at the next batch, as when the list had been read already.
    bringListUpToDate();
    row.summary.reset();
    sortValuesChanged(id);
    // Counted like a batch of sendBatches, since the answer goes through fill, which takes one
    // off.
    ++batchesOutstanding_;
    std::weak_ptr<MailboxModel> weak = weak_from_this();
    client_.summarize({row.location}, owner_, [weak, id](std::vector<MessageSummary> summaries) {
      auto self = weak.lock();
      if (!self) return;
      self->fill({id}, std::move(summaries));
      self->report(Change::row(id));
    });
  }
  report(Change::row(id));
  report(Change::notices());
}

void MailboxModel::close() {
  client_.cancelAll(owner_);
  onChange = nullptr;
  onIdle = nullptr;
}

bool MailboxModel::isSingleMessage() const {
  // The root itself has to be a message, so a folder that holds just one does not count.
  return roots_.size() == 1 && totalRows() == 1 && standaloneRoots_.contains(roots_.front());
}

std::int64_t MailboxModel::totalRows() const {
  // The difference holds because removed_ takes only ids that exist in rows_, each once.
  return static_cast<std::int64_t>(rows_.size()) - static_cast<std::int64_t>(removed_.size());
}

void MailboxModel::setSelectedNode(std::optional<std::int64_t> node) {
  if (node == selectedNode_) return;
  selectedNode_ = node;
  refilter();
}

void MailboxModel::setQuery(std::string query) {
  bool same = unicode::canonicallyEquivalent(query, query_);
  // The text is stored as typed even when it is equivalent to the old one; the comparison comes
  // first because it needs the old value.
  query_ = std::move(query);
  if (!same) refilter();
}

void MailboxModel::setSort(SortKey sort) {
  if (sort == sort_) return;
  sort_ = sort;
  // The kept order was sorted by the old key, so it must be marked stale before refilter uses it.
  // Query, scope and node only filter and leave it valid.
  orderValid_ = false;
  refilter();
}

void MailboxModel::setScope(SearchScope scope) {
  if (scope == scope_) return;
  scope_ = scope;
  refilter();
}

}  // namespace letterwise
