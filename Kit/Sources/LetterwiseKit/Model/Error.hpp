#pragma once

#include <exception>
#include <string>
#include <utility>

namespace letterwise {

// The base of every error the library raises; what() is always one readable sentence. Each
// error keeps its sentence once, in a field of its own (a record field where the error is
// also a record), and tells the base where: what() and sentence() both read it there.
class Error : public std::exception {
 public:
  const char* what() const noexcept final { return storedSentence().c_str(); }
  std::string sentence() const { return storedSentence(); }

 protected:
  virtual const std::string& storedSentence() const noexcept = 0;
};

// An error that is its sentence and nothing more.
class SentenceError : public Error {
 public:
  explicit SentenceError(std::string description) : description(std::move(description)) {}

  std::string description;

 protected:
  const std::string& storedSentence() const noexcept override { return description; }
};

}  // namespace letterwise
