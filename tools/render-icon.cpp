// Draws the application's icon from its SVG at one size, for the icon theme's PNG folders and
// for About.
// Usage: render-icon SOURCE.svg SIZE OUTPUT.png

#include <QImage>
#include <QImageReader>
#include <charconv>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "Usage: render-icon SOURCE.svg SIZE OUTPUT.png\n";
    return 2;
  }
  int size = 0;
  const std::string_view sizeText(argv[2]);
  if (std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size).ec != std::errc() || size < 1 ||
      size > 1024) {
    std::cerr << "render-icon: not a size: " << argv[2] << "\n";
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]), "svg");
  reader.setScaledSize(QSize(size, size));
  const QImage image = reader.read();
  if (image.isNull()) {
    std::cerr << "render-icon: cannot draw " << argv[1] << ": " << reader.errorString().toStdString() << "\n";
    return 1;
  }
  if (!image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::cerr << "render-icon: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
