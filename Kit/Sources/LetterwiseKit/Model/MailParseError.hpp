#pragma once

#include <string>
#include <utility>

#include "LetterwiseKit/Model/Error.hpp"

namespace letterwise {

// The failure of a parse: one sentence meant for the user.
class MailParseError : public SentenceError {
 public:
  using SentenceError::SentenceError;
};

}  // namespace letterwise
