// Whole messages for the reader: loaded through the parse client, kept in a small cache that
// is checked against the file before each reuse, and what a load teaches about its row. Also
// the preview lines of the rows the list shows.

#include <algorithm>
#include <unordered_set>

#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/Mailbox/PreviewText.hpp"
#include "LetterwiseKit/Mailbox/SourceKind.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {

void MailboxModel::load(std::int64_t id, LoadCompletion completion) {
  const Row& row = rows_.at(static_cast<std::size_t>(id));
  if (row.summary && row.summary->failure) return completion(*row.summary->failure);
  if (row.loadFailure) return completion(*row.loadFailure);
  if (Message kept = keptCopy(id)) return completion(std::move(kept));

  // Taken before anything is read, so a change during the load shows at the next reuse.
  std::optional<FileFingerprint> fingerprint = FileFingerprint::of(row.location.url);
  // A message file opened by itself is read whole whatever its size; inside a folder or a
  // mailbox the limit keeps one huge message from holding up the list.
  std::optional<std::int64_t> byteLimit = limits_.maxMessageBytes;
  if (standaloneRoots_.contains(row.node)) byteLimit.reset();

  std::weak_ptr<MailboxModel> weak = weak_from_this();
  client_.load(row.location, byteLimit, owner_,
               [weak, id, fingerprint, completion = std::move(completion)](ParseClient::LoadOutcome outcome) {
                 auto self = weak.lock();
                 if (!self) return;
                 if (auto* loaded = std::get_if<ParseClient::LoadOutcome::Loaded>(&outcome.value)) {
                   auto message = std::make_shared<const LoadedMessage>(std::move(loaded->message));
                   self->remember(id, message, fingerprint);
                   completion(std::move(message));
                 } else if (auto* failed = std::get_if<ParseClient::LoadOutcome::Failed>(&outcome.value)) {
                   self->rows_[static_cast<std::size_t>(id)].loadFailure = failed->problem;
                   self->report(Change::row(id));
                   self->report(Change::notices());
                   completion(std::move(failed->problem));
                 }
                 // Superseded: a later load of this model answers instead.
               });
}

MailboxModel::Message MailboxModel::keptCopy(std::int64_t id) {
  auto entry = cache_.find(id);
  if (entry == cache_.end()) return nullptr;
  auto now = FileFingerprint::of(rows_.at(static_cast<std::size_t>(id)).location.url);
  auto then = fingerprints_.find(id);
  if (now && then != fingerprints_.end() && *now == then->second) {
    touch(id);
    return entry->second;
  }
  forget(id);
  return nullptr;
}

MailboxModel::Message MailboxModel::cached(std::int64_t id) const {
  auto entry = cache_.find(id);
  return entry == cache_.end() ? nullptr : entry->second;
}

void MailboxModel::remember(std::int64_t id, Message message, std::optional<FileFingerprint> fingerprint) {
  cache_[id] = message;
  if (fingerprint) {
    fingerprints_[id] = *fingerprint;
  } else {
    fingerprints_.erase(id);
  }
  touch(id);
  while (static_cast<std::int64_t>(cacheOrder_.size()) > std::max<std::int64_t>(0, limits_.cachedMessages)) {
    std::int64_t oldest = cacheOrder_.front();
    cacheOrder_.erase(cacheOrder_.begin());
    cache_.erase(oldest);
    fingerprints_.erase(oldest);
  }

  Row& row = rows_[static_cast<std::size_t>(id)];
  row.flagCount = message->analysis ? std::optional(static_cast<std::int64_t>(message->analysis->flags.size()))
                                    : std::nullopt;
  row.parsedHasAttachments = !message->message.attachmentNames.empty();
  // A body joins a search's list at the next batch, as when the list had been read already.
  bringListUpToDate();
  std::string text = searchableText(message->message);
  auto limit = static_cast<std::size_t>(std::max<std::int64_t>(0, limits_.searchableCharactersPerMessage));
  text.resize(unicode::graphemePrefixLength(text, limit));
  bodyText_[id] = std::move(text);
  bodyArrived_.push_back(id);
  row.preview = PreviewText::previewLine(previewSource(message->message));
  report(Change::row(id));
}

void MailboxModel::touch(std::int64_t id) {
  std::erase(cacheOrder_, id);
  cacheOrder_.push_back(id);
}

void MailboxModel::forget(std::int64_t id) {
  cache_.erase(id);
  fingerprints_.erase(id);
  std::erase(cacheOrder_, id);
}

void MailboxModel::wantPreviews(const std::vector<std::int64_t>& ids) {
  std::vector<ParseClient::PreviewJob> jobs;
  std::unordered_set<std::int64_t> taken;
  for (std::int64_t id : ids) {
    if (id < 0 || id >= static_cast<std::int64_t>(rows_.size()) || !taken.insert(id).second) continue;
    Row& row = rows_[static_cast<std::size_t>(id)];
    if (!row.summary || row.summary->failure || row.loadFailure || row.preview) continue;
    if (row.previewState == PreviewState::done) continue;
    // Outlook files hold no body the quick preview reader can take.
    if (row.location.kind == MessageLocation::Case::file) {
      std::string extension = lowercasedExtension(row.location.url);
      if (extension == "msg" || extension == "oft") continue;
    }
    jobs.push_back({id, row.location});
    row.previewState = PreviewState::asked;
  }
  std::weak_ptr<MailboxModel> weak = weak_from_this();
  client_.previews(std::move(jobs), owner_, [weak](std::int64_t key, ParseClient::PreviewOutcome outcome) {
    if (auto self = weak.lock()) self->previewArrived(key, outcome);
  });
}

void MailboxModel::previewArrived(std::int64_t key, const ParseClient::PreviewOutcome& outcome) {
  if (key < 0 || key >= static_cast<std::int64_t>(rows_.size())) return;
  Row& row = rows_[static_cast<std::size_t>(key)];
  if (std::holds_alternative<ParseClient::PreviewOutcome::Cancelled>(outcome.value)) {
    if (row.previewState == PreviewState::asked) row.previewState = PreviewState::none;
    return;
  }
  row.previewState = PreviewState::done;
  auto* text = std::get_if<ParseClient::PreviewOutcome::Text>(&outcome.value);
  if (!text || row.preview || !text->line) return;
  row.preview = text->line;
  report(Change::preview(key));
}

std::string MailboxModel::searchableText(const ParsedMessage& message) {
  HTMLReducer::Result body = MessageRenderer().body(message);
  std::string text;
  for (std::size_t p = 0; p < body.paragraphs.size(); ++p) {
    if (p > 0) text += '\n';
    for (const auto& run : body.paragraphs[p].runs)
      if (run.role != HTMLReducer::Run::Role::inlineImage) text += run.text;
  }
  return text;
}

std::string MailboxModel::previewSource(const ParsedMessage& message) {
  constexpr std::size_t enough = 3000;
  HTMLReducer::Result body = MessageRenderer().body(message);
  std::string text;
  std::size_t characters = 0;  // counted paragraph by paragraph, so the whole is read once
  for (const auto& paragraph : body.paragraphs) {
    const std::size_t start = text.size();
    for (const auto& run : paragraph.runs) {
      switch (run.role) {
        case HTMLReducer::Run::Role::placeholder:
        case HTMLReducer::Run::Role::inlineImage:
          text += ' ';
          break;
        case HTMLReducer::Run::Role::body:
          text += run.text;
          break;
        case HTMLReducer::Run::Role::linkTarget:
          break;
      }
    }
    text += ' ';
    characters += unicode::graphemeCount(std::string_view(text).substr(start));
    if (characters > enough) break;
  }
  return text;
}

}  // namespace letterwise
