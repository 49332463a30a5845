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

std::optional<Bitmap> InlineImages::decode(ByteView bytes, const Limits& limits) {
  if (bytes.empty() || static_cast<std::int64_t>(bytes.size()) > limits.maxPartBytes) return std::nullopt;
  const std::optional<std::string> type = ImageCodec::typeOf(bytes);
  if (!type || decodableTypes().count(*type) == 0 || (limits.onlyPNG && *type != "png")) return std::nullopt;
  const std::optional<ImageCodec::Source> source = ImageCodec::inspect(bytes, *type);
  if (!source || source->imageCount < 1) return std::nullopt;
  if (source->width <= 0 || source->height <= 0 || source->width > limits.maxSourceSide ||
      source->height > limits.maxSourceSide)
    return std::nullopt;
  const std::int64_t longer = std::max(source->width, source->height);
  const auto maxSide = static_cast<int>(std::min(limits.maxDecodedSide, longer));
  return ImageCodec::thumbnail(bytes, *type, maxSide);
}

std::optional<Bytes> InlineImages::png(const Bitmap& bitmap) { return ImageCodec::encodePNG(bitmap); }

std::optional<Bitmap> InlineImages::Budget::decode(const Part& part) {
  if (images >= limits.maxImages) return std::nullopt;
  const auto size = static_cast<std::int64_t>(part.content.size());
  if (bytes + size > limits.maxTotalBytes) return std::nullopt;
  ++images;
  bytes += size;
  return InlineImages::decode(part.content, limits);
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
