#pragma once

// What an opened item is, decided from the file system alone: an mbox package (a folder
// named *.mbox holding a regular file "mbox"), a message file, an mbox file or a folder.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace letterwise {

struct SourceKind {
  enum class Case { mboxPackage, message, mboxFile, folder };

  Case kind = Case::message;
  // For mboxPackage: the package's inner "mbox" file.
  std::filesystem::path mbox;

  static SourceKind mboxPackage(std::filesystem::path mbox) { return {Case::mboxPackage, std::move(mbox)}; }
  static SourceKind message() { return {Case::message, {}}; }
  static SourceKind mboxFile() { return {Case::mboxFile, {}}; }
  static SourceKind folder() { return {Case::folder, {}}; }

  // None when the item is missing, its values cannot be read, or it is neither a folder nor
  // a regular file (a symbolic link counts as neither: it is never followed). Never throws.
  static std::optional<SourceKind> of(const std::filesystem::path& path);

  // The supported-types table's mailbox-file and listed message extensions, lower case.
  static const std::set<std::string>& mboxExtensions();
  static const std::set<std::string>& messageExtensions();

  friend bool operator==(const SourceKind&, const SourceKind&) = default;
};

// The file name's extension after its last dot, lower-cased ("" without one).
std::string lowercasedExtension(const std::filesystem::path& path);

// What the file system says of the item itself, a symbolic link not followed; no value
// when it cannot be read.
struct ItemValues {
  bool isDirectory = false;
  bool isRegularFile = false;
  bool isSymbolicLink = false;
};
std::optional<ItemValues> itemValues(const std::filesystem::path& path);

}  // namespace letterwise
