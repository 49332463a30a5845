#pragma once

// What the picture module hands ImageCodec: the functions that need Qt's picture classes or
// libheif, over the pixels a Bitmap shares.

#include <memory>

#include "LetterwiseKit/Platform/ImageCodec.hpp"

namespace letterwise {

struct ImageCodecModule {
  using Pixels = std::shared_ptr<const Bitmap::Pixels>;

  Pixels (*filled)(int width, int height, std::uint32_t argb);
  const QImage& (*image)(const Bitmap::Pixels& pixels);
  bool (*equal)(const Bitmap::Pixels& a, const Bitmap::Pixels& b);
  int (*width)(const Bitmap::Pixels& pixels);
  int (*height)(const Bitmap::Pixels& pixels);
  std::uint32_t (*pixel)(const Bitmap::Pixels& pixels, int x, int y);
  std::optional<ImageCodec::Source> (*inspect)(ByteView bytes, const std::string& type);
  Pixels (*thumbnail)(ByteView bytes, const std::string& type, int maxPixelSize);
  std::optional<Bytes> (*encode)(const Bitmap::Pixels& pixels, std::string_view type);
  void (*loadCodecs)();

  static constexpr const char* entryName = "letterwisePictures";
};

}  // namespace letterwise
