/*
 * Finds and loads the application's icon from a bundle's resources, and keeps the one bundle that
 * the About panel uses.
 */
#include "LetterwiseKit/About/AppIcon.hpp"

#include <QImageReader>
#include <QString>

namespace letterwise::AppIcon {
namespace {

// Far above any icon; a file claiming more is not decoded.
constexpr int maxSide = 4096;

// Created on first use and empty until then, so a setBundle() that comes first spares the lookup
// of the running program's bundle.
std::optional<ProgramBundle>& stored() {
  static std::optional<ProgramBundle> bundle;
  return bundle;
}

std::optional<QImage> load(const std::filesystem::path& file, const char* format) {
  QImageReader reader(QString::fromStdString(file.string()), format);
  // The size comes from the file's header, before the pixels are decoded. If the reader cannot
  // tell it, the size is invalid and read() decides.
  QSize size = reader.size();
  if (size.isValid() && (size.width() > maxSide || size.height() > maxSide)) return std::nullopt;
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

// "App.icns" and "App" both become "App", so the lookup can add the extension itself.
std::string withoutExtension(const std::string& name) {
  return std::filesystem::path(name).replace_extension().string();
}

}  // namespace

const ProgramBundle& bundle() {
  if (!stored()) stored() = ProgramBundle::main();
  return *stored();
}

void setBundle(ProgramBundle bundle) { stored() = std::move(bundle); }

std::optional<QImage> image(const ProgramBundle& bundle) {
  const auto& info = bundle.info;
  if (auto name = info.string("CFBundleIconName"); name && !name->empty()) {
    // A missing or unreadable PNG is no failure; the search goes on to the .icns file.
    if (auto file = bundle.resource(*name, "png"))
      if (auto found = load(*file, "png")) return found;
  }
  if (!info.contains("CFBundleIconFile")) return std::nullopt;
  auto file = info.string("CFBundleIconFile");
  if (!file || file->empty()) return std::nullopt;
  auto path = bundle.resource(withoutExtension(*file), "icns");
  if (!path) return std::nullopt;
  return load(*path, "icns");
}

}  // namespace letterwise::AppIcon
