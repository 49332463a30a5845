#pragma once

// Unsigned numbers read out of a file's bytes in either byte order. Every read checks its
// offset against the bytes present, so a number a file claims can never move a read
// outside them.

#include <concepts>
#include <cstdint>
#include <optional>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

enum class ByteOrder { littleEndian, bigEndian };

class ByteReader {
 public:
  explicit ByteReader(ByteView bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  ByteView bytes() const { return bytes_; }

  // Whether `length` bytes from `offset` all lie inside.
  bool contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  // The number at `offset`, or nothing when any of its bytes lies past the end.
  template <std::unsigned_integral T>
  std::optional<T> read(std::uint64_t offset, ByteOrder order) const {
    if (!contains(offset, sizeof(T))) return std::nullopt;
    return readZeroPadded<T>(offset, order);
  }

  // The number at `offset` with every byte past the end read as zero: for readers that go on
  // over a file cut short and note the cut themselves.
  template <std::unsigned_integral T>
  T readZeroPadded(std::uint64_t offset, ByteOrder order) const {
    T value = 0;
    // A number wholly inside, which nearly every read is, needs no test per byte; compilers
    // turn this loop into one load.
    if (contains(offset, sizeof(T))) {
      const std::uint8_t* at = bytes_.data() + offset;
      for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t place = order == ByteOrder::littleEndian ? i : sizeof(T) - 1 - i;
        value = static_cast<T>(value | static_cast<T>(static_cast<T>(at[i]) << (8 * place)));
      }
      return value;
    }
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      const std::uint8_t byte = offset < bytes_.size() && i < bytes_.size() - offset ? bytes_[offset + i] : 0;
      const std::size_t place = order == ByteOrder::littleEndian ? i : sizeof(T) - 1 - i;
      value = static_cast<T>(value | static_cast<T>(static_cast<T>(byte) << (8 * place)));
    }
    return value;
  }

  std::optional<std::uint16_t> u16le(std::uint64_t offset) const {
    return read<std::uint16_t>(offset, ByteOrder::littleEndian);
  }
  std::optional<std::uint32_t> u32le(std::uint64_t offset) const {
    return read<std::uint32_t>(offset, ByteOrder::littleEndian);
  }
  std::optional<std::uint64_t> u64le(std::uint64_t offset) const {
    return read<std::uint64_t>(offset, ByteOrder::littleEndian);
  }
  std::optional<std::uint32_t> u32be(std::uint64_t offset) const {
    return read<std::uint32_t>(offset, ByteOrder::bigEndian);
  }

 private:
  ByteView bytes_;
};

}  // namespace letterwise
