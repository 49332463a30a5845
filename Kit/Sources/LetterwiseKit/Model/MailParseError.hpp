#pragma once

#include <string>
#include <utility>

#include "LetterwiseKit/Model/Error.hpp"

namespace letterwise {

// The failure of a parse: one sentence meant for the user.
class MailParseError : public Error {
 public:
  explicit MailParseError(std::string description) : description(std::move(description)) {}
  const char* what() const noexcept override { return description.c_str(); }
  std::string sentence() const override { return description; }

  std::string description;
};

}  // namespace letterwise
