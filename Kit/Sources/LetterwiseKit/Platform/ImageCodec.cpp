#include "LetterwiseKit/Platform/ImageCodec.hpp"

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

#include "LetterwiseKit/Text/ByteReader.hpp"

namespace letterwise {

struct Bitmap::Pixels {
  QImage image;
};

namespace {

bool startsWith(ByteView bytes, std::string_view magic, std::size_t at = 0) {
  return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

// The family that an ISO base media "ftyp" box names by its major and compatible brands.
std::optional<std::string> isoMediaType(ByteView bytes) {
  if (!startsWith(bytes, "ftyp", 4)) return std::nullopt;
  std::size_t boxSize = std::min<std::size_t>(*ByteReader(bytes).u32be(0), bytes.size());
  auto brandAt = [&](std::size_t at) { return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4); };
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
  if (has({"heic", "heix", "hevc", "hevx", "heim", "heis"})) return "heic";
  if (has({"avif", "avis"})) return "avif";
  if (has({"mif1", "msf1"})) return "heif";
  return std::nullopt;
}

// Qt's picture classes read from a buffer over the caller's bytes, without a copy.
struct QtSource {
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
  std::call_once(once, [] { QImageReader::setAllocationLimit(static_cast<int>(ImageCodec::maxDecodeBytes / (1024 * 1024))); });
}

bool isQtType(const std::string& type) {
  return type == "png" || type == "jpeg" || type == "gif" || type == "bmp" || type == "webp" || type == "tiff";
}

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
  ~HeifContext() {
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
  }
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
  if (width <= 0 || height <= 0 || width * height * 4 > ImageCodec::maxDecodeBytes) return std::nullopt;
  heif_image* image = nullptr;
  // Rotation and mirroring recorded in the file are applied while decoding.
  if (heif_decode_image(heif.handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code != heif_error_Ok)
    return std::nullopt;
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image, heif_channel_interleaved);
  const int h = heif_image_get_height(image, heif_channel_interleaved);
  std::optional<Bitmap::Pixels> pixels;
  if (plane && w > 0 && h > 0) {
    QImage full(plane, w, h, stride, QImage::Format_RGBA8888);
    QSize size = boundedSize(w, h, maxPixelSize);
    pixels = Bitmap::Pixels{size == full.size() ? full.copy() : full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
  }
  heif_image_release(image);
  return pixels;
}

heif_error appendToBytes(heif_context*, const void* data, std::size_t size, void* userdata) {
  auto* out = static_cast<Bytes*>(userdata);
  const auto* begin = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), begin, begin + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

std::optional<Bytes> encodeHeif(const QImage& source) {
  QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  std::optional<Bytes> out;
  if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
      heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image).code ==
          heif_error_Ok &&
      heif_image_add_plane(image, heif_channel_interleaved, rgba.width(), rgba.height(), 8).code == heif_error_Ok) {
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgba.height(); ++y)
      std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgba.constScanLine(y), static_cast<std::size_t>(rgba.width()) * 4);
    if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok) {
      Bytes bytes;
      heif_writer writer{1, appendToBytes};
      if (heif_context_write(context, &writer, &bytes).code == heif_error_Ok) out = std::move(bytes);
    }
  }
  if (image) heif_image_release(image);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(context);
  return out;
}

}  // namespace

Bitmap::Bitmap(std::shared_ptr<const Pixels> pixels) : pixels_(std::move(pixels)) {}

Bitmap Bitmap::filled(int width, int height, std::uint32_t argb) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
  image.fill(argb);
  return Bitmap(std::make_shared<const Pixels>(Pixels{std::move(image)}));
}

const QImage& ImageCodec::image(const Bitmap& bitmap) { return bitmap.pixels_->image; }

bool operator==(const Bitmap& a, const Bitmap& b) {
  return a.pixels_ == b.pixels_ || a.pixels_->image == b.pixels_->image;
}

int Bitmap::width() const { return pixels_->image.width(); }
int Bitmap::height() const { return pixels_->image.height(); }

std::uint32_t Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  return pixels_->image.pixel(x, y);
}

std::optional<std::string> ImageCodec::typeOf(ByteView bytes) {
  if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) return "png";
  if (startsWith(bytes, "\xFF\xD8\xFF")) return "jpeg";
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return "gif";
  if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return "webp";
  if (startsWith(bytes, "II*\0") || startsWith(bytes, "MM\0*")) return "tiff";
  if (startsWith(bytes, "BM") && bytes.size() >= 26) return "bmp";
  return isoMediaType(bytes);
}

std::optional<ImageCodec::Source> ImageCodec::inspect(ByteView bytes, const std::string& type) {
  if (type == "heic") {
    HeifContext heif;
    if (!heif.open(bytes)) return std::nullopt;
    return Source{type, heif_context_get_number_of_top_level_images(heif.context),
                  heif_image_handle_get_ispe_width(heif.handle), heif_image_handle_get_ispe_height(heif.handle)};
  }
  if (!isQtType(type)) return std::nullopt;
  QtSource source(bytes, type);
  if (!source.reader.canRead()) return std::nullopt;
  const QSize size = source.reader.size();
  if (!size.isValid()) return std::nullopt;
  return Source{type, std::max(source.reader.imageCount(), 1), size.width(), size.height()};
}

std::optional<Bitmap> ImageCodec::thumbnail(ByteView bytes, const std::string& type, int maxPixelSize) {
  if (maxPixelSize < 1) return std::nullopt;
  if (type == "heic") {
    auto pixels = decodeHeif(bytes, maxPixelSize);
    if (!pixels) return std::nullopt;
    return Bitmap(std::make_shared<const Bitmap::Pixels>(std::move(*pixels)));
  }
  if (!isQtType(type)) return std::nullopt;
  keepAllocationLimit();
  QtSource source(bytes, type);
  const QSize size = source.reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  const QSize bounded = boundedSize(size.width(), size.height(), maxPixelSize);
  if (bounded != size) source.reader.setScaledSize(bounded);
  source.reader.setAutoTransform(true);
  QImage image = source.reader.read();
  if (image.isNull()) return std::nullopt;
  return Bitmap(std::make_shared<const Bitmap::Pixels>(Bitmap::Pixels{std::move(image)}));
}

std::optional<Bytes> ImageCodec::encode(const Bitmap& bitmap, std::string_view type) {
  if (!bitmap.pixels_) return std::nullopt;
  if (type == "heic") return encodeHeif(bitmap.pixels_->image);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QByteArray(type.data(), static_cast<qsizetype>(type.size())));
  if (!writer.write(bitmap.pixels_->image)) return std::nullopt;
  return Bytes(data.begin(), data.end());
}

void ImageCodec::loadCodecs() {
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
  for (const char* type : {"png", "jpeg", "bmp", "tiff", "webp"}) {
    QByteArray sink;
    QBuffer buffer(&sink);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, type);
    (void)writer.canWrite();
  }
  heif_init(nullptr);
}

}  // namespace letterwise
