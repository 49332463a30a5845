#include "LetterwiseKit/Types/DesktopEntry.hpp"

#include <algorithm>

namespace letterwise::DesktopEntry {

std::vector<std::string> mimeTypes(const std::vector<SupportedType>& types) {
  std::vector<std::string> out;
  auto add = [&](const std::string& type) {
    if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(type);
  };
  for (const auto& row : types) {
    for (const auto& type : row.mimeTypes)
      if (type == "message/rfc822") add(type);
  }
  for (const auto& row : types)
    for (const auto& type : row.mimeTypes) add(type);
  return out;
}

std::string text(const std::vector<SupportedType>& types) {
  std::string out =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Letterwise\n"
      "GenericName=E-mail File Viewer\n"
      "Comment=Open saved e-mail files offline and see what they hold\n"
      "Exec=letterwise-app %F\n"
      "Terminal=false\n"
      "Categories=Office;Email;\n"
      "StartupWMClass=letterwise-app\n"
      "MimeType=";
  for (const auto& type : mimeTypes(types)) out += type + ";";
  out += "\n";
  return out;
}

}  // namespace letterwise::DesktopEntry
