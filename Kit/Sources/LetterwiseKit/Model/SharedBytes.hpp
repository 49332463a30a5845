#pragma once

// Bytes that several records hold at once: a decoded attachment with a Content-ID is both
// evidence and an inline part, and a loaded message passes from the thread that parsed it to
// the views, so copies share one buffer instead of duplicating megabytes. The bytes never
// change once made; a record that needs others is given a new buffer.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

class SharedBytes {
 public:
  SharedBytes() = default;
  // Takes the vector's buffer as it is.
  SharedBytes(Bytes bytes) {  // NOLINT(google-explicit-constructor): records are filled from Bytes
    if (bytes.empty()) return;
    auto owner = std::make_shared<const Bytes>(std::move(bytes));
    size_ = owner->size();
    data_ = std::shared_ptr<const std::uint8_t>(owner, owner->data());
  }
  SharedBytes(std::initializer_list<std::uint8_t> bytes) : SharedBytes(Bytes(bytes)) {}
  // Bytes someone else allocated, kept alive by `owner`.
  SharedBytes(std::shared_ptr<const std::uint8_t> data, std::size_t size)
      : data_(size > 0 ? std::move(data) : nullptr), size_(data_ ? size : 0) {}

  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + size_; }
  std::uint8_t operator[](std::size_t i) const { return data_.get()[i]; }
  operator ByteView() const { return {data(), size_}; }  // NOLINT(google-explicit-constructor)
  ByteView view() const { return *this; }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    return a.size_ == b.size_ && (a.data_ == b.data_ || std::equal(a.begin(), a.end(), b.begin()));
  }
  friend bool operator==(const SharedBytes& a, const Bytes& b) {
    return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  std::shared_ptr<const std::uint8_t> data_;
  std::size_t size_ = 0;
};

}  // namespace letterwise
