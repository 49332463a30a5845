#pragma once

// The pictures that an HTML body shows through "cid:" references, decoded only within
// limits: a byte limit per part, a budget of pictures, bytes and decoding work per message, an
// allow-list of picture types, a limit on the source's size in pixels and a bounded thumbnail.
// The work is read from the headers before anything is decoded: a small file can describe a
// picture of many megapixels, or a JPEG of thousands of scans, each a pass over every pixel. Only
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
    // Source pixels (width × height, as the headers give them) that one budget grants: about
    // 190 MB of pixels at four bytes each, a 48-megapixel photo but not an 8192 × 8192 bomb.
    std::int64_t maxPixels = 48'000'000;
    // Pixels times scans that one budget grants: a JPEG is decoded once per scan (a
    // progressive one in ten or so), and a few scans over a photo take well under a second,
    // thousands of them minutes.
    std::int64_t maxPixelWork = 2'000'000'000;
    // For pictures a confined process decoded and sent again as PNG: no other decoder runs on
    // them, whatever their bytes turn out to be.
    bool onlyPNG = false;

    static const Limits standard;

    friend bool operator==(const Limits&, const Limits&) = default;
  };

  // What decoding a picture costs, from its headers alone.
  struct Cost {
    std::int64_t pixels = 0;  // width × height
    std::int64_t work = 0;    // pixels × passes over them (a JPEG's scans; one for other types)
    friend bool operator==(const Cost&, const Cost&) = default;
  };

  // Pictures, bytes and decoding work granted for one message; it only grows.
  struct Budget {
    Limits limits;
    std::int64_t images = 0;
    std::int64_t bytes = 0;
    std::int64_t pixels = 0;
    std::int64_t work = 0;

    // The part's picture, charged to the budget (its source bytes, whatever the outcome; its
    // pixels and work when it is decoded); nothing, and nothing charged, once the budget is
    // spent. A picture that would cost more pixels or work than is left is not decoded and
    // charges neither, so smaller pictures after it still show.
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
  // The number of scans (start-of-scan markers) of a JPEG, walking its segments and skipping
  // each scan's coded data; 0 for bytes that are not a JPEG.
  static std::int64_t jpegScans(ByteView bytes);
  // What decoding a picture of this type and source costs.
  static Cost cost(ByteView bytes, const ImageCodec::Source& source);
  // One picture decoded alone: refused past any one limit, the pixel and work budgets included.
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
