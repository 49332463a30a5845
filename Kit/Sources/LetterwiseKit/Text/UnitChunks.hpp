#pragma once

#include <cstddef>
#include <string>

namespace letterwise {

// Text made a unit at a time and appended to a string a few thousand units at a time. C++20
// strings cannot grow without filling the new room first, so a converter that sized its
// string up front and wrote into it would write every unit twice; here the units are written
// into a buffer that stays in the cache and appended once. The caller reserves the string and
// flushes at the end.
template <typename Unit>
class UnitChunks {
 public:
  static constexpr std::size_t capacity = 4096;

  explicit UnitChunks(std::basic_string<Unit>& out) : out_(out) {}
  UnitChunks(const UnitChunks&) = delete;
  UnitChunks& operator=(const UnitChunks&) = delete;

  // Where the next unit goes; at least `units` (at most `capacity`) fit there after makeRoom.
  Unit* at = buffer_;

  void makeRoom(std::size_t units) {
    if (room() < units) flush();
  }
  std::size_t room() const { return static_cast<std::size_t>(buffer_ + capacity - at); }
  void put(Unit unit) {
    makeRoom(1);
    *at++ = unit;
  }
  void flush() {
    out_.append(buffer_, static_cast<std::size_t>(at - buffer_));
    at = buffer_;
  }

 private:
  std::basic_string<Unit>& out_;
  Unit buffer_[capacity];
};

}  // namespace letterwise
