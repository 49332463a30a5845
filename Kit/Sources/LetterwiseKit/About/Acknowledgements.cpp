/*
 * Finds the notices in the bundle, reads them under a size limit and reflows them for display.
 * text() turns each failure, whether no file, too large, unreadable or not UTF-8, into the same
 * sentence, so a caller has a string to show either way. unwrapped() is a separate step over such
 * a string, with startsBlock and endsBlock deciding which line breaks survive.
 */
#include "LetterwiseKit/About/Acknowledgements.hpp"

#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::Acknowledgements {
namespace {

// Thrown from the size callback to give up the read; the catch in text() turns it into the missing
// sentence.
struct TooLarge {};

// Only spaces count, not tabs. A line of spaces alone gives its full length, which is what isBlank
// relies on.
std::size_t indentOf(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

bool isBlank(std::string_view line) { return indentOf(line) == line.size(); }

// A line that starts a block of its own: a heading, a table row, a list item, or one set so far
// in that it is centred.
bool startsBlock(std::string_view line) {
  constexpr std::size_t centred = 12;
  const std::size_t indent = indentOf(line);
  if (indent >= centred) return true;
  const std::string_view rest = line.substr(indent);
  if (rest.starts_with('#') || rest.starts_with('|') || rest.starts_with("- ") || rest.starts_with("* ")) return true;
  // One to four digits and then ". ": "12. " starts an item, while "12345. " does not, as a fifth
  // digit stands where the dot should be.
  std::size_t digits = 0;
  while (digits < rest.size() && digits < 4 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits > 0 && rest.substr(digits).starts_with(". ")) return true;
  // "(a) ", "(iv) "
  if (rest.starts_with('(')) {
    // A closing bracket at index 5 leaves room for four characters, as in "(viii) "; a longer
    // bracketed remark is ordinary text.
    const std::size_t close = rest.find(") ");
    if (close != std::string_view::npos && close <= 5) return true;
  }
  return false;
}

// A line after which nothing joins: a heading or a table row.
bool endsBlock(std::string_view line) {
  const std::string_view rest = line.substr(indentOf(line));
  return rest.starts_with('#') || rest.starts_with('|') || indentOf(line) >= 12;
}

}  // namespace

std::optional<std::filesystem::path> url(const ProgramBundle& bundle) {
  return bundle.resource(resourceName, resourceExtension);
}

std::string missingSentence() {
  return "The third-party notices are missing from this copy of Letterwise (" + std::string(resourceName) + "." +
         std::string(resourceExtension) + ").";
}

// "one\n  two\n\nthree\n" becomes "one two\n\nthree\n": the indent of a joined line goes, the
// blank line stays, and a final line break is kept only if the input had one.
std::string unwrapped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string_view previous;
  bool first = true;
  // One pass over the lines; each is looked at with the one before it.
  while (!text.empty() || first) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool joins = !first && !isBlank(previous) && !isBlank(line) && !endsBlock(previous) && !startsBlock(line);
    if (joins) {
      out += ' ';
      out += line.substr(indentOf(line));
    } else {
      if (!first) out += '\n';
      out += line;
    }
    // Keeps the line as it stood in the input, not the joined paragraph, so endsBlock judges a
    // single line.
    previous = line;
    first = false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    // Without this stop the loop would end here and the final line break would be lost.
    if (text.empty()) {
      out += '\n';
      break;
    }
  }
  return out;
}

std::string text(const ProgramBundle& bundle) {
  auto file = url(bundle);
  if (!file) return missingSentence();
  try {
    Bytes bytes = readWholeFile(*file, [](ByteView, std::int64_t size) -> std::optional<std::int64_t> {
      if (size > maxBytes) throw TooLarge{};
      return maxBytes;
    });
    // The callback judged the size it was told; this checks what was read.
    if (static_cast<std::int64_t>(bytes.size()) > maxBytes) return missingSentence();
    std::string contents(bytes.begin(), bytes.end());
    // Text that validUtf8 would change is refused as a whole, not shown repaired.
    if (validUtf8(std::string_view(contents)) != contents) return missingSentence();
    return contents;
  } catch (...) {
    return missingSentence();
  }
}

}  // namespace letterwise::Acknowledgements
