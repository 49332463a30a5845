#include "LetterwiseKit/Images/InlineImages.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise {

const std::set<std::string>& InlineImages::decodableTypes() {
  static const std::set<std::string> types{"png", "jpeg", "gif", "heic", "webp", "bmp"};
  return types;
}

std::string InlineImages::key(std::string_view contentID) {
  auto trimmed = unicode::trimCharacters(
      contentID, [](char32_t c) { return c == '<' || c == '>' || unicode::isWhiteSpaceOrNewline(c); });
  return unicode::toLowerFull(trimmed);
}

const InlineImages::Part* InlineImages::part(std::string_view name, const std::vector<Part>& parts) {
  const std::string wanted = key(name);
  if (wanted.empty()) return nullptr;
  for (const auto& candidate : parts)
    if (candidate.contentId && key(*candidate.contentId) == wanted) return &candidate;
  return nullptr;
}

namespace {

struct Inspected {
  std::string type;
  ImageCodec::Source source;
};

// The picture's type and headers, when it may be decoded at all under the limits.
std::optional<Inspected> inspected(ByteView bytes, const InlineImages::Limits& limits) {
  if (bytes.empty() || static_cast<std::int64_t>(bytes.size()) > limits.maxPartBytes) return std::nullopt;
  const std::optional<std::string> type = ImageCodec::typeOf(bytes);
  if (!type || InlineImages::decodableTypes().count(*type) == 0 || (limits.onlyPNG && *type != "png")) return std::nullopt;
  const std::optional<ImageCodec::Source> source = ImageCodec::inspect(bytes, *type);
  if (!source || source->imageCount < 1) return std::nullopt;
  if (source->width <= 0 || source->height <= 0 || source->width > limits.maxSourceSide ||
      source->height > limits.maxSourceSide)
    return std::nullopt;
  return Inspected{*type, *source};
}

std::optional<Bitmap> thumbnail(ByteView bytes, const Inspected& picture, const InlineImages::Limits& limits) {
  const std::int64_t longer = std::max(picture.source.width, picture.source.height);
  const auto maxSide = static_cast<int>(std::min(limits.maxDecodedSide, longer));
  return ImageCodec::thumbnail(bytes, picture.type, maxSide);
}

}  // namespace

std::int64_t InlineImages::jpegScans(ByteView bytes) {
  const std::size_t size = bytes.size();
  if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 0;
  std::int64_t scans = 0;
  std::size_t at = 2;
  while (at + 1 < size) {
    if (bytes[at] != 0xFF) {
      ++at;  // stray bytes between segments, as decoders skip them
      continue;
    }
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0xD9) break;                                                       // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x00) continue;  // no length
    if (at + 1 >= size) break;
    const std::size_t length = (static_cast<std::size_t>(bytes[at]) << 8) | bytes[at + 1];
    if (length < 2) break;
    at += length;
    if (marker != 0xDA) continue;
    ++scans;
    // The scan's coded data runs to the next marker that is neither a stuffed zero nor a restart.
    while (at + 1 < size) {
      if (bytes[at] == 0xFF) {
        const std::uint8_t next = bytes[at + 1];
        if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) break;
      }
      ++at;
    }
  }
  return scans;
}

InlineImages::Cost InlineImages::cost(ByteView bytes, const ImageCodec::Source& source) {
  const std::int64_t pixels = static_cast<std::int64_t>(source.width) * source.height;
  // Other types are decoded in one pass over their first picture; an interlaced PNG's passes
  // together cover each pixel once.
  const std::int64_t passes = source.type == "jpeg" ? std::max<std::int64_t>(1, jpegScans(bytes)) : 1;
  return Cost{pixels, pixels * passes};
}

std::optional<Bitmap> InlineImages::decode(ByteView bytes, const Limits& limits) {
  const std::optional<Inspected> picture = inspected(bytes, limits);
  if (!picture) return std::nullopt;
  const Cost charged = cost(bytes, picture->source);
  if (charged.pixels > limits.maxPixels || charged.work > limits.maxPixelWork) return std::nullopt;
  return thumbnail(bytes, *picture, limits);
}

std::optional<Bytes> InlineImages::png(const Bitmap& bitmap) { return ImageCodec::encodePNG(bitmap); }

std::optional<Bitmap> InlineImages::Budget::decode(const Part& part) {
  if (images >= limits.maxImages) return std::nullopt;
  const auto size = static_cast<std::int64_t>(part.content.size());
  if (bytes + size > limits.maxTotalBytes) return std::nullopt;
  ++images;
  bytes += size;
  const std::optional<Inspected> picture = inspected(part.content, limits);
  if (!picture) return std::nullopt;
  const Cost charged = cost(part.content, picture->source);
  if (charged.pixels > limits.maxPixels - pixels || charged.work > limits.maxPixelWork - work) return std::nullopt;
  pixels += charged.pixels;
  work += charged.work;
  return thumbnail(part.content, *picture, limits);
}

std::vector<InlineImages::Part> InlineImages::reencoded(const std::vector<Part>& parts,
                                                        const std::vector<HTMLReducer::Run::InlineImage>& images,
                                                        const Limits& limits) {
  std::vector<Part> result;
  if (images.empty()) return result;
  Budget budget{limits};
  // Each part's key is made once; a message may hold tens of thousands of parts and name
  // pictures as often. A part already taken is passed over.
  std::unordered_map<std::string, const Part*> byKey;
  for (const auto& candidate : parts) {
    if (!candidate.contentId) continue;
    std::string candidateKey = key(*candidate.contentId);
    if (!candidateKey.empty()) byKey.try_emplace(std::move(candidateKey), &candidate);
  }
  // Only names some part answers to are remembered: a body may name many thousands that none does.
  std::unordered_set<const Part*> seen;
  // One pass over the pictures the reduced HTML names, itself bounded by its budget.
  for (const auto& image : images) {
    const auto found = byKey.find(key(image.contentID));
    if (found == byKey.end()) continue;
    const Part* named = found->second;
    if (!seen.insert(named).second) continue;
    Part kept{named->filename, named->declaredType, named->size, named->inline_, named->contentId, {}};
    std::optional<Bitmap> bitmap = budget.decode(*named);
    if (bitmap) {
      if (std::optional<Bytes> encoded = png(*bitmap)) kept.content = std::move(*encoded);
    }
    result.push_back(std::move(kept));
  }
  return result;
}

}  // namespace letterwise
