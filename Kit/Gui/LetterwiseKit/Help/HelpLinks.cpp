#include "LetterwiseKit/Help/HelpLinks.hpp"

namespace letterwise::HelpLinks {

SupportPrompt::Choice SupportPrompt::choiceAt(long long index) const {
  if (index < 0 || index >= static_cast<long long>(buttons.size())) return Choice::cancel;
  return buttons[static_cast<std::size_t>(index)].choice;
}

Outcome outcome(std::string_view address, const LinkPolicy& policy) {
  if (!policy.openingDisabled) return {Outcome::Kind::open, std::string(address), std::nullopt};
  auto target = LinkTarget::make(address);
  if (!target) return {Outcome::Kind::refused, std::string(address), std::nullopt};
  return {Outcome::Kind::refused, std::string(address), LinkPrompt::make(*target, address, policy)};
}

void choose(std::string_view address, const LinkPolicy& policy, const Open& open, const Copy& copy,
            const LinkPromptPresenter& present) {
  auto result = outcome(address, policy);
  if (result.kind == Outcome::Kind::open) {
    open(result.address);
    return;
  }
  if (!result.prompt) return;
  present(*result.prompt, [copy, copied = result.prompt->address](LinkPrompt::Choice choice) {
    if (choice == LinkPrompt::Choice::copy) copy(copied);
  });
}

SupportPrompt supportPrompt(const LinkPolicy& policy) {
  using C = SupportPrompt::Choice;
  SupportPrompt prompt{std::string(supportTitle), std::string(supportBody), {}};
  prompt.buttons.push_back({std::string(copyAddressTitle), C::copy});
  if (policy.openingDisabled)
    prompt.body = supportBodyNoMail;
  else
    prompt.buttons.push_back({std::string(openInMailTitle), C::openMail});
  prompt.buttons.push_back({std::string(cancelTitle), C::cancel});
  return prompt;
}

void contactSupport(const LinkPolicy& policy, const Open& open, const Copy& copy, const SupportPresenter& present) {
  present(supportPrompt(policy), [open, copy](SupportPrompt::Choice choice) {
    if (choice == SupportPrompt::Choice::copy) copy(std::string(supportAddress));
    if (choice == SupportPrompt::Choice::openMail) open(std::string(contactSupportURL));
  });
}

}  // namespace letterwise::HelpLinks
