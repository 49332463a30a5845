/*
 * Compares the sites a link's text names with the host it leads to, and builds the prompt from the
 * result. The text is split into words, those that look like web addresses are cut down to their
 * hosts, and each is compared with the target's host in ASCII form. The first that does not match
 * adds a warning and puts Cancel before Open. When policy disables opening, the warning stays but
 * only copying and cancelling are offered. The JSON functions at the end rely on the field lists
 * declared with the types.
 */
#include "LetterwiseKit/Links/LinkPrompt.hpp"

#include <QString>
#include <QUrl>
#include <boost/json.hpp>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

namespace {

using VisibleText::Strictness;

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view withoutWww(std::string_view domain) { return domain.starts_with("www.") ? domain.substr(4) : domain; }

bool isWordBreak(char32_t c) {
  switch (c) {
    case U'<':
    case U'>':
    case U'(':
    case U')':
    case U'[':
    case U']':
    case U'"':
    case U'\'':
    case U'“':
    case U'”':
    case U'‘':
    case U'’':
    case U',':
    case U';':
      return true;
    default:
      return unicode::isWhiteSpaceOrNewline(c);
  }
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (char32_t c : utf8ToCodePoints(text)) {
    if (isWordBreak(c)) {
      if (!word.empty()) out.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      word.clear();
    } else {
      appendCodePoint(word, c);
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

bool isLetter(char32_t c) { return unicode::isAlphabetic(c); }
bool isLabelCharacter(char32_t c) { return isLetter(c) || unicode::hasNumericType(c) || c == U'-'; }

// Letters and digits of any script, so a name written in its own script has a domain's shape.
bool isDomain(std::string_view text) {
  text = text.substr(0, text.find('/'));
  // Starts with one empty label so that back() is valid from the first character. A leading,
  // trailing or doubled dot leaves an empty label, which is refused below.
  std::vector<std::u32string> labels{{}};
  for (char32_t c : utf8ToCodePoints(text)) {
    if (c == U'.')
      labels.emplace_back();
    else
      labels.back() += c;
  }
  if (labels.size() < 2) return false;
  for (const auto& label : labels) {
    if (label.empty()) return false;
    for (char32_t c : label)
      if (!isLabelCharacter(c)) return false;
  }
  const auto& last = labels.back();
  // The last label needs two visible characters and, below, letters only: "example.com" passes,
  // while "a.b" and "version.10" do not.
  if (unicode::graphemeCount(codePointsToUtf8(last)) < 2) return false;
  for (char32_t c : last)
    if (!isLetter(c)) return false;
  return true;
}

std::optional<std::string> hostOfWord(std::string_view word) {
  if (auto scheme = word.find("://"); scheme != std::string_view::npos) word = word.substr(scheme + 3);
  word = word.substr(0, word.find_first_of("/?#"));
  if (auto at = word.rfind('@'); at != std::string_view::npos) word = word.substr(at + 1);
  word = word.substr(0, word.find(':'));
  // Loops because dots and ellipses can follow each other in any order at the end of a word.
  for (;;) {
    if (endsWith(word, "."))
      word.remove_suffix(1);
    else if (endsWith(word, "…"))
      word.remove_suffix(std::string_view("…").size());
    else
      break;
  }
  if (!isDomain(word)) return std::nullopt;
  return std::string(word);
}

// A domain in the ASCII form hosts are kept in, so that a name written in its own script and its
// xn-- form count as the same site.
std::string asciiForm(std::string_view domain) {
  const QByteArray ace = QUrl::toAce(QString::fromUtf8(domain.data(), static_cast<qsizetype>(domain.size())));
  // An empty result means the name could not be converted, so it is compared as written.
  if (ace.isEmpty()) return std::string(domain);
  return unicode::toLowerFull(std::string_view(ace.constData(), static_cast<std::size_t>(ace.size())));
}

}  // namespace

std::vector<std::string> LinkPrompt::namedDomains(std::string_view text) {
  const std::string trimmed = unicode::trimWhiteSpaceAndNewlines(text);
  if (trimmed.empty()) return {};
  const auto all = words(trimmed);
  std::vector<std::string> domains;
  for (const auto& original : all) {
    const std::string word = unicode::toLowerFull(original);
    // A bare name counts only when it is the whole text: "example.com" is taken, but in "see
    // example.com" it is not.
    const bool taken = word.starts_with("http://") || word.starts_with("https://") || word.starts_with("www.") ||
                       (all.size() == 1 && isDomain(word));
    if (!taken) continue;
    if (auto host = hostOfWord(word)) domains.push_back(std::move(*host));
  }
  return domains;
}

std::optional<std::string> LinkPrompt::differentDomain(std::string_view text, const LinkTarget& target) {
  if (target.isMail() || !target.host()) return std::nullopt;
  const std::string host = asciiForm(withoutWww(unicode::toLowerFull(*target.host())));
  for (const auto& named : namedDomains(text)) {
    const std::string_view site = withoutWww(named);
    const std::string siteAscii = asciiForm(site);
    // The added dot makes the suffix end at a label: for the site example.com, mail.example.com
    // belongs and notexample.com does not. It works one way only, so text naming mail.example.com
    // over a link to example.com is reported as different.
    if (host == siteAscii || endsWith(host, "." + siteAscii)) continue;
    // Gives the name as the text wrote it, lower-cased, not its xn-- form, so the warning shows
    // what the reader saw.
    return std::string(site);
  }
  return std::nullopt;
}

LinkPrompt LinkPrompt::make(const LinkTarget& target, std::string_view text, const LinkPolicy& policy) {
  LinkPrompt prompt;
  prompt.namedDomain = differentDomain(text, target);
  prompt.address = VisibleText::make(target.address(), Strictness::identifier, 4000);
  if (prompt.namedDomain) {
    // The host can be dereferenced here because differentDomain names a domain only for a target
    // that has one.
    const std::string destination = VisibleText::make(*target.host(), Strictness::identifier, 120);
    prompt.notes.push_back("The link’s text says “" +
                           VisibleText::make(*prompt.namedDomain, Strictness::identifier, 120) + "”, but it goes to " +
                           destination + ". It is not the site its text names.");
  }
  // Checked after the mismatch note is added, so that note comes first under either policy.
  // Returning here keeps the open button out of the prompt.
  if (policy.openingDisabled) {
    prompt.title = "Links cannot be opened from Letterwise";
    prompt.notes.push_back("Your organization does not allow opening links from messages. You can copy the address.");
    prompt.buttons = {{Choice::copy, "Copy Link Address"}, {Choice::cancel, "Cancel"}};
    return prompt;
  }
  prompt.title = target.isMail() ? "Write to this address?" : "Open this link in your browser?";
  prompt.notes.push_back("Letterwise has not visited or checked this address.");
  const Button open{Choice::open, target.isMail() ? "Open in Mail App" : "Open in Browser"};
  const Button cancel{Choice::cancel, "Cancel"};
  // Naming another site makes Cancel the default.
  prompt.buttons = prompt.namedDomain ? std::vector<Button>{cancel, open} : std::vector<Button>{open, cancel};
  return prompt;
}

// Names and members come from the JsonFieldList in the header, so a new field needs an entry there
// to be written and read back.
boost::json::value toJson(const LinkPrompt::Button& button) { return json::writeFields(button); }

template <>
LinkPrompt::Button fromJson<LinkPrompt::Button>(const boost::json::value& json) {
  return json::readFields<LinkPrompt::Button>(json);
}

boost::json::value toJson(const LinkPrompt& prompt) { return json::writeFields(prompt); }

template <>
LinkPrompt fromJson<LinkPrompt>(const boost::json::value& json) {
  return json::readFields<LinkPrompt>(json);
}

}  // namespace letterwise
