#pragma once

// The model of one mailbox window, free of any widget: the files, folders and mailboxes
// opened into it as one tree of source nodes, one row per message found in them with the
// summary the parse service gave it, the filtered and sorted list the window shows, the
// notices above it, and a small cache of whole messages checked against their files.
//
// It lives on the main queue and in a shared_ptr: building a source runs on the model's own
// serial queue, and that work, its way back and every client completion hold the model
// weakly, so a window that closes in between adopts nothing. Rows and nodes are only
// appended; a row's id is its position and is never reused.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Mailbox/BuiltSource.hpp"
#include "LetterwiseKit/Mailbox/FileFingerprint.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Mailbox/MailboxSearch.hpp"
#include "LetterwiseKit/Mailbox/MessageLocation.hpp"
#include "LetterwiseKit/Mailbox/MessageSummary.hpp"
#include "LetterwiseKit/Mailbox/SourceNode.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "LetterwiseKit/Platform/SerialQueue.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {

class MailboxModel : public std::enable_shared_from_this<MailboxModel> {
 public:
  enum class PreviewState { none, asked, done };
  enum class SortKey { date, sender, subject };
  enum class SearchScope { all, subject, from, body };

  struct Row {
    std::int64_t id = 0;
    MessageLocation location;
    std::int64_t node = 0;
    std::optional<MessageSummary> summary;
    std::optional<MessageProblem> loadFailure;
    std::optional<std::int64_t> flagCount;
    std::optional<std::string> preview;
    PreviewState previewState = PreviewState::none;
    std::optional<bool> parsedHasAttachments;

    // The load's failure, else the summary's.
    std::optional<MessageProblem> failure() const;
    bool isError() const { return failure().has_value(); }
    bool hasAttachments() const;

    friend bool operator==(const Row&, const Row&) = default;
  };

  struct Change {
    enum class Kind {
      row,      // stored values of a row changed
      preview,  // a row's preview line arrived
      reveal,   // show and select a row
      sources,  // nodes, roots, counts or the selected node changed
      rows,     // `visible` was made again
      notices,  // the notices may have changed
    };
    Kind kind = Kind::rows;
    std::optional<std::int64_t> id;  // for row, preview and reveal

    static Change row(std::int64_t id) { return {Kind::row, id}; }
    static Change preview(std::int64_t id) { return {Kind::preview, id}; }
    static Change reveal(std::int64_t id) { return {Kind::reveal, id}; }
    static Change sources() { return {Kind::sources, std::nullopt}; }
    static Change rows() { return {Kind::rows, std::nullopt}; }
    static Change notices() { return {Kind::notices, std::nullopt}; }

    friend bool operator==(const Change&, const Change&) = default;
  };

  struct Progress {
    std::int64_t listed = 0;  // rows not removed that have their summary
    std::int64_t total = 0;   // rows not removed
    friend bool operator==(const Progress&, const Progress&) = default;
  };

  // What a load answers: the message (shared with the cache, never copied), or why it cannot
  // be shown.
  using Message = std::shared_ptr<const LoadedMessage>;
  using LoadResult = std::variant<Message, MessageProblem>;
  using LoadCompletion = std::function<void(LoadResult)>;

  // The client must outlive the model, and the main queue the model's work.
  static std::shared_ptr<MailboxModel> make(ParseClient& client, MainQueue& mainQueue,
                                            MailboxLimits limits = MailboxLimits::standard());
  ~MailboxModel();
  MailboxModel(const MailboxModel&) = delete;
  MailboxModel& operator=(const MailboxModel&) = delete;

  // Sources -------------------------------------------------------------------------------

  // Opens each item as a source, built off the main queue; an item already open is revealed.
  void add(const std::vector<std::filesystem::path>& items, bool includeSubfolders);
  // Takes one row out of the list, for good.
  void remove(std::int64_t id);
  // Drops the source holding the row and opens its top item again: all of its messages come
  // back under new ids.
  void reopenSource(std::int64_t id);
  // Forgets the row's failures, asking for its summary again where that failed.
  void retry(std::int64_t id);
  // Drops the model's waiting client work without its completions, and both callbacks.
  void close();

  bool isEmpty() const { return roots_.empty(); }
  bool isListing() const { return sourcesOpening_ > 0 || batchesOutstanding_ > 0; }
  bool isSingleMessage() const;
  std::int64_t totalRows() const;
  // Sources handed to the build queue and not yet adopted; summary batches not yet filled.
  std::int64_t sourcesOpening() const { return sourcesOpening_; }
  std::int64_t batchesOutstanding() const { return batchesOutstanding_; }

  const MailboxLimits& limits() const { return limits_; }
  const std::vector<SourceNode>& nodes() const { return nodes_; }
  const std::vector<std::int64_t>& roots() const { return roots_; }
  const std::vector<Row>& rows() const { return rows_; }
  const std::vector<std::string>& sourceNotices() const { return sourceNotices_; }
  const std::vector<std::string>& noticeDetails() const { return noticeDetails_; }
  const std::unordered_set<std::int64_t>& removed() const { return removed_; }
  // Batches of summaries only note their rows; the list takes them in when it is next read,
  // so a listing nobody looks at between batches costs one merge, not one per batch.
  const std::vector<std::int64_t>& visible() const;
  ParseClient::Owner owner() const { return owner_; }

  // What the list shows; setting a new value makes the list again (queries compared once
  // composed, so "é" typed either way is the same search).
  const std::optional<std::int64_t>& selectedNode() const { return selectedNode_; }
  const std::string& query() const { return query_; }
  SortKey sort() const { return sort_; }
  SearchScope scope() const { return scope_; }
  void setSelectedNode(std::optional<std::int64_t> node);
  void setQuery(std::string query);
  void setSort(SortKey sort);
  void setScope(SearchScope scope);

  std::function<void(const Change&)> onChange;
  // Called each time nothing is left being opened or summarised.
  std::function<void()> onIdle;

  // Loading ------------------------------------------------------------------------------

  // Answers at once from the row's failure or a kept copy whose file is unchanged, else asks
  // the client and answers on the main queue; a load superseded by a later one never answers.
  void load(std::int64_t id, LoadCompletion completion);
  // The kept message while its file is unchanged; a stale one is forgotten.
  Message keptCopy(std::int64_t id);
  // The kept message without any check, leaving the recency order alone.
  Message cached(std::int64_t id) const;
  // Makes these rows the whole set whose preview lines are wanted.
  void wantPreviews(const std::vector<std::int64_t>& ids);
  bool isBodySearchable(std::int64_t id) const { return bodyText_.contains(id); }

  // A message's text as a body search reads it: the reduced body, paragraph by paragraph.
  static std::string searchableText(const ParsedMessage& message);
  // The start of the body a preview line is made from, pictures and placeholders as spaces.
  static std::string previewSource(const ParsedMessage& message);

  // The list -----------------------------------------------------------------------------

  // Whether the search text holds anything but white space.
  bool searchFiltersList() const;
  // Rows not removed at or below the node; none: every row not removed.
  std::int64_t count(std::optional<std::int64_t> under) const;
  std::string listTitle() const;
  Progress listingProgress() const;
  std::vector<std::string> notices() const;

  // Quoted names joined for a sentence: “A”, “A” and “B”, “A”, “B” and 3 other folders.
  static std::optional<std::string> places(const std::vector<std::string>& names);

  // Where identities come from -------------------------------------------------------------

  // The absolute, normal path with its links resolved; the normal path when resolving fails.
  static std::string identityKey(const std::filesystem::path& item);
  // One key per message: a file's identity, or an mbox file's identity with "#start-end".
  static std::vector<std::string> messageKeys(const std::vector<BuiltSource::Message>& messages);

 private:
  struct Private {};

  // The sort values of a row's summary, made once when it arrives.
  struct SortValues {
    bool summarized = false;
    std::optional<std::string> sender;  // collation key; none without summary
    std::string subject;                // collation key
    std::optional<double> date;
  };

 public:
  MailboxModel(Private, ParseClient& client, MainQueue& mainQueue, MailboxLimits limits);

 private:
  enum class ListedKind { root, row };
  struct Listed {
    ListedKind kind;
    std::int64_t index;
  };

  // One source built off the main queue: its identity key and its messages' keys.
  struct Opened {
    BuiltSource built;
    std::string key;
    std::vector<std::string> messages;
  };
  // Adopts sources built together at once: one listing, one report and one run of batches
  // for all of them, so each source costs the same however many came before it.
  void adopt(std::vector<Opened> opened, bool includeSubfolders);
  void sendBatches(std::int64_t first);
  void fill(const std::vector<std::int64_t>& ids, std::vector<MessageSummary> summaries);
  void reveal(Listed listed);
  void report(const Change& change);
  void becameIdleMaybe();
  void selectForReveal(std::int64_t node);

  // Makes the list again and reports it.
  void refilter();
  void makeList();
  // What makeList gives when only the rows whose values changed since may have moved or
  // changed whether they match: those rows taken out and merged back, nothing else walked.
  void mergeChangedIntoList();
  // Takes in what batches left waiting, before anything else changes what the list holds.
  void bringListUpToDate();
  bool matches(std::int64_t id, const MailboxSearch::Needle& needle) const;
  bool areInOrder(std::int64_t a, std::int64_t b) const;
  bool byDate(std::int64_t a, std::int64_t b) const;
  void sortValuesChanged(std::int64_t id);
  // False when the order was sorted whole rather than merged.
  bool bringOrderUpToDate();
  // Where each of the ids lies in a list sorted by the values the rows had when it was made;
  // ids it does not hold are left out. Sorted.
  std::vector<std::size_t> positionsBeforeChange(const std::vector<std::int64_t>& list,
                                                 const std::vector<std::int64_t>& ids);
  // Takes the entries at `leaving` (ascending positions) out of the sorted list and puts the
  // ids in where they belong.
  void replaceInList(std::vector<std::int64_t>& list, const std::vector<std::size_t>& leaving,
                     std::vector<std::int64_t> ids) const;
  void recount();
  bool isAtOrBelow(std::int64_t node, std::int64_t ancestor) const;
  std::int64_t topOf(std::int64_t node) const;
  std::optional<std::string> folderName(std::int64_t node) const;
  std::string displayName(std::int64_t node) const;

  void remember(std::int64_t id, Message message, std::optional<FileFingerprint> fingerprint);
  void touch(std::int64_t id);
  void forget(std::int64_t id);
  void previewArrived(std::int64_t key, const ParseClient::PreviewOutcome& outcome);

  const MailboxLimits limits_;
  ParseClient& client_;
  MainQueue& mainQueue_;
  const ParseClient::Owner owner_;
  // Shared with the build work, so that a model let go while a source builds does not wait
  // for it: the queue ends after its last item.
  std::shared_ptr<SerialQueue> buildQueue_;

  std::vector<SourceNode> nodes_;
  std::vector<std::int64_t> roots_;
  std::vector<Row> rows_;
  std::vector<std::string> sourceNotices_;
  std::vector<std::string> noticeDetails_;
  std::unordered_set<std::int64_t> removed_;
  std::unordered_map<std::int64_t, bool> rootIncludesSubfolders_;
  std::vector<std::int64_t> visible_;
  std::unordered_set<std::int64_t> standaloneRoots_;
  std::optional<std::int64_t> selectedNode_;
  std::string query_;
  SortKey sort_ = SortKey::date;
  SearchScope scope_ = SearchScope::all;
  std::int64_t sourcesOpening_ = 0;
  std::int64_t batchesOutstanding_ = 0;
  std::unordered_map<std::int64_t, Message> cache_;
  std::vector<std::int64_t> cacheOrder_;  // least recently used first
  std::unordered_map<std::int64_t, FileFingerprint> fingerprints_;
  std::unordered_map<std::int64_t, std::string> bodyText_;
  std::unordered_set<std::string> opening_;
  std::unordered_map<std::string, std::int64_t> rootsByIdentity_;
  std::unordered_map<std::string, std::int64_t> rowsByMessage_;
  std::vector<std::int64_t> counts_;
  // While adopting hands out batches: a batch the client answers at once (its files would not
  // open) must not make the model idle before the adoption says so, once.
  bool sendingBatches_ = false;

  // Every row id in the order of `sort_`, kept between refilters so that a keystroke only
  // filters; rows whose sort values changed since are merged in at the next refilter. The
  // values they had before are kept until then, to find them where they were.
  std::vector<SortValues> sortValues_;
  // The dates again, side by side: the order compares dates most, and a long list's values
  // spread over more memory than the caches hold. NaN for none.
  static constexpr double noDate = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> sortDates_;
  std::vector<std::int64_t> order_;
  bool orderValid_ = false;
  std::vector<std::int64_t> reordered_;
  std::unordered_map<std::int64_t, SortValues> valuesBefore_;
  // Rows whose body text arrived since the list was made: a body search may now find them.
  std::vector<std::int64_t> bodyArrived_;
  // Batches filled since `visible_` was last brought up to date.
  bool listWaiting_ = false;
  locale::NameOrder collation_;
};

template <>
struct EnumNames<MailboxModel::PreviewState> {
  using E = MailboxModel::PreviewState;
  static constexpr std::array<std::pair<E, std::string_view>, 3> table{{
      {E::none, "none"},
      {E::asked, "asked"},
      {E::done, "done"},
  }};
};

template <>
struct EnumNames<MailboxModel::SortKey> {
  using E = MailboxModel::SortKey;
  static constexpr std::array<std::pair<E, std::string_view>, 3> table{{
      {E::date, "Date"},
      {E::sender, "Sender"},
      {E::subject, "Subject"},
  }};
};

template <>
struct EnumNames<MailboxModel::SearchScope> {
  using E = MailboxModel::SearchScope;
  static constexpr std::array<std::pair<E, std::string_view>, 4> table{{
      {E::all, "All"},
      {E::subject, "Subject"},
      {E::from, "From"},
      {E::body, "Body"},
  }};
};

template <>
struct EnumNames<MailboxModel::Change::Kind> {
  using E = MailboxModel::Change::Kind;
  static constexpr std::array<std::pair<E, std::string_view>, 6> table{{
      {E::row, "row"},
      {E::preview, "preview"},
      {E::reveal, "reveal"},
      {E::sources, "sources"},
      {E::rows, "rows"},
      {E::notices, "notices"},
  }};
};

}  // namespace letterwise
