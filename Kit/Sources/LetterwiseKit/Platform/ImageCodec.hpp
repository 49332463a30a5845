#pragma once

// Picture decoding and encoding for the rest of the library, over Qt's image classes (and
// libheif for HEIC, which Qt here cannot read). This header and its source are the only
// places that know the imaging libraries; nothing here needs a display or an application
// object, and every function may run on any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"

class QImage;

namespace letterwise {

// A decoded picture; copies share the same immutable pixels.
class Bitmap {
 public:
  // A picture of one colour (0xAARRGGBB), for fixtures and placeholders.
  static Bitmap filled(int width, int height, std::uint32_t argb);

  int width() const;
  int height() const;
  // The colour of one pixel as 0xAARRGGBB; 0 outside the picture.
  std::uint32_t pixel(int x, int y) const;

  // Same size, format and pixels; copies of one picture compare without reading their pixels.
  friend bool operator==(const Bitmap& a, const Bitmap& b);

  struct Pixels;

 private:
  friend struct ImageCodec;
  explicit Bitmap(std::shared_ptr<const Pixels> pixels);
  std::shared_ptr<const Pixels> pixels_;
};

struct ImageCodec {
  // The picture's pixels for drawing (shared, not copied).
  static const QImage& image(const Bitmap& bitmap);

  // What the leading bytes say a picture is: "png", "jpeg", "gif", "bmp", "webp", "heic",
  // "heif", "avif", "tiff", "ico", "svg", "pdf"; nothing when they match none of these.
  static std::optional<std::string> typeOf(ByteView bytes);

  struct Source {
    std::string type;  // as typeOf gives it
    int imageCount = 0;
    int width = 0;  // of the first picture, as stored (before any orientation is applied)
    int height = 0;
  };
  // Reads only the headers of a picture of the given type, never its pixels; nothing when
  // the bytes are not a readable picture of that type.
  static std::optional<Source> inspect(ByteView bytes, const std::string& type);

  // The first picture scaled down (never up) so that its longer side is at most
  // maxPixelSize, with its recorded orientation applied. The full-size picture is decoded
  // only where the format cannot decode scaled, and never when it would take more than
  // maxDecodeBytes of memory.
  static std::optional<Bitmap> thumbnail(ByteView bytes, const std::string& type, int maxPixelSize);

  // The picture written in the given type ("png", "jpeg", "bmp", "tiff", "webp", "heic").
  static std::optional<Bytes> encode(const Bitmap& bitmap, std::string_view type);
  static std::optional<Bytes> encodePNG(const Bitmap& bitmap) { return encode(bitmap, "png"); }

  // Loads every codec now, plug-ins included, for a process about to lose its file system.
  static void loadCodecs();

  // No decode may need more memory than this for its pixels.
  static constexpr std::int64_t maxDecodeBytes = 256LL * 1024 * 1024;
};

}  // namespace letterwise
