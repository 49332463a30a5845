/*
 * Decodes, scales and encodes pictures for ImageCodec, which reaches these functions through the
 * table that letterwisePictures returns. The type string picks the path: "heic" goes to libheif,
 * the rest to Qt's readers and writers. Either way a decoded picture ends as a QImage inside
 * Bitmap::Pixels, handed out as a shared pointer to const, which the small accessors and encode
 * then read. Failure is reported as an empty optional or a null pointer.
 */
#include "LetterwiseKit/Platform/ImageCodecModule.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace letterwise {

struct Bitmap::Pixels {
  QImage image;
};

namespace {

// Qt's picture classes read from a buffer over the caller's bytes, without a copy.
struct QtSource {
  // The order of these members matters: the buffer points at data and the reader at the buffer,
  // and destruction runs in reverse, so neither loses what it reads from. The caller's bytes must
  // outlive the whole object.
  QByteArray data;
  QBuffer buffer;
  QImageReader reader;

  QtSource(ByteView bytes, const std::string& type)
      : data(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))),
        buffer(&data) {
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setFormat(QByteArray::fromStdString(type));
    // Only the handler of the type already checked may read the bytes.
    reader.setAutoDetectImageFormat(false);
  }
};

// Qt refuses any decode whose pixels would need more than this; the limit is process-wide.
void keepAllocationLimit() {
  static std::once_flag once;
  // Qt takes the limit in whole mebibytes, so a byte count of 268435456 would be passed as 256.
  // The once flag keeps concurrent first calls from setting the global value at the same time.
  std::call_once(once, [] { QImageReader::setAllocationLimit(static_cast<int>(ImageCodec::maxDecodeBytes / (1024 * 1024))); });
}

bool isQtType(const std::string& type) {
  return type == "png" || type == "jpeg" || type == "gif" || type == "bmp" || type == "webp" || type == "tiff";
}

// Fits the longer side to maxPixelSize, keeps the proportions and never enlarges. 4000 × 3000 at
// 1000 has a scale of 0.25 and gives 1000 × 750. At 100, 5000 × 2 would round to a height of 0, so
// each side is held at 1 or more.
QSize boundedSize(int width, int height, int maxPixelSize) {
  const int longer = std::max(width, height);
  const int target = std::min(maxPixelSize, longer);
  if (target == longer) return QSize(width, height);
  const double scale = static_cast<double>(target) / longer;
  return QSize(std::max(1, static_cast<int>(std::lround(width * scale))), std::max(1, static_cast<int>(std::lround(height * scale))));
}

// HEIC through libheif: Qt here has no reader for it.
struct HeifContext {
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  // The handle belongs to the context's file, so it is released first.
  ~HeifContext() {
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
  }
  // The context reads the caller's bytes in place, so they must stay alive as long as this object.
  // The size limit is set before the read so that it already holds while the file is parsed.
  bool open(ByteView bytes) {
    if (!context) return false;
    heif_context_set_maximum_image_size_limit(context, 16384);
    if (heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr).code != heif_error_Ok)
      return false;
    return heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok;
  }
};

std::optional<Bitmap::Pixels> decodeHeif(ByteView bytes, int maxPixelSize) {
  HeifContext heif;
  if (!heif.open(bytes)) return std::nullopt;
  const std::int64_t width = heif_image_handle_get_ispe_width(heif.handle);
  const std::int64_t height = heif_image_handle_get_ispe_height(heif.handle);
  // Four bytes are counted for each RGBA pixel, before anything is decoded: 4000 × 3000 needs
  // 48000000. The 64-bit sides keep the product from overflowing, as 30000 × 30000 × 4 would in 32
  // bits.
  if (width <= 0 || height <= 0 || width * height * 4 > ImageCodec::maxDecodeBytes) return std::nullopt;
  heif_image* image = nullptr;
  // Rotation and mirroring recorded in the file are applied while decoding.
  if (heif_decode_image(heif.handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code != heif_error_Ok)
    return std::nullopt;
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  // The size is read again from the decoded image, because an applied rotation can swap width and
  // height.
  const int w = heif_image_get_width(image, heif_channel_interleaved);
  const int h = heif_image_get_height(image, heif_channel_interleaved);
  std::optional<Bitmap::Pixels> pixels;
  if (plane && w > 0 && h > 0) {
    // This QImage only wraps libheif's plane, with the stride given because rows may be padded.
    QImage full(plane, w, h, stride, QImage::Format_RGBA8888);
    QSize size = boundedSize(w, h, maxPixelSize);
    // The result must own its pixels, since the plane goes away with the release below. Scaling to
    // an unchanged size would return a QImage that still shares the plane, so that case makes a
    // deep copy.
    pixels = Bitmap::Pixels{size == full.size() ? full.copy() : full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
  }
  heif_image_release(image);
  return pixels;
}

// libheif's write callback: userdata is the Bytes passed to heif_context_write, and each block is
// added at its end.
heif_error appendToBytes(heif_context*, const void* data, std::size_t size, void* userdata) {
  auto* out = static_cast<Bytes*>(userdata);
  const auto* begin = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), begin, begin + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

std::optional<Bytes> encodeHeif(const QImage& source) {
  // This format stores the bytes in the order R, G, B, A, which is the layout of libheif's
  // interleaved RGBA plane.
  QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  std::optional<Bytes> out;
  // The chain stops at the first failure and leaves the later pointers null, which is why the
  // cleanup tests them.
  if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
      heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image).code ==
          heif_error_Ok &&
      heif_image_add_plane(image, heif_channel_interleaved, rgba.width(), rgba.height(), 8).code == heif_error_Ok) {
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are copied one at a time because the two images may pad them differently; a row 5
    // pixels wide copies 20 bytes.
    for (int y = 0; y < rgba.height(); ++y)
      std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgba.constScanLine(y), static_cast<std::size_t>(rgba.width()) * 4);
    if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok) {
      Bytes bytes;
      heif_writer writer{1, appendToBytes};
      // Only a completed write sets the result, so partly written bytes are dropped.
      if (heif_context_write(context, &writer, &bytes).code == heif_error_Ok) out = std::move(bytes);
    }
  }
  if (image) heif_image_release(image);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(context);
  return out;
}

ImageCodecModule::Pixels filled(int width, int height, std::uint32_t argb) {
  // Sides below 1 are raised to 1, because a QImage without area is null.
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
  // The value is stored as 0xAARRGGBB, so 0xFFFF0000 is opaque red.
  image.fill(argb);
  return std::make_shared<const Bitmap::Pixels>(Bitmap::Pixels{std::move(image)});
}

const QImage& image(const Bitmap::Pixels& pixels) { return pixels.image; }
bool equal(const Bitmap::Pixels& a, const Bitmap::Pixels& b) { return a.image == b.image; }
int width(const Bitmap::Pixels& pixels) { return pixels.image.width(); }
int height(const Bitmap::Pixels& pixels) { return pixels.image.height(); }
// The position must lie inside the picture; QImage defines no result for one outside.
std::uint32_t pixel(const Bitmap::Pixels& pixels, int x, int y) { return pixels.image.pixel(x, y); }

// Reports the size without decoding pixels, and before any recorded rotation. A photo reported as
// 4000 × 3000 can therefore have an upright thumbnail.
std::optional<ImageCodec::Source> inspect(ByteView bytes, const std::string& type) {
  if (type == "heic") {
    HeifContext heif;
    if (!heif.open(bytes)) return std::nullopt;
    return ImageCodec::Source{type, heif_context_get_number_of_top_level_images(heif.context),
                  heif_image_handle_get_ispe_width(heif.handle), heif_image_handle_get_ispe_height(heif.handle)};
  }
  if (!isQtType(type)) return std::nullopt;
  QtSource source(bytes, type);
  if (!source.reader.canRead()) return std::nullopt;
  const QSize size = source.reader.size();
  if (!size.isValid()) return std::nullopt;
  // Qt reports 0 images for formats that do not support counting, which is taken as one.
  return ImageCodec::Source{type, std::max(source.reader.imageCount(), 1), size.width(), size.height()};
}

ImageCodecModule::Pixels thumbnail(ByteView bytes, const std::string& type, int maxPixelSize) {
  // Without this check boundedSize would turn a limit of 0 into a picture of one pixel.
  if (maxPixelSize < 1) return nullptr;
  if (type == "heic") {
    auto pixels = decodeHeif(bytes, maxPixelSize);
    if (!pixels) return nullptr;
    return std::make_shared<const Bitmap::Pixels>(std::move(*pixels));
  }
  if (!isQtType(type)) return nullptr;
  keepAllocationLimit();
  QtSource source(bytes, type);
  const QSize size = source.reader.size();
  if (!size.isValid() || size.isEmpty()) return nullptr;
  const QSize bounded = boundedSize(size.width(), size.height(), maxPixelSize);
  // The scaled size must be set before read, so that a handler able to scale while decoding never
  // builds the full picture.
  if (bounded != size) source.reader.setScaledSize(bounded);
  // Turning the picture afterwards keeps it within the limit, since the limit applies to the
  // longer side: 1000 × 750 becomes 750 × 1000.
  source.reader.setAutoTransform(true);
  QImage image = source.reader.read();
  if (image.isNull()) return nullptr;
  return std::make_shared<const Bitmap::Pixels>(Bitmap::Pixels{std::move(image)});
}

std::optional<Bytes> encode(const Bitmap::Pixels& pixels, std::string_view type) {
  if (type == "heic") return encodeHeif(pixels.image);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QByteArray(type.data(), static_cast<qsizetype>(type.size())));
  // The type is not checked beforehand; one that Qt cannot write fails here.
  if (!writer.write(pixels.image)) return std::nullopt;
  return Bytes(data.begin(), data.end());
}

void loadCodecs() {
  keepAllocationLimit();
  // Asking a reader whether it can read makes Qt load the plug-in behind its type; the
  // answer for no bytes at all does not matter.
  for (const char* type : {"png", "jpeg", "gif", "bmp", "webp", "tiff"}) {
    QByteArray nothing;
    QBuffer buffer(&nothing);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type);
    (void)reader.canRead();
  }
  // GIF is missing from this list because Qt reads it but does not write it.
  for (const char* type : {"png", "jpeg", "bmp", "tiff", "webp"}) {
    QByteArray sink;
    QBuffer buffer(&sink);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, type);
    (void)writer.canWrite();
  }
  heif_init(nullptr);
}

}  // namespace
}  // namespace letterwise

// What ImageCodec finds when it loads this module.
extern "C" __attribute__((visibility("default"))) const letterwise::ImageCodecModule* letterwisePictures() {
  using namespace letterwise;
  // The functions must stand in the order of the fields of ImageCodecModule. The table is static,
  // so the returned pointer stays valid after the call.
  static const ImageCodecModule module{filled, image, equal, width, height, pixel, inspect, thumbnail, encode, loadCodecs};
  return &module;
}
