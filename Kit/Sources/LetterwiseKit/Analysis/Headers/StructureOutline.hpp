#pragma once

// The outline of how a message file is built, read straight from its bytes and apart from
// the parsers, so that it shows what the file really holds (parts a parser would hide
// included) and stays cheap on hostile input: the MIME tree of an Internet message here,
// the main pieces of an Outlook file in MSGOutline.hpp.

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

struct StructureLine {
  std::int64_t depth = 0;  // 0 for the top level
  std::string text;

  friend bool operator==(const StructureLine&, const StructureLine&) = default;
};

template <>
struct JsonFieldList<StructureLine> {
  static constexpr std::string_view name = "StructureLine";
  static constexpr auto fields = std::tuple{
      jsonField("depth", &StructureLine::depth),
      jsonField("text", &StructureLine::text),
  };
};

boost::json::value toJson(const StructureLine& line);
template <> StructureLine fromJson<StructureLine>(const boost::json::value&);

struct StructureOutline {
  std::vector<StructureLine> lines;
  bool truncated = false;  // cut at the line limit or the nesting limit

  friend bool operator==(const StructureOutline&, const StructureOutline&) = default;
};

namespace MIMESkeleton {

// One line per part, nested parts one level deeper, down to depth 12. maxParts none means
// 100,000 lines.
StructureOutline lines(ByteView message, std::optional<std::int64_t> maxParts = std::nullopt);

}  // namespace MIMESkeleton
}  // namespace letterwise
