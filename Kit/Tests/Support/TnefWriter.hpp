#pragma once

// Writes small TNEF (winmail.dat) files for tests: attributes with their checksums and MAPI
// property blocks, as the published format lays them out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::test {

class MapiProperties {
 public:
  void unicode(std::uint16_t id, std::u16string_view text);
  void binary(std::uint16_t id, const Bytes& bytes);
  // A PT_OBJECT value: an embedded message's is an interface id followed by its TNEF.
  void object(std::uint16_t id, const Bytes& bytes);
  void integer(std::uint16_t id, std::uint32_t value);
  // A PT_SYSTIME value, given as milliseconds since 1970.
  void time(std::uint16_t id, double milliseconds);

  // The block: the property count, then the properties.
  Bytes bytes() const;
  // A recipient table: the row count, then each row's block.
  static Bytes table(const std::vector<MapiProperties>& rows);

 private:
  std::uint32_t count_ = 0;
  Bytes body_;
};

class TnefWriter {
 public:
  TnefWriter();
  void attribute(std::uint8_t level, std::uint32_t tag, const Bytes& data);
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

std::string base64(const Bytes& bytes);

}  // namespace letterwise::test
