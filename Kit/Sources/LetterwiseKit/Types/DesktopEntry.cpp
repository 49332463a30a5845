/*
 * Builds the text of a desktop entry from a table of supported types and a program path. text()
 * asks execValue() first and gives up when it has no value; otherwise it joins fixed lines, the
 * Exec value and the mimeTypes() list, and returns the result as a string.
 */
#include "LetterwiseKit/Types/DesktopEntry.hpp"

#include <algorithm>

namespace letterwise::DesktopEntry {

std::vector<std::string> mimeTypes(const std::vector<SupportedType>& types) {
  std::vector<std::string> out;
  auto add = [&](const std::string& type) {
    if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(type);
  };
  // Putting message/rfc822 in first lets the second pass run over every row unfiltered, since
  // add() drops the repeat.
  for (const auto& row : types) {
    for (const auto& type : row.mimeTypes)
      if (type == "message/rfc822") add(type);
  }
  for (const auto& row : types)
    for (const auto& type : row.mimeTypes) add(type);
  return out;
}

std::optional<std::string> execValue(const std::filesystem::path& program) {
  const std::string path = program.string();
  if (!program.is_absolute()) return std::nullopt;
  bool quoted = false;
  std::string argument;
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (std::string_view(" \t\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) quoted = true;
    // Inside quotes these four keep their meaning only behind a backslash.
    if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
    // A field code starts with a percent sign.
    if (c == '%') argument += '%';
    argument += c;
  }
  // The path /opt/a$b has become "/opt/a\$b" after this line, and is returned as "/opt/a\\$b" %F.
  if (quoted) argument = "\"" + argument + "\"";
  // The entry's own escapes come first when it is read: every backslash is written twice.
  std::string value;
  for (char c : argument) {
    if (c == '\\') value += '\\';
    value += c;
  }
  // The field code goes on last, after the percent doubling and outside the quotes, so it stays a
  // field code.
  return value + " %F";
}

std::optional<std::string> text(const std::vector<SupportedType>& types, const std::filesystem::path& program) {
  const auto exec = execValue(program);
  if (!exec) return std::nullopt;
  std::string out =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Letterwise\n"
      "GenericName=E-mail File Viewer\n"
      "Comment=Open saved e-mail files offline and see what they hold\n"
      "Exec=" +
      *exec +
      "\n"
      "Icon=" +
      std::string(iconName) +
      "\n"
      "Terminal=false\n"
      "Categories=Office;Email;\n"
      "StartupWMClass=letterwise-app\n"
      "MimeType=";
  for (const auto& type : mimeTypes(types)) out += type + ";";
  out += "\n";
  return out;
}

}  // namespace letterwise::DesktopEntry
