#pragma once

// The Help menu's guides and its contact-support dialog. The guides are pages installed with
// the program (share/doc/letterwise/, doc/ in a build tree), so opening one sends nothing off
// the computer and the link policy has nothing to forbid. The suite has no support address of
// its own: support comes from whoever provided it, so the dialog gives the details a person
// copies into a message to them. Nothing here opens, copies or shows anything by itself: the
// host passes those actions in (HelpActions.hpp has the desktop's own), so every decision runs
// without a display.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Platform/InstallLayout.hpp"

namespace letterwise::HelpLinks {

inline constexpr std::string_view userGuideTitle = "Letterwise Help";
inline constexpr std::string_view userGuidePage = "user-guide.html";
inline constexpr std::string_view adminGuideTitle = "Admin Guide…";
inline constexpr std::string_view adminGuidePage = "admin-guide.html";
inline constexpr std::string_view contactSupportTitle = "Contact Support…";
inline constexpr std::string_view supportTitle = "Contact Support";
inline constexpr std::string_view supportBody =
    "Letterwise is supported by whoever provided it to you, such as your organization’s IT team or the "
    "distribution you installed it from. Copy these details into your message to them:";
inline constexpr std::string_view copyDetailsTitle = "Copy Details";
inline constexpr std::string_view closeTitle = "Close";

// The page `page` of the guides where `layout` keeps them, when it is there.
std::optional<std::filesystem::path> guidePath(std::string_view page, const std::optional<InstallLayout>& layout);
// The address of a local file: "file://" and the absolute path, percent-encoded.
std::string fileURL(const std::filesystem::path& path);
// What Help says when the page is not there.
std::string missingGuideText(std::string_view page, const std::optional<InstallLayout>& layout);

using Open = std::function<void(const std::string& address)>;
using Copy = std::function<void(const std::string& text)>;
using Tell = std::function<void(const std::string& sentence)>;

// Opens the page, or tells why it cannot.
void openGuide(std::string_view page, const std::optional<InstallLayout>& layout, const Open& open, const Tell& tell);

// What support needs to know about this copy and this computer.
struct SupportFacts {
  std::string version;
  std::optional<InstallLayout> layout;
  std::string system;  // the distribution's name and the kernel's release
  std::filesystem::path settingsFolder;

  // This process's: its layout, the system from /etc/os-release and uname, and the settings
  // folder of this user.
  static SupportFacts ofThisProcess(std::string version);

  friend bool operator==(const SupportFacts&, const SupportFacts&) = default;
};

// One fact a line, ready to paste.
std::string supportDetails(const SupportFacts& facts);

struct SupportPrompt {
  enum class Choice { copy, cancel };
  struct Button {
    std::string title;
    Choice choice = Choice::cancel;
    friend bool operator==(const Button&, const Button&) = default;
  };

  std::string title;
  std::string body;
  std::string details;
  std::vector<Button> buttons;  // in display order

  // The choice of the button at `index` in display order; cancel for any index outside.
  Choice choiceAt(long long index) const;

  friend bool operator==(const SupportPrompt&, const SupportPrompt&) = default;
};

// Shows the prompt (in the window the presenter was made for) and calls back once.
using SupportPresenter = std::function<void(const SupportPrompt&, std::function<void(SupportPrompt::Choice)>)>;

SupportPrompt supportPrompt(const SupportFacts& facts);
// Copy Details puts the details on the clipboard.
void contactSupport(const SupportFacts& facts, const Copy& copy, const SupportPresenter& present);

}  // namespace letterwise::HelpLinks
