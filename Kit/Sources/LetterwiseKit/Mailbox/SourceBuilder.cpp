/*
 * Turns an opened path into a list of nodes and a list of message locations, each tied to its node
 * by index. build() resolves the path and hands it to a Builder, whose run() branches on the kind
 * of source: a lone message, a mailbox scan, the Takeout branch or the folder walk. The walk first
 * lists directories breadth first into a scratch list under shared budgets, then writes nodes and
 * messages depth first in display order. Partial trouble is collected as notices; a source that
 * yields nothing gets a failure.
 */
#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Mailbox/SourceKind.hpp"
#include "LetterwiseKit/Model/Error.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::SourceBuilder {
namespace {

namespace fs = std::filesystem;

// ---- The texts of failures and notices ----

// A folder's or mailbox's name is a stranger's text: written as every name is, so that no
// line break, control or direction character in it reorders or breaks the sentence around it.
std::string quoted(std::string_view name) { return "“" + VisibleText::name(name) + "”"; }

std::string cannotOpen(std::string_view name) {
  return "Letterwise can’t open " + quoted(name) +
         ". It isn’t an email file, a mailbox or a folder. Letterwise reads "
         "Outlook (.msg, .oft), email (.eml, .emlx), .mht, winmail.dat, and mailboxes (.mbox or an Apple Mail folder)"
         ", and folders of them.";
}

std::string notFound(std::string_view name) {
  return "Letterwise can’t find " + quoted(name) +
         ". Nothing is at that path: it may have been moved, renamed or deleted, or its name mistyped.";
}

std::string emptyMailbox(std::string_view name) {
  return quoted(name) + " has no emails in it. The mailbox is empty, or it isn’t in a format Letterwise reads (mbox).";
}

// For a search that left subfolders out, which is why it names the setting; emptyFolderTree() is
// its counterpart when they were included.
std::string emptyFolder(std::string_view name) {
  return quoted(name) +
         " has no emails Letterwise can open. It has no mailboxes, and no .msg or .eml files directly inside it. "
         "To look for .msg and .eml files in the folders inside it too, turn on Include subfolders in "
         "Settings ▸ General, then open it again.";
}

std::string emptyFolderTree(std::string_view name) {
  return quoted(name) +
         " has no emails Letterwise can open. Neither it nor the folders inside it have .msg, .eml or .mbox files.";
}

std::string unreadableMailbox(std::string_view name) {
  return quoted(name) + " couldn’t be opened. " + std::string(onLinux("macOS didn’t let Letterwise read it")) +
         ", or it changed while it was being opened. Open it again to try once more.";
}

std::string mailboxCapped(std::int64_t shown, std::string_view name) {
  return "Showing the first " + locale::groupedInteger(shown) + " emails in " + quoted(name) +
         ". It holds more than Letterwise lists from one mailbox, so the rest aren’t shown.";
}

std::string mailboxScanCapped(std::int64_t shown, std::string_view name, std::int64_t scanned, std::int64_t left) {
  return "Showing the " + locale::groupedInteger(shown) + " emails in the first " + formatFileSize(scanned) + " of " +
         quoted(name) + ". It is larger than Letterwise reads from one mailbox, so the last " + formatFileSize(left) +
         " weren’t read.";
}

std::string folderCapped(std::int64_t shown, std::string_view folder) {
  return "Showing the first " + locale::groupedInteger(shown) + " emails in " + quoted(folder) +
         ". It holds more than Letterwise lists from one folder; open a folder inside it to see the rest.";
}

std::string entryBudgetSpent(std::string_view folder, std::int64_t examined) {
  return "Letterwise stopped looking through " + quoted(folder) + " after " + locale::groupedInteger(examined) +
         " files and folders, so some emails may be missing. Open a folder inside it to see the rest.";
}

std::string tooDeep(std::string_view folder, std::int64_t depth) {
  return "Some folders deep inside " + quoted(folder) + " weren’t opened (more than " + std::to_string(depth) +
         " levels down). Open those folders directly to see their emails.";
}

// ---- Directory listings ----

struct Entry {
  std::string name;  // as text
  fs::path path;
  unsigned char type = DT_UNKNOWN;  // what the listing already says of the entry
  // Computed once per entry, so that sorting compares ready strings and does not derive the key
  // again for each comparison.
  std::string key;
  // Position in the raw listing, which settles the order of entries with equal keys.
  std::size_t order = 0;
};

// No two entries of a listing share an `order`, so this never calls two of them equal. Trimming
// and the final sort therefore agree on which entries come first, although neither algorithm is
// stable.
bool precedes(const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.order < b.order; }

// Owns the directory handle for one listing. get() is null when the directory could not be opened,
// so callers check it before reading. Copies are ruled out because two owners would close the same
// handle twice.
class DirectoryStream {
 public:
  explicit DirectoryStream(const fs::path& path) {
    // The last component is not followed either: a folder swapped for a link meanwhile
    // leads nowhere.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      dir_ = ::fdopendir(fd);
      // fdopendir takes over the descriptor only on success, and closedir then closes it too;
      // after a failure it has to be closed here.
      if (dir_ == nullptr) ::close(fd);
    }
  }
  ~DirectoryStream() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_ = nullptr;
};

// The directory's entries without hidden ones, in name order, stable for equal names; none
// when it cannot be listed. Only the first `keep` in that order are kept, so a directory
// of millions of entries costs no more memory than the walk can still use.
std::optional<std::vector<Entry>> listSorted(const fs::path& dir, const locale::NameOrder& order,
                                             std::size_t keep = SIZE_MAX) {
  DirectoryStream stream(dir);
  if (stream.get() == nullptr) return std::nullopt;
  std::vector<Entry> entries;
  // nth_element brings the `keep` first entries to the front without sorting them, which is
  // cheaper than a full sort and enough until the final one.
  auto trim = [&] {
    if (entries.size() <= keep) return;
    std::nth_element(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(keep), entries.end(), precedes);
    entries.resize(keep);
  };
  std::size_t listed = 0;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end, so
    // errno is cleared before each call. An error midway discards the whole listing instead of
    // passing a partial one off as complete.
    errno = 0;
    const dirent* item = ::readdir(stream.get());
    if (item == nullptr) {
      if (errno != 0) return std::nullopt;
      break;
    }
    if (item->d_name[0] == '.') continue;  // hidden, and "." and ".."
    Entry entry;
    entry.path = dir / item->d_name;
    entry.name = validUtf8(std::string_view(item->d_name));
    entry.type = item->d_type;
    entry.key = order.sortKey(entry.name);
    entry.order = listed++;
    entries.push_back(std::move(entry));
    // Trimming waits until the list is well over twice `keep`, which spreads its cost over many
    // insertions: with keep = 100 it runs at 1224 entries and leaves 100. SIZE_MAX is tested first
    // because doubling it would wrap around.
    if (keep != SIZE_MAX && entries.size() >= 2 * keep + 1024) trim();
  }
  trim();
  std::sort(entries.begin(), entries.end(), precedes);
  return entries;
}

// Uses the type the listing already gave, which saves a system call per entry. Only DT_UNKNOWN,
// which some file systems report, needs a look at the item itself, and only that case can give no
// value.
std::optional<ItemValues> valuesOf(const Entry& entry) {
  switch (entry.type) {
    case DT_DIR:
      return ItemValues{true, false, false};
    case DT_REG:
      return ItemValues{false, true, false};
    case DT_LNK:
      return ItemValues{false, false, true};
    case DT_UNKNOWN:
      return itemValues(entry.path);
    default:  // devices, pipes, sockets
      // With all three flags false, the callers' tests for folders and regular files pass such an
      // item by.
      return ItemValues{};
  }
}

// For display and name tests only; files are opened through their fs::path, which keeps the bytes
// of the name as they are on disk.
std::string nameOf(const fs::path& path) { return validUtf8(path.filename().string()); }

// ---- The build ----

struct MailboxEntry {
  // For a mailbox package this is the folder and `inner` the file within it; for a plain mbox file
  // both are the same path.
  fs::path url;    // what the user sees
  fs::path inner;  // what is read
};

// One folder met by the walk, kept apart from the output nodes until emit() writes them. `subdirs`
// holds indices into the list of Dirs, since pointers would dangle when that list grows.
struct Dir {
  fs::path url;
  std::int64_t depth = 0;
  std::vector<fs::path> messages;
  std::vector<MailboxEntry> mailboxes;
  std::vector<std::size_t> subdirs;
};

// Serves a single run(): counters and flags are never reset, and the result is moved out at the
// end. The limits are held by reference and must outlive the Builder.
class Builder {
 public:
  Builder(const MailboxLimits& limits, bool includeSubfolders)
      : limits_(limits), includeSubfolders_(includeSubfolders) {}

  BuiltSource run(const fs::path& item) {
    std::string name = nameOf(item);
    auto kind = SourceKind::of(item);
    if (!kind) {
      struct stat info {};
      // SourceKind::of gives no value for a missing item and for one of an unsuitable type alike,
      // so lstat is asked again to choose the sentence. Only an absent path, or one that leads
      // through something that is not a directory, counts as missing.
      const bool nothingThere = ::lstat(item.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
      out_.failure = nothingThere ? notFound(name) : cannotOpen(name);
      return std::move(out_);
    }
    // Ends up as node 0 with no parent, which the literal 0 given to scanMailbox() and emit()
    // relies on. The Takeout branch replaces it with its own node 0.
    SourceNode root{name, SourceNode::Kind::folder, item, std::nullopt, {}, 0};
    switch (kind->kind) {
      case SourceKind::Case::message:
        root.kind = SourceNode::Kind::message;
        out_.nodes.push_back(root);
        out_.messages.push_back({MessageLocation::file(item), 0});
        break;
      case SourceKind::Case::mboxFile:
        root.kind = SourceNode::Kind::mailbox;
        out_.nodes.push_back(root);
        scanMailbox(name, item, 0);
        break;
      case SourceKind::Case::mboxPackage:
        root.kind = SourceNode::Kind::mailbox;
        out_.nodes.push_back(root);
        scanMailbox(name, kind->mbox, 0);
        break;
      case SourceKind::Case::folder:
        out_.nodes.push_back(root);
        // An export is also an ordinary folder, so it is looked for first; when no mailbox is
        // found that way, the folder is walked like any other.
        if (auto picked = takeoutMailboxes(item); !picked.empty()) {
          addTakeout(picked, item);
        } else {
          walk(item);
        }
        break;
    }
    // Applies to mailboxes and folders; a lone message has always added its one location. The
    // wording for a folder depends on the setting, so that the advice to include subfolders
    // appears only while they are left out.
    if (!out_.failure && out_.messages.empty()) {
      if (kind->kind == SourceKind::Case::folder) {
        out_.failure = includeSubfolders_ ? emptyFolderTree(name) : emptyFolder(name);
      } else if (kind->kind != SourceKind::Case::message) {
        out_.failure = emptyMailbox(name);
      }
    }
    return std::move(out_);
  }

 private:
  // Appends one location per message range found in `file`, all tied to `node`. `name` is what
  // notices call the mailbox, and it can differ from the name of `file`, which for a package is
  // the inner one. A mailbox that cannot be read adds a notice and no messages, and the caller
  // goes on with the next.
  void scanMailbox(const std::string& name, const fs::path& file, std::int64_t node) {
    MboxScanner::Result scanned;
    try {
      // Both limits are passed whole to each scan, so they bound one mailbox and not the sum over
      // a folder.
      scanned = MboxScanner::scanFile(file, limits_.maxMessagesPerSource, limits_.maxMailboxBytes);
    } catch (const Error& error) {
      out_.notices.push_back(unreadableMailbox(name));
      std::error_code ignored;
      // On an error fs::absolute gives an empty path; the detail then shows the path as it was
      // passed in.
      fs::path full = fs::absolute(file, ignored);
      out_.noticeDetails.push_back(VisibleText::name((full.empty() ? file : full).string()) + ": " + error.sentence());
      return;
    }
    // At least twofold: a folder of many small mailboxes must not move every message found
    // so far once per mailbox.
    if (const std::size_t needed = out_.messages.size() + scanned.ranges.size(); needed > out_.messages.capacity())
      out_.messages.reserve(std::max(needed, 2 * out_.messages.capacity()));
    for (const auto& range : scanned.ranges)
      out_.messages.push_back({MessageLocation::mbox(file, range.start, range.end), node});
    // At most one notice per mailbox: when the message limit was hit, the byte limit is not
    // mentioned as well.
    if (scanned.truncated)
      out_.notices.push_back(mailboxCapped(static_cast<std::int64_t>(scanned.ranges.size()), name));
    else if (scanned.bytesLeft > 0)
      out_.notices.push_back(mailboxScanCapped(static_cast<std::int64_t>(scanned.ranges.size()), name,
                                               limits_.maxMailboxBytes, scanned.bytesLeft));
  }

  // Returns the index of the new node. The list may move its elements when it grows, so callers
  // keep indices and look a parent up again after each append.
  std::int64_t appendNode(SourceNode node) {
    out_.nodes.push_back(std::move(node));
    return static_cast<std::int64_t>(out_.nodes.size()) - 1;
  }

  // -- Takeout exports --

  std::vector<MailboxEntry> takeoutMailboxes(const fs::path& folder) {
    std::vector<fs::path> roots;
    // The opened folder and the folders directly inside it can both qualify. Opening a folder that
    // holds "Takeout" and "Takeout 2" thus gathers the mailboxes of both parts into one list.
    if (isTakeoutName(nameOf(folder))) roots.push_back(folder);
    if (auto entries = listSorted(folder, order_)) {
      for (const auto& entry : *entries) {
        if (!isTakeoutName(entry.name)) continue;
        auto values = valuesOf(entry);
        if (values && values->isDirectory) roots.push_back(entry.path);
      }
    }
    std::vector<MailboxEntry> found;
    for (const auto& root : roots) {
      // Only the direct entries of "Mail": no budget or depth applies to them.
      auto entries = listSorted(root / "Mail", order_);
      // A root without a readable "Mail" folder adds nothing, and the next root is tried.
      if (!entries) continue;
      for (const auto& entry : *entries) {
        auto values = valuesOf(entry);
        if (values && values->isSymbolicLink) continue;
        if (values && values->isRegularFile && SourceKind::mboxExtensions().contains(lowercasedExtension(entry.path))) {
          found.push_back({entry.path, entry.path});
          continue;
        }
        auto kind = SourceKind::of(entry.path);
        // Anything else in "Mail" counts only if it is a package. Plain subfolders, message files
        // and files without a mailbox extension get a kind as well, but are not taken.
        if (kind && kind->kind == SourceKind::Case::mboxPackage) found.push_back({entry.path, kind->mbox});
      }
    }
    return found;
  }

  // Expects at least one mailbox, which run() checks. The root that run() added is dropped: a
  // single mailbox becomes the root itself, while two or more hang at depth 1 below a folder node
  // labelled "Takeout".
  void addTakeout(const std::vector<MailboxEntry>& picked, const fs::path& folder) {
    out_.nodes.clear();
    if (picked.size() == 1) {
      std::string name = nameOf(picked[0].url);
      out_.nodes.push_back({name, SourceNode::Kind::mailbox, picked[0].url, std::nullopt, {}, 0});
      scanMailbox(name, picked[0].inner, 0);
      return;
    }
    out_.nodes.push_back({"Takeout", SourceNode::Kind::folder, folder, std::nullopt, {}, 0});
    for (const auto& mailbox : picked) {
      std::string name = nameOf(mailbox.url);
      std::int64_t node = appendNode({name, SourceNode::Kind::mailbox, mailbox.url, 0, {}, 1});
      out_.nodes[0].children.push_back(node);
      scanMailbox(name, mailbox.inner, node);
    }
  }

  // -- Folder walk --

  void walk(const fs::path& folder) {
    // Entry 0 is the opened folder and corresponds to node 0. Listing finishes before emit()
    // starts, because the budgets are spent level by level while the output is ordered by subtree.
    std::vector<Dir> dirs{Dir{folder, 0, {}, {}, {}}};
    listDirectories(dirs);
    emit(dirs, 0, 0);
    std::string name = nameOf(folder);
    // The flags are turned into sentences once, after the walk, so that a limit met in many
    // folders gives a single notice, placed after those of the mailboxes.
    if (looseCapped_) out_.notices.push_back(folderCapped(looseTaken_, name));
    if (budgetSpent_) out_.notices.push_back(entryBudgetSpent(name, examined_));
    if (depthHit_) out_.notices.push_back(tooDeep(name, limits_.maxFolderDepth));
  }

  // Breadth first, so that the budgets run out on the deepest levels first.
  void listDirectories(std::vector<Dir>& dirs) {
    std::deque<std::size_t> queue{0};
    while (!queue.empty()) {
      std::size_t current = queue.front();
      queue.pop_front();
      std::int64_t remaining = std::max<std::int64_t>(limits_.maxFolderEntriesVisited - examined_, 0);
      // One entry more than the budget allows is kept, so that the check below can notice the
      // excess. With 3 visits left and 10 entries, 4 are kept: three are examined and the fourth
      // sets budgetSpent_. A last folder of exactly 3 entries leaves the flag unset.
      auto entries = listSorted(dirs[current].url, order_, static_cast<std::size_t>(remaining) + 1);
      if (!entries) continue;
      // Loose message files below the opened folder count only when subfolders are included.
      // Mailboxes are collected at every depth the walk reaches, whatever the setting.
      bool looseHere = current == 0 || includeSubfolders_;
      for (const auto& entry : *entries) {
        if (examined_ >= limits_.maxFolderEntriesVisited) {
          budgetSpent_ = true;
          // Folders still in the queue stay in `dirs` without contents, and emit() takes their
          // nodes out again.
          return;
        }
        ++examined_;
        auto values = valuesOf(entry);
        // Not following links also keeps the walk from running in circles or leaving the opened
        // folder.
        if (!values || values->isSymbolicLink) continue;
        if (values->isDirectory) {
          auto kind = SourceKind::of(entry.path);
          // Tested before the depth limit, since a package is read as a mailbox and not descended
          // into. With a limit of 2, a folder at depth 2 still yields its packages, while its
          // plain subfolders are left unopened.
          if (kind && kind->kind == SourceKind::Case::mboxPackage) {
            dirs[current].mailboxes.push_back({entry.path, kind->mbox});
          } else if (dirs[current].depth + 1 > limits_.maxFolderDepth) {
            depthHit_ = true;
          } else {
            // This may move the elements of `dirs`, which is why the loop writes dirs[current]
            // each time and holds no reference.
            dirs.push_back(Dir{entry.path, dirs[current].depth + 1, {}, {}, {}});
            dirs[current].subdirs.push_back(dirs.size() - 1);
            queue.push_back(dirs.size() - 1);
          }
          continue;
        }
        if (!values->isRegularFile) continue;
        std::string extension = lowercasedExtension(entry.path);
        if (SourceKind::mboxExtensions().contains(extension)) {
          dirs[current].mailboxes.push_back({entry.path, entry.path});
        } else if (SourceKind::messageExtensions().contains(extension) && looseHere) {
          // The count runs over the whole walk, not per folder. Reaching the limit does not end
          // the walk, because mailboxes further on are still wanted.
          if (looseTaken_ < limits_.maxMessagesPerSource) {
            dirs[current].messages.push_back(entry.path);
            ++looseTaken_;
          } else {
            looseCapped_ = true;
          }
        }
      }
    }
  }

  // Depth first, in display order: a directory's loose messages, its mailboxes, then each
  // sub-folder's whole subtree. A sub-folder that kept nothing below it is taken out again.
  void emit(const std::vector<Dir>& dirs, std::size_t d, std::int64_t node) {
    // `dirs` no longer changes at this stage, so the reference stays good through the recursion.
    // The node list does grow, so the parent is reached by index each time.
    const Dir& dir = dirs[d];
    for (const auto& file : dir.messages) out_.messages.push_back({MessageLocation::file(file), node});
    for (const auto& mailbox : dir.mailboxes) {
      std::string name = nameOf(mailbox.url);
      std::int64_t child = appendNode({name, SourceNode::Kind::mailbox, mailbox.url, node, {}, dir.depth + 1});
      out_.nodes[static_cast<std::size_t>(node)].children.push_back(child);
      scanMailbox(name, mailbox.inner, child);
    }
    for (std::size_t s : dir.subdirs) {
      std::int64_t child =
          appendNode({nameOf(dirs[s].url), SourceNode::Kind::folder, dirs[s].url, node, {}, dirs[s].depth});
      out_.nodes[static_cast<std::size_t>(node)].children.push_back(child);
      std::size_t messagesBefore = out_.messages.size();
      emit(dirs, s, child);
      // The sub-folder goes only if neither a message nor a node was added below it. It is then
      // the last node and the parent's last child, so removing both leaves all other indices
      // valid. A folder with an empty mailbox stays, because the mailbox has a node.
      if (out_.messages.size() == messagesBefore && static_cast<std::int64_t>(out_.nodes.size()) - 1 == child) {
        out_.nodes.pop_back();
        out_.nodes[static_cast<std::size_t>(node)].children.pop_back();
      }
    }
  }

  const MailboxLimits& limits_;
  bool includeSubfolders_;
  locale::NameOrder order_;
  BuiltSource out_;
  // Entries looked at by the folder walk, including links and items that are then skipped. Takeout
  // lookups do not count.
  std::int64_t examined_ = 0;
  // Loose message files only; messages found inside mailboxes are not part of it.
  std::int64_t looseTaken_ = 0;
  bool looseCapped_ = false;
  bool budgetSpent_ = false;
  bool depthHit_ = false;
};

// Checks that the text is a decimal number within the signed 64-bit range, without converting it.
// "-007" loses its sign and zeros and passes as "7"; "9223372036854775808" passes only with a
// minus sign.
bool isDecimalInteger(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // For a text of zeros alone the search gives npos, which min() turns into the full length; the
  // text becomes empty and passes as zero.
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  std::string_view largest = negative ? "9223372036854775808" : "9223372036854775807";
  // Without leading zeros, fewer digits mean a smaller number, and texts of equal length compare
  // in numeric order.
  return text.size() < largest.size() || (text.size() == largest.size() && text <= largest);
}

}  // namespace

// "Takeout", "takeout5", "TAKEOUT 12 " and "Takeout-2" match, the last because its hyphen reads as
// a minus sign. "Takeouts" and "Takeout (1)" do not.
bool isTakeoutName(std::string_view name) {
  std::string lower = unicode::toLowerFull(name);
  if (!lower.starts_with("takeout")) return false;
  std::string_view rest = std::string_view(lower).substr(7);
  std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string_view::npos) return true;
  rest = rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
  return isDecimalInteger(rest);
}

BuiltSource build(const std::filesystem::path& item, bool includeSubfolders, const MailboxLimits& limits) {
  // The opened item is what its path names, as a reader of one file opens it: a symbolic
  // link is its target, "." and ".." the folders they stand for, so that the source is named
  // and recognised (as a Takeout export) by what it is. Links met inside it stay unfollowed.
  std::error_code error;
  fs::path path = fs::canonical(item, error);
  if (error) {
    // "Inbox.mbox/" names the same item as "Inbox.mbox".
    path = item;
    while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  }
  // A path that could not be resolved goes through run() too, which then chooses the sentence for
  // the failure.
  return Builder(limits, includeSubfolders).run(path);
}

}  // namespace letterwise::SourceBuilder
