#pragma once

// The MAPI properties of one storage of an Outlook message file: fixed-length values from the
// property list stream, variable-length ones from one stream per property, decoded into a
// few value kinds. Nothing here fails: a stream that cannot be read becomes a warning and the
// bag simply lacks its properties.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "LetterwiseKit/Containers/NativeCFB.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Warnings.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeMSG {

struct PropTag {
  int id = 0;
  int type = 0;
  std::optional<std::uint32_t> index;  // the piece of a multi-valued property

  friend bool operator==(const PropTag&, const PropTag&) = default;
};

// Milliseconds since 1970 UTC; none for a zero time.
struct Time {
  std::optional<double> milliseconds;
  friend bool operator==(const Time&, const Time&) = default;
};
// A multi-valued property whose values are not kept.
struct MultiValued {
  friend bool operator==(const MultiValued&, const MultiValued&) = default;
};

// string, number, bigint, bool, date, binary, array.
using Value = std::variant<JSString, double, std::int64_t, bool, Time, Bytes, MultiValued>;

struct Prop {
  int id = 0;
  int type = 0;
  Value value;
};

// The properties of one storage, with the code page its 8-bit strings are read in and the
// one its HTML body is read in when that is stored as bytes.
struct Bag {
  std::map<int, Prop> props;
  double codePage = 0;
  double htmlCodePage = 0;

  const Prop* find(int id) const;
  std::optional<JSString> getString(int id) const;
  // As getString, but none when the text is only white space (the text is not trimmed).
  std::optional<JSString> getNonEmptyString(int id) const;
  std::optional<double> getInt(int id) const;
};

// The most warnings one read of a file gives.
inline constexpr std::size_t warningCap = 2000;

// One read of one file: the compound file, the warnings and the counters that the message
// reader carries through all storages.
struct Context {
  explicit Context(ByteView file) : cfb(file) {}

  NativeCFB cfb;
  Warnings warnings{warningCap};
  int nextAttachSeq = 0;
  int depth = 0;
  std::int64_t streamBytesRead = 0;
};

std::optional<PropTag> parseSubstgName(JSStringView name);

// headerSize: 32 for the top message, 24 for an embedded one, 8 for recipients and
// attachments. An inherited code page other than 0 wins over the storage's own.
Bag readPropertyBag(Context& context, int storage, std::size_t headerSize, std::optional<double> inheritedCodePage,
                    const std::string& partId, const std::set<int>& skip = {});

Value decodeScalar(ByteView bytes, int type, double codePage);
JSString decodeString8(ByteView bytes, double codePage);
JSString decodeUtf16le(ByteView bytes);
// A string property's text: the zeros that end it in the file are not part of it.
JSString withoutTerminatingZeros(JSString text);

// The reason text used in warnings.
std::string errMsg(const std::exception& error);

}  // namespace letterwise::NativeMSG
