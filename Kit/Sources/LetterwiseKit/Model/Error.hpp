#pragma once

#include <exception>
#include <string>

namespace letterwise {

// The base of every error the library raises; what() is always one readable sentence.
class Error : public std::exception {
 public:
  virtual std::string sentence() const = 0;
};

}  // namespace letterwise
