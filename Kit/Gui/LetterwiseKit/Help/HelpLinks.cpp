/*
 * Locates installed guide pages and builds the text a person sends when asking for support.
 * Opening a guide checks that the page exists, then passes either its file URL or a sentence
 * naming the missing page to the caller's callbacks. For support, facts gathered from the running
 * process are formatted into a prompt, and the presenter's answer decides whether its details are
 * copied. Nothing is kept between calls.
 */
#include "LetterwiseKit/Help/HelpLinks.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <system_error>

#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

namespace letterwise::HelpLinks {

namespace {

// os-release is a handful of lines; a file that goes on is no os-release.
constexpr int maxReleaseLines = 200;

// PRETTY_NAME of /etc/os-release, its quotes taken off.
std::string distribution() {
  std::ifstream in("/etc/os-release");
  std::string line;
  for (int read = 0; read < maxReleaseLines && std::getline(in, line); ++read) {
    if (!line.starts_with("PRETTY_NAME=")) continue;
    // "PRETTY_NAME=" is 12 characters long, so this keeps what follows it, quotes included.
    std::string value = line.substr(12);
    // The size test comes first: front and back need a non-empty string, and a lone quote must not
    // count as its own partner.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  // Also reached when the file cannot be opened, since the first getline then fails.
  return "Linux";
}

std::string kernel() {
  struct utsname names {};
  // The empty result makes ofThisProcess leave the kernel out, with no stray comma.
  if (::uname(&names) != 0) return {};
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

}  // namespace

std::optional<std::filesystem::path> guidePath(std::string_view page, const std::optional<InstallLayout>& layout) {
  if (!layout) return std::nullopt;
  auto path = layout->guideFolder() / std::string(page);
  // With an error code the check does not throw, so a path that cannot be examined counts as a
  // missing page.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

std::string fileURL(const std::filesystem::path& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Unsigned bytes keep c >> 4 within 0 to 15; a negative char would index outside hex.
  for (unsigned char c : path.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      // Works byte by byte: a space (0x20) becomes %20, and a UTF-8 "é" (C3 A9) becomes %C3%A9.
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

std::string missingGuideText(std::string_view page, const std::optional<InstallLayout>& layout) {
  const std::string where = layout ? (layout->guideFolder() / std::string(page)).string() : std::string(page);
  return "The guide is missing from this copy of Letterwise (" + where + ").";
}

void openGuide(std::string_view page, const std::optional<InstallLayout>& layout, const Open& open, const Tell& tell) {
  if (auto path = guidePath(page, layout))
    open(fileURL(*path));
  else
    tell(missingGuideText(page, layout));
}

SupportFacts SupportFacts::ofThisProcess(std::string version) {
  std::string system = distribution();
  if (auto release = kernel(); !release.empty()) system += ", " + release;
  return {std::move(version), InstallLayout::running(), std::move(system), UserSettings::defaultFolder()};
}

std::string supportDetails(const SupportFacts& facts) {
  std::string where = "Not installed: run from a folder of its own";
  if (facts.layout && facts.layout->kind == InstallLayout::Kind::installed)
    where = "Installed in " + facts.layout->root.string();
  else if (facts.layout)
    where = "Run from its build folder " + facts.layout->root.string();
  return "Letterwise " + (facts.version.empty() ? std::string("(version unknown)") : facts.version) + "\n" + where +
         "\nSystem: " + facts.system + "\nSettings: " + facts.settingsFolder.string() +
         "\nLog: journalctl -t app.letterwise.mac\n";
}

SupportPrompt::Choice SupportPrompt::choiceAt(long long index) const {
  if (index < 0 || index >= static_cast<long long>(buttons.size())) return Choice::cancel;
  return buttons[static_cast<std::size_t>(index)].choice;
}

SupportPrompt supportPrompt(const SupportFacts& facts) {
  using C = SupportPrompt::Choice;
  return {std::string(supportTitle),
          std::string(supportBody),
          supportDetails(facts),
          {{std::string(copyDetailsTitle), C::copy}, {std::string(closeTitle), C::cancel}}};
}

void contactSupport(const SupportFacts& facts, const Copy& copy, const SupportPresenter& present) {
  const auto prompt = supportPrompt(facts);
  // The callback holds its own copies of the action and the details, so it still works if the
  // presenter calls it after this function has returned.
  present(prompt, [copy, details = prompt.details](SupportPrompt::Choice choice) {
    if (choice == SupportPrompt::Choice::copy) copy(details);
  });
}

}  // namespace letterwise::HelpLinks
