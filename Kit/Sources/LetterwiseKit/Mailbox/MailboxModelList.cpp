// What the list of a mailbox window shows: the rows of the selected node that match the
// search, in the chosen order, the nodes' counts, the title and the notice lines.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {

bool MailboxModel::searchFiltersList() const { return !MailboxSearch::normalized(query_).empty(); }

const std::vector<std::int64_t>& MailboxModel::visible() const {
  // The model is only ever made as a mutable object (make), so finishing the list here is
  // sound; the model lives on the main queue, so no reader races another.
  if (listWaiting_) const_cast<MailboxModel*>(this)->bringListUpToDate();
  return visible_;
}

void MailboxModel::bringListUpToDate() {
  if (!listWaiting_) return;
  listWaiting_ = false;
  mergeChangedIntoList();
}

void MailboxModel::refilter() {
  makeList();
  report(Change::rows());
}

void MailboxModel::makeList() {
  listWaiting_ = false;
  bringOrderUpToDate();
  bodyArrived_.clear();
  const MailboxSearch::Needle needle(searchFiltersList() ? MailboxSearch::normalized(query_) : std::string());
  // The search reads the rows in id order, the order they lie in memory, whatever the sort.
  std::vector<char> found;
  if (!needle.empty()) {
    found.resize(rows_.size());
    for (std::size_t id = 0; id < rows_.size(); ++id) found[id] = matches(static_cast<std::int64_t>(id), needle);
  }
  std::vector<std::int64_t> kept;
  kept.reserve(order_.size());
  for (std::int64_t id : order_) {
    if (!removed_.empty() && removed_.contains(id)) continue;
    if (selectedNode_ && !isAtOrBelow(rows_[static_cast<std::size_t>(id)].node, *selectedNode_)) continue;
    if (!found.empty() && !found[static_cast<std::size_t>(id)]) continue;
    kept.push_back(id);
  }
  visible_ = std::move(kept);
}

// A batch of summaries changes its own rows and nothing else the list hangs on (the search,
// the selection and the removed rows each make the list whole again): walking every row for
// every batch made a long listing cost the square of its rows.
void MailboxModel::mergeChangedIntoList() {
  if (!orderValid_) {
    makeList();
    return;
  }
  std::vector<std::int64_t> changed = reordered_;
  changed.insert(changed.end(), bodyArrived_.begin(), bodyArrived_.end());
  bodyArrived_.clear();
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  const std::vector<std::size_t> leaving = positionsBeforeChange(visible_, changed);
  if (!bringOrderUpToDate()) {
    makeList();
    return;
  }

  const MailboxSearch::Needle needle(searchFiltersList() ? MailboxSearch::normalized(query_) : std::string());
  std::erase_if(changed, [&](std::int64_t id) {
    if (!removed_.empty() && removed_.contains(id)) return true;
    if (selectedNode_ && !isAtOrBelow(rows_[static_cast<std::size_t>(id)].node, *selectedNode_)) return true;
    return !needle.empty() && !matches(id, needle);
  });
  replaceInList(visible_, leaving, std::move(changed));
}

bool MailboxModel::matches(std::int64_t id, const MailboxSearch::Needle& needle) const {
  const Row& row = rows_[static_cast<std::size_t>(id)];
  auto inBody = [&] {
    auto body = bodyText_.find(id);
    return body != bodyText_.end() && needle.foundIn(body->second);
  };
  auto inAddress = [&needle](const MailAddress& address) {
    return (address.name && needle.foundIn(*address.name)) || needle.foundIn(address.email);
  };
  switch (scope_) {
    case SearchScope::subject:
      return row.summary && needle.foundIn(row.summary->subject);
    case SearchScope::from:
      return row.summary && row.summary->from && inAddress(*row.summary->from);
    case SearchScope::all:
      if (row.summary) {
        const MessageSummary& summary = *row.summary;
        if (needle.foundIn(summary.subject)) return true;
        if (summary.from && inAddress(*summary.from)) return true;
        if (std::any_of(summary.to.begin(), summary.to.end(), inAddress)) return true;
        if (std::any_of(summary.cc.begin(), summary.cc.end(), inAddress)) return true;
      }
      return inBody();
    case SearchScope::body:
      return inBody();
  }
  return false;
}

void MailboxModel::sortValuesChanged(std::int64_t id) {
  SortValues& values = sortValues_[static_cast<std::size_t>(id)];
  // Only a row the kept order holds is looked for where it was. Once half the order waits to
  // be moved, sorting it again costs less than finding each row and merging it back (a long
  // listing read only at its end would otherwise keep every row's old values).
  if (orderValid_ && static_cast<std::size_t>(id) < order_.size()) {
    if (valuesBefore_.size() < order_.size() / 2) {
      valuesBefore_.try_emplace(id, values);
    } else {
      orderValid_ = false;
      valuesBefore_.clear();
    }
  }
  values = {};
  if (const auto& summary = rows_[static_cast<std::size_t>(id)].summary) {
    values.summarized = true;
    std::string sender;
    if (summary->from) sender = summary->from->name && !summary->from->name->empty() ? *summary->from->name
                                                                                       : summary->from->email;
    values.sender = collation_.sortKey(sender);
    values.subject = collation_.sortKey(summary->subject);
    // A date that is not a number would break the order; it sorts as no date.
    if (summary->date && std::isfinite(summary->date->secondsSince1970)) values.date = summary->date->secondsSince1970;
  }
  sortDates_[static_cast<std::size_t>(id)] = values.date.value_or(noDate);
  reordered_.push_back(id);
}

bool MailboxModel::byDate(std::int64_t a, std::int64_t b) const {
  const double da = sortDates_[static_cast<std::size_t>(a)];
  const double db = sortDates_[static_cast<std::size_t>(b)];
  if (std::isnan(da) || std::isnan(db)) return !std::isnan(da) ? true : !std::isnan(db) ? false : a < b;
  if (da == db) return a < b;
  return da > db;  // newest first
}

bool MailboxModel::areInOrder(std::int64_t a, std::int64_t b) const {
  const SortValues& va = sortValues_[static_cast<std::size_t>(a)];
  const SortValues& vb = sortValues_[static_cast<std::size_t>(b)];
  switch (sort_) {
    case SortKey::date:
      return byDate(a, b);
    case SortKey::sender: {
      if (!va.sender || !vb.sender) return va.sender ? true : vb.sender ? false : byDate(a, b);
      int order = va.sender->compare(*vb.sender);
      return order != 0 ? order < 0 : byDate(a, b);
    }
    case SortKey::subject: {
      bool ha = va.summarized;
      bool hb = vb.summarized;
      if (!ha || !hb) return ha ? true : hb ? false : byDate(a, b);
      int order = va.subject.compare(vb.subject);
      return order != 0 ? order < 0 : byDate(a, b);
    }
  }
  return a < b;
}

// Every comparison of two rows ends, at the latest, in their ids, so the order is total: the
// rows whose values changed are found where their old values put them and taken out, sorted on
// their own and put back each where it belongs, which gives what sorting everything again would
// at the cost of a few comparisons per changed row and moving the rows between.
bool MailboxModel::bringOrderUpToDate() {
  auto inOrder = [this](std::int64_t a, std::int64_t b) { return areInOrder(a, b); };
  auto sortWhole = [&] {
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), std::int64_t{0});
    std::sort(order_.begin(), order_.end(), inOrder);
    orderValid_ = true;
    reordered_.clear();
    valuesBefore_.clear();
  };
  if (!orderValid_) {
    sortWhole();
    return false;
  }
  if (reordered_.empty()) return true;
  std::vector<std::int64_t> changed = std::move(reordered_);
  reordered_.clear();
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  const std::vector<std::size_t> leaving = positionsBeforeChange(order_, changed);
  valuesBefore_.clear();
  replaceInList(order_, leaving, std::move(changed));
  // Every row once: anything else means a row was not where its old values put it.
  if (order_.size() == rows_.size()) return true;
  sortWhole();
  return false;
}

std::vector<std::size_t> MailboxModel::positionsBeforeChange(const std::vector<std::int64_t>& list,
                                                             const std::vector<std::int64_t>& ids) {
  auto inOrder = [this](std::int64_t a, std::int64_t b) { return areInOrder(a, b); };
  auto swapValues = [this] {
    for (auto& [id, values] : valuesBefore_) {
      SortValues& kept = sortValues_[static_cast<std::size_t>(id)];
      std::swap(kept, values);
      sortDates_[static_cast<std::size_t>(id)] = kept.date.value_or(noDate);
    }
  };
  swapValues();
  std::vector<std::size_t> positions;
  positions.reserve(ids.size());
  for (std::int64_t id : ids) {
    auto at = std::lower_bound(list.begin(), list.end(), id, inOrder);
    if (at != list.end() && *at == id) positions.push_back(static_cast<std::size_t>(at - list.begin()));
  }
  swapValues();
  std::sort(positions.begin(), positions.end());
  return positions;
}

// The entries leaving are closed up among themselves, which leaves a gap where the last of
// them was; each id then goes where it belongs, the entries between its place and the gap
// moving by one step towards the gap. A batch whose rows leave one stretch of a long list and
// come back in another moves what lies between, not everything after either: the unlisted
// rows wait at the list's end, and refilling them one batch at a time moved the whole list
// twice per batch.
void MailboxModel::replaceInList(std::vector<std::int64_t>& list, const std::vector<std::size_t>& leaving,
                                 std::vector<std::int64_t> ids) const {
  auto inOrder = [this](std::int64_t a, std::int64_t b) { return areInOrder(a, b); };
  std::sort(ids.begin(), ids.end(), inOrder);
  const std::size_t gone = leaving.size();
  std::size_t gap = list.size();  // where the gap starts, in the list as it is and without it
  if (gone > 0) {
    std::size_t out = leaving.front();
    std::size_t next = 0;
    for (std::size_t i = leaving.front(); i <= leaving.back(); ++i) {
      if (next < gone && leaving[next] == i) {
        ++next;
        continue;
      }
      list[out++] = list[i];
    }
    gap = out;
  }
  const std::size_t kept = list.size() - gone;
  auto at = [&](std::size_t i) { return list[i < gap ? i : i + gone]; };

  // Where each id goes among the entries kept, found over them as if the gap were not there.
  std::vector<std::size_t> places(ids.size());
  std::size_t from = 0;
  for (std::size_t j = 0; j < ids.size(); ++j) {
    std::size_t count = kept - from;
    while (count > 0) {
      const std::size_t step = count / 2;
      if (!inOrder(ids[j], at(from + step))) {
        from += step + 1;
        count -= step + 1;
      } else {
        count = step;
      }
    }
    places[j] = from;
  }

  // The gap made as wide as the ids that come in.
  const std::size_t coming = ids.size();
  const auto position = [&list](std::size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
  if (coming > gone) {
    const std::size_t size = list.size();
    list.resize(size + coming - gone);
    std::move_backward(position(gap + gone), position(size), list.end());
  } else if (coming < gone) {
    std::move(position(gap + gone), list.end(), position(gap + coming));
    list.resize(list.size() - (gone - coming));
  }

  // Ids whose place lies before the gap, from the gap backwards; then those after it, forwards.
  const auto before = static_cast<std::size_t>(std::upper_bound(places.begin(), places.end(), gap) - places.begin());
  std::size_t write = gap + before;
  std::size_t end = gap;
  for (std::size_t j = before; j-- > 0;) {
    std::move_backward(position(places[j]), position(end), position(write));
    write -= end - places[j];
    list[--write] = ids[j];
    end = places[j];
  }
  write = gap + before;
  std::size_t read = gap + coming;
  for (std::size_t j = before; j < coming; ++j) {
    const std::size_t stop = places[j] + coming;
    std::move(position(read), position(stop), position(write));
    write += stop - read;
    list[write++] = ids[j];
    read = stop;
  }
}

bool MailboxModel::isAtOrBelow(std::int64_t node, std::int64_t ancestor) const {
  // A walk up the tree, at most as long as the tree is deep.
  for (std::size_t steps = 0; steps <= nodes_.size(); ++steps) {
    if (node == ancestor) return true;
    if (node < 0 || node >= static_cast<std::int64_t>(nodes_.size())) return false;
    const auto& parent = nodes_[static_cast<std::size_t>(node)].parent;
    if (!parent) return false;
    node = *parent;
  }
  return false;
}

std::int64_t MailboxModel::topOf(std::int64_t node) const {
  for (std::size_t steps = 0; steps <= nodes_.size(); ++steps) {
    if (node < 0 || node >= static_cast<std::int64_t>(nodes_.size())) return node;
    const auto& parent = nodes_[static_cast<std::size_t>(node)].parent;
    if (!parent) return node;
    node = *parent;
  }
  return node;
}

void MailboxModel::recount() {
  counts_.assign(nodes_.size(), 0);
  for (const Row& row : rows_) {
    if (removed_.contains(row.id)) continue;
    std::int64_t node = row.node;
    for (std::size_t steps = 0; steps <= nodes_.size(); ++steps) {
      if (node < 0 || node >= static_cast<std::int64_t>(nodes_.size())) break;
      ++counts_[static_cast<std::size_t>(node)];
      const auto& parent = nodes_[static_cast<std::size_t>(node)].parent;
      if (!parent) break;
      node = *parent;
    }
  }
}

std::int64_t MailboxModel::count(std::optional<std::int64_t> under) const {
  if (!under) return totalRows();
  if (*under < 0 || *under >= static_cast<std::int64_t>(counts_.size())) return 0;
  return counts_[static_cast<std::size_t>(*under)];
}

std::string MailboxModel::displayName(std::int64_t node) const {
  return MessageRenderer::singleLine(nodes_[static_cast<std::size_t>(node)].displayName());
}

std::string MailboxModel::listTitle() const {
  if (selectedNode_ && *selectedNode_ >= 0 && *selectedNode_ < static_cast<std::int64_t>(nodes_.size()))
    return displayName(*selectedNode_);
  if (roots_.size() == 1) return displayName(roots_.front());
  return "All messages";
}

MailboxModel::Progress MailboxModel::listingProgress() const {
  Progress progress;
  for (const Row& row : rows_) {
    if (removed_.contains(row.id)) continue;
    ++progress.total;
    if (row.summary) ++progress.listed;
  }
  return progress;
}

std::optional<std::string> MailboxModel::folderName(std::int64_t node) const {
  if (selectedNode_ && node == *selectedNode_) return std::nullopt;
  if (!selectedNode_ && roots_.size() == 1 && node == roots_.front()) return std::nullopt;
  if (node < 0 || node >= static_cast<std::int64_t>(nodes_.size())) return std::nullopt;
  if (nodes_[static_cast<std::size_t>(node)].kind == SourceNode::Kind::message) return std::nullopt;
  return displayName(node);
}

std::optional<std::string> MailboxModel::places(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  for (const auto& name : names) {
    std::string entry = "“" + name + "”";
    if (std::find(quoted.begin(), quoted.end(), entry) == quoted.end()) quoted.push_back(std::move(entry));
  }
  if (quoted.empty()) return std::nullopt;
  if (quoted.size() == 1) return quoted.front();
  if (quoted.size() <= 3) {
    std::string joined = quoted.front();
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) joined += ", " + quoted[i];
    return joined + " and " + quoted.back();
  }
  return quoted[0] + ", " + quoted[1] + " and " +
         locale::groupedInteger(static_cast<std::int64_t>(quoted.size()) - 2) + " other folders";
}

std::vector<std::string> MailboxModel::notices() const {
  std::vector<std::string> lines = sourceNotices_;
  std::int64_t gone = 0;
  std::int64_t others = 0;
  std::vector<std::string> goneNames;
  std::vector<std::string> otherNames;
  for (std::int64_t id : visible()) {
    const Row& row = rows_[static_cast<std::size_t>(id)];
    auto problem = row.loadFailure ? &*row.loadFailure : row.summary && row.summary->failure ? &*row.summary->failure : nullptr;
    if (!problem) continue;
    auto name = folderName(row.node);
    bool isGone = problem->kind == MessageProblem::Kind::fileGone;
    ++(isGone ? gone : others);
    if (name) (isGone ? goneNames : otherNames).push_back(std::move(*name));
  }
  if (gone > 0) {
    auto place = places(goneNames);
    std::string line = gone == 1 ? "1 email is no longer in " : locale::groupedInteger(gone) + " emails are no longer in ";
    lines.push_back(line + (place ? *place : "the folder"));
  }
  if (others > 0) {
    auto place = places(otherNames);
    std::string line = others == 1 ? "1 email" : locale::groupedInteger(others) + " emails";
    if (place) line += " in " + *place;
    line += others == 1 ? " can’t be opened. It’s marked in the list." : " can’t be opened. They’re marked in the list.";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace letterwise
