#pragma once

// What is asked before a link from a message is followed: title, notes, the full address and
// the buttons in order. It warns when the link's visible text names a site other than the one
// it goes to, and offers only copying when an administrator has disabled opening links. It
// shows and opens nothing itself.

#include <array>
#include <boost/json/fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Links/LinkPolicy.hpp"
#include "LetterwiseKit/Links/LinkTarget.hpp"
#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

struct LinkPrompt {
  enum class Choice { open, copy, cancel };

  struct Button {
    Choice choice = Choice::cancel;
    std::string title;

    friend bool operator==(const Button&, const Button&) = default;
  };

  std::string title;
  std::vector<std::string> notes;          // in display order
  std::string address;                     // the whole destination, made safe to show
  std::optional<std::string> namedDomain;  // the other site the link's text names
  std::vector<Button> buttons;             // in display order; the first is the default

  static LinkPrompt make(const LinkTarget& target, std::string_view text, const LinkPolicy& policy);

  // The domains a link's text names, lower-cased, in order, repeats included: words that begin
  // with "http://", "https://" or "www.", or the whole text when it is one word shaped like a
  // domain.
  static std::vector<std::string> namedDomains(std::string_view text);
  // The first named domain the target does not belong to (without a leading "www."); none for
  // a mail target or one without a host.
  static std::optional<std::string> differentDomain(std::string_view text, const LinkTarget& target);

  friend bool operator==(const LinkPrompt&, const LinkPrompt&) = default;
};

template <>
struct JsonFieldList<LinkPrompt::Button> {
  using R = LinkPrompt::Button;
  static constexpr std::string_view name = "LinkPrompt.Button";
  static constexpr auto fields = std::tuple{jsonField("choice", &R::choice), jsonField("title", &R::title)};
};

template <>
struct JsonFieldList<LinkPrompt> {
  using R = LinkPrompt;
  static constexpr std::string_view name = "LinkPrompt";
  static constexpr auto fields = std::tuple{
      jsonField("title", &R::title),
      jsonField("notes", &R::notes),
      jsonField("address", &R::address),
      jsonField("namedDomain", &R::namedDomain),
      jsonField("buttons", &R::buttons),
  };
};

boost::json::value toJson(const LinkPrompt::Button& button);
template <>
LinkPrompt::Button fromJson<LinkPrompt::Button>(const boost::json::value& json);
boost::json::value toJson(const LinkPrompt& prompt);
template <>
LinkPrompt fromJson<LinkPrompt>(const boost::json::value& json);

template <>
struct EnumNames<LinkPrompt::Choice> {
  using C = LinkPrompt::Choice;
  static constexpr std::array<std::pair<C, std::string_view>, 3> table{{
      {C::open, "open"},
      {C::copy, "copy"},
      {C::cancel, "cancel"},
  }};
};

}  // namespace letterwise
