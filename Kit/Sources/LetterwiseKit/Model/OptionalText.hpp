/*
 * Keeps the text in a heap string of its own, with a null pointer as the only mark of absence, so
 * an empty text is present and differs from none. Copies duplicate the string, while moves hand
 * the pointer over.
 */
#pragma once

// An optional text that takes one pointer while absent, as an optional string takes five: for
// records kept by the hundred thousand (a link's report) whose notes are nearly always absent.
// It reads as an optional string does (a truth value, *, ->, value_or) and compares with one.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace letterwise {

class OptionalText {
 public:
  using value_type = std::string;

  OptionalText() = default;
  OptionalText(std::nullopt_t) {}
  OptionalText(std::string text) : text_(std::make_unique<std::string>(std::move(text))) {}
  // The pointer must not be null, since a std::string is built from it.
  OptionalText(const char* text) : OptionalText(std::string(text)) {}
  OptionalText(std::optional<std::string> text) {
    if (text) text_ = std::make_unique<std::string>(std::move(*text));
  }
  // Written out because a unique_ptr member cannot be copied.
  OptionalText(const OptionalText& other)
      : text_(other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr) {}
  OptionalText(OptionalText&&) noexcept = default;
  OptionalText& operator=(const OptionalText& other) {
    // The new string is made before the old one is freed, so a failed allocation leaves the old
    // text in place.
    if (this != &other) text_ = other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr;
    return *this;
  }
  // The source is absent after a move, whereas a moved-from std::optional still holds a value.
  OptionalText& operator=(OptionalText&&) noexcept = default;
  ~OptionalText() = default;

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  // Neither * nor -> checks for a text; has_value must be true first. Only value() throws.
  const std::string& operator*() const { return *text_; }
  std::string& operator*() { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  std::string* operator->() { return text_.get(); }
  const std::string& value() const {
    if (!text_) throw std::bad_optional_access();
    return *text_;
  }
  std::string value_or(std::string_view fallback) const { return text_ ? *text_ : std::string(fallback); }
  std::string& emplace(std::string text) {
    // Makes a new string object, so references taken from the old one no longer hold.
    text_ = std::make_unique<std::string>(std::move(text));
    return *text_;
  }
  void reset() { text_.reset(); }
  std::optional<std::string> optional() const { return text_ ? std::optional<std::string>(*text_) : std::nullopt; }

  friend bool operator==(const OptionalText& a, const OptionalText& b) {
    // The pointers are compared only when at least one is null, which is equal just when both are
    // absent.
    return a.text_ && b.text_ ? *a.text_ == *b.text_ : a.text_ == b.text_;
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a.text_; }
  friend bool operator==(const OptionalText& a, const std::optional<std::string>& b) {
    return a.text_ && b ? *a.text_ == *b : a.has_value() == b.has_value();
  }
  // An absent text equals no string, not even an empty one.
  friend bool operator==(const OptionalText& a, const std::string& b) { return a.text_ && *a.text_ == b; }
  friend bool operator==(const OptionalText& a, std::string_view b) { return a.text_ && *a.text_ == b; }
  friend bool operator==(const OptionalText& a, const char* b) { return a.text_ && *a.text_ == b; }

 private:
  std::unique_ptr<std::string> text_;
};

}  // namespace letterwise
