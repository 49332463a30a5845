#pragma once

// The warnings of one read: sentences about damage the reader worked around, in the order
// found. The list stops growing at its cap, so a file built to repeat one fault a million
// times cannot grow it without end.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace letterwise {

class Warnings {
 public:
  explicit Warnings(std::size_t cap) : cap_(cap) {}

  // Adds the sentence unless the list is full.
  void add(std::string sentence) {
    if (!full()) list_.push_back(std::move(sentence));
  }
  // Adds "part: sentence", for readers whose warnings name the part of the file they concern.
  void add(std::string_view part, std::string_view sentence) {
    if (full()) return;
    std::string text;
    text.reserve(part.size() + 2 + sentence.size());
    text.append(part).append(": ").append(sentence);
    list_.push_back(std::move(text));
  }
  // Adds the sentence unless the list is full or holds it already.
  void addOnce(std::string_view sentence) {
    if (full() || std::find(list_.begin(), list_.end(), sentence) != list_.end()) return;
    list_.emplace_back(sentence);
  }
  void addAll(const std::vector<std::string>& sentences) {
    for (const std::string& sentence : sentences) add(sentence);
  }

  // Whether a sentence added now would be dropped; a reader can skip building it.
  bool full() const { return list_.size() >= cap_; }
  const std::vector<std::string>& list() const { return list_; }

 private:
  std::size_t cap_;
  std::vector<std::string> list_;
};

}  // namespace letterwise
