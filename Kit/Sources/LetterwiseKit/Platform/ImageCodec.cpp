/*
 * Names a picture's type from its signature bytes and forwards the other operations to a table of
 * functions fetched from the picture module. A Bitmap holds just a shared pointer to pixels, so
 * even its width or one pixel is asked for through that table. The name typeOf returns is the form
 * inspect and thumbnail take.
 */
#include "LetterwiseKit/Platform/ImageCodec.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "LetterwiseKit/Platform/ImageCodecModule.hpp"
#include "LetterwiseKit/Platform/SharedModule.hpp"
#include "LetterwiseKit/Text/ByteReader.hpp"

// Telling a picture's type from its leading bytes needs no codec; everything else goes to the
// picture module, loaded the first time a picture is decoded, drawn or written.

namespace letterwise {
namespace {

const ImageCodecModule& module() {
  using Function = const ImageCodecModule* (*)();
  // Set once even when several threads call together; if loading throws, it stays unset and the
  // next call tries again.
  static const ImageCodecModule* const entry =
      reinterpret_cast<Function>(SharedModule::entry(SharedModule::pictures, ImageCodecModule::entryName))();
  return *entry;
}

bool startsWith(ByteView bytes, std::string_view magic, std::size_t at = 0) {
  // The length is tested first, so input too short for the magic is a mismatch and is not read
  // past its end.
  return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

// The family that an ISO base media "ftyp" box names by its major and compatible brands.
std::optional<std::string> isoMediaType(ByteView bytes) {
  if (!startsWith(bytes, "ftyp", 4)) return std::nullopt;
  // The match above proves 8 bytes are there to read; capping the size at the input's length keeps
  // the brand loop in bounds.
  std::size_t boxSize = std::min<std::size_t>(*ByteReader(bytes).u32be(0), bytes.size());
  auto brandAt = [&](std::size_t at) { return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4); };
  // The major brand is at 8 and compatible ones start at 16, after the minor version. A box size
  // of 24 gives two, at 16 and 20.
  std::vector<std::string> brands;
  if (bytes.size() >= 12) brands.push_back(brandAt(8));
  // At most 64 compatible brands are looked at.
  for (std::size_t at = 16; at + 4 <= boxSize && brands.size() < 65; at += 4) brands.push_back(brandAt(at));
  auto has = [&](std::initializer_list<std::string_view> names) {
    for (const auto& brand : brands)
      for (std::string_view name : names)
        if (brand == name) return true;
    return false;
  };
  // Order decides: a file listing both heic and mif1 is heic, because the general brands are tried
  // last.
  if (has({"heic", "heix", "hevc", "hevx", "heim", "heis"})) return "heic";
  if (has({"avif", "avis"})) return "avif";
  if (has({"mif1", "msf1"})) return "heif";
  return std::nullopt;
}

}  // namespace

Bitmap::Bitmap(std::shared_ptr<const Pixels> pixels) : pixels_(std::move(pixels)) {}

Bitmap Bitmap::filled(int width, int height, std::uint32_t argb) { return Bitmap(module().filled(width, height, argb)); }

const QImage& ImageCodec::image(const Bitmap& bitmap) { return module().image(*bitmap.pixels_); }

bool operator==(const Bitmap& a, const Bitmap& b) {
  return a.pixels_ == b.pixels_ || module().equal(*a.pixels_, *b.pixels_);
}

int Bitmap::width() const { return module().width(*pixels_); }
int Bitmap::height() const { return module().height(*pixels_); }

std::uint32_t Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  return module().pixel(*pixels_, x, y);
}

std::optional<std::string> ImageCodec::typeOf(ByteView bytes) {
  if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) return "png";
  if (startsWith(bytes, "\xFF\xD8\xFF")) return "jpeg";
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return "gif";
  if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return "webp";
  if (startsWith(bytes, "II*\0") || startsWith(bytes, "MM\0*")) return "tiff";
  // Two letters alone would match ordinary text, so a minimum length is asked for too.
  if (startsWith(bytes, "BM") && bytes.size() >= 26) return "bmp";
  return isoMediaType(bytes);
}

std::optional<ImageCodec::Source> ImageCodec::inspect(ByteView bytes, const std::string& type) {
  return module().inspect(bytes, type);
}

std::optional<Bitmap> ImageCodec::thumbnail(ByteView bytes, const std::string& type, int maxPixelSize) {
  auto pixels = module().thumbnail(bytes, type, maxPixelSize);
  if (!pixels) return std::nullopt;
  return Bitmap(std::move(pixels));
}

std::optional<Bytes> ImageCodec::encode(const Bitmap& bitmap, std::string_view type) {
  // A Bitmap that has been moved from holds no pixels.
  if (!bitmap.pixels_) return std::nullopt;
  return module().encode(*bitmap.pixels_, type);
}

void ImageCodec::loadCodecs() { module().loadCodecs(); }

}  // namespace letterwise
