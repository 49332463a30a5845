#pragma once

// The pictures that an HTML body shows through "cid:" references, decoded only within
// limits: a byte limit per part, a budget of pictures and bytes per message, an allow-list
// of picture types, a limit on the source's size in pixels and a bounded thumbnail. Only
// the pictures the HTML names leave the parse service, each re-encoded as PNG.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"

namespace letterwise {

struct InlineImages {
  using Part = MessageEvidence::Attachment;

  struct Limits {
    std::int64_t maxPartBytes = 16777216;   // the largest part that may be decoded
    std::int64_t maxTotalBytes = 67108864;  // the most source bytes one budget grants
    std::int64_t maxImages = 100;           // the most decodes one budget grants
    std::int64_t maxSourceSide = 16384;     // the largest source width or height in pixels
    std::int64_t maxDecodedSide = 2048;     // the largest side of a decoded picture
    // For pictures a confined process decoded and sent again as PNG: no other decoder runs on
    // them, whatever their bytes turn out to be.
    bool onlyPNG = false;

    static const Limits standard;

    friend bool operator==(const Limits&, const Limits&) = default;
  };

  // Pictures and bytes granted for one message; it only grows.
  struct Budget {
    Limits limits;
    std::int64_t images = 0;
    std::int64_t bytes = 0;

    // The part's picture, charged to the budget (its source bytes, whatever the outcome);
    // nothing, and nothing charged, once the budget is spent.
    std::optional<Bitmap> decode(const Part& part);

    friend bool operator==(const Budget&, const Budget&) = default;
  };

  // The picture types ever decoded: PNG, JPEG, GIF, HEIC, WebP and BMP.
  static const std::set<std::string>& decodableTypes();

  // A content ID without white space, line breaks and angle brackets at its ends, in lower
  // case: '<Logo1>', ' logo1' and 'LOGO1' have one key.
  static std::string key(std::string_view contentID);
  // The first part whose content ID has the name's key; none for an empty key.
  static const Part* part(std::string_view name, const std::vector<Part>& parts);
  static std::optional<Bitmap> decode(ByteView bytes, const Limits& limits);
  static std::optional<Bytes> png(const Bitmap& bitmap);

  // Each part that the pictures name, once, in the order of first mention, with its content
  // replaced by PNG bytes, or emptied when it may not or cannot be decoded. Parts no picture
  // names are dropped.
  static std::vector<Part> reencoded(const std::vector<Part>& parts,
                                     const std::vector<HTMLReducer::Run::InlineImage>& images,
                                     const Limits& limits = Limits::standard);
};

inline constexpr InlineImages::Limits InlineImages::Limits::standard{};

}  // namespace letterwise
