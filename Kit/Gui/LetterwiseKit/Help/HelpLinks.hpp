#pragma once

// The Help menu's online guides and its contact-support dialog: whether a help address may be
// opened under the forced link policy, and what happens otherwise. Nothing here opens, copies
// or shows anything by itself: the host passes those actions in (HelpActions.hpp has the
// desktop's own), so every decision runs without a display.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Links/LinkPolicy.hpp"
#include "LetterwiseKit/Links/LinkPrompt.hpp"

namespace letterwise::HelpLinks {

inline constexpr std::string_view userGuideTitle = "Letterwise Help";
inline constexpr std::string_view userGuideURL = "https://letterwise.example/help/";
inline constexpr std::string_view adminGuideTitle = "Admin Guide…";
inline constexpr std::string_view adminGuideURL = "https://letterwise.example/admin/";
inline constexpr std::string_view contactSupportTitle = "Contact Support…";
inline constexpr std::string_view supportAddress = "support@letterwise.example";
inline constexpr std::string_view contactSupportURL = "mailto:support@letterwise.example";
inline constexpr std::string_view supportTitle = "Email support@letterwise.example";
inline constexpr std::string_view supportBody = "Copy the address, or open a new message to it in your mail app.";
inline constexpr std::string_view supportBodyNoMail =
    "Copy the address. Your organization does not allow opening links from Letterwise.";
inline constexpr std::string_view copyAddressTitle = "Copy Address";
inline constexpr std::string_view openInMailTitle = "Open in Mail";
inline constexpr std::string_view cancelTitle = "Cancel";

// Either the address may be opened, or the link prompt explains why not and offers to copy
// it. An address that fails vetting while opening is forbidden is refused without a prompt.
struct Outcome {
  enum class Kind { open, refused };
  Kind kind = Kind::refused;
  std::string address;               // for open
  std::optional<LinkPrompt> prompt;  // for refused

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct SupportPrompt {
  enum class Choice { copy, openMail, cancel };
  struct Button {
    std::string title;
    Choice choice = Choice::cancel;
    friend bool operator==(const Button&, const Button&) = default;
  };

  std::string title;
  std::string body;
  std::vector<Button> buttons;  // in display order

  // The choice of the button at `index` in display order; cancel for any index outside.
  Choice choiceAt(long long index) const;

  friend bool operator==(const SupportPrompt&, const SupportPrompt&) = default;
};

using Open = std::function<void(const std::string& address)>;
using Copy = std::function<void(const std::string& text)>;
// Shows the prompt (in the window the presenter was made for) and calls back once.
using LinkPromptPresenter = std::function<void(const LinkPrompt&, std::function<void(LinkPrompt::Choice)>)>;
using SupportPresenter = std::function<void(const SupportPrompt&, std::function<void(SupportPrompt::Choice)>)>;

Outcome outcome(std::string_view address, const LinkPolicy& policy);
// Opens the address at once when allowed; otherwise presents the prompt, and copies the
// address when the answer is copy.
void choose(std::string_view address, const LinkPolicy& policy, const Open& open, const Copy& copy,
            const LinkPromptPresenter& present);

SupportPrompt supportPrompt(const LinkPolicy& policy);
// Copy puts the support address on the clipboard; Open in Mail opens a new message to it.
void contactSupport(const LinkPolicy& policy, const Open& open, const Copy& copy, const SupportPresenter& present);

}  // namespace letterwise::HelpLinks
