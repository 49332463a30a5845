#pragma once

// Bytes a decoder writes as it goes, megabytes at a time: the room it grows into is never
// filled with zeros first (a vector of bytes fills every byte it grows by, which the decoder
// then overwrites), and growing a large buffer moves its pages rather than copying them.
// The finished bytes are handed on without a copy as SharedBytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/SharedBytes.hpp"

namespace letterwise {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(ByteView bytes) { append(bytes); }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer(ByteBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~ByteBuffer() { std::free(data_); }

  const std::uint8_t* data() const { return data_; }
  std::uint8_t* data() { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* begin() const { return data_; }
  const std::uint8_t* end() const { return data_ + size_; }
  std::uint8_t back() const { return data_[size_ - 1]; }
  operator ByteView() const { return {data_, size_}; }  // NOLINT(google-explicit-constructor)
  ByteView view() const { return *this; }

  // Room for `extra` bytes past the end, as it happens to be: the caller writes what it
  // needs of it and then says how far with setSize.
  std::uint8_t* room(std::size_t extra) {
    reserveTotal(size_ + extra);
    return data_ + size_;
  }
  // Within the capacity: what lies past the old size is what was written there.
  void setSize(std::size_t size) { size_ = size; }

  void append(ByteView bytes) {
    if (bytes.empty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void push_back(std::uint8_t byte) {
    *room(1) = byte;
    ++size_;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }

  // Gives back the room past the end, so that the finished bytes hold one copy's memory.
  void shrinkToFit() {
    if (capacity_ == size_) return;
    if (size_ == 0) {
      std::free(std::exchange(data_, nullptr));
      capacity_ = 0;
      return;
    }
    if (auto* smaller = static_cast<std::uint8_t*>(std::realloc(data_, size_))) {
      data_ = smaller;
      capacity_ = size_;
    }
  }

  // The bytes, owned from now on by what shares them; this buffer is left empty.
  SharedBytes share() && {
    shrinkToFit();
    const std::size_t size = std::exchange(size_, 0);
    capacity_ = 0;
    std::uint8_t* data = std::exchange(data_, nullptr);
    if (size == 0) {
      std::free(data);
      return {};
    }
    return SharedBytes(std::shared_ptr<const std::uint8_t>(data, [](const std::uint8_t* p) {
                         std::free(const_cast<std::uint8_t*>(p));
                       }),
                       size);
  }

 private:
  void reserveTotal(std::size_t total) {
    if (total <= capacity_) return;
    // Half as much again each time: appends in small pieces stay linear in the bytes.
    std::size_t capacity = capacity_ + capacity_ / 2;
    if (capacity < total) capacity = total;
    if (capacity < 64) capacity = 64;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, capacity));
    if (!grown) throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
  }

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace letterwise
