#pragma once

// The About dialog of letterwise-app: the application's icon when its bundle has one, and its
// name, version and copyright from the Info.plist.

#include <QImage>
#include <optional>
#include <string>

class QDialog;
class QWidget;

namespace letterwise::AboutPanel {

struct Options {
  std::optional<QImage> applicationIcon;
  std::string name;       // CFBundleName, else "Letterwise"
  std::string version;    // "Version " + CFBundleShortVersionString, with " (CFBundleVersion)" when it differs
  std::string copyright;  // NSHumanReadableCopyright
};

// For AppIcon::bundle().
Options options();

// Builds and shows the dialog (deleted when closed), window-modal on the parent when there is
// one; returns it.
QDialog* show(QWidget* parent = nullptr);
QDialog* makeDialog(const Options& options, QWidget* parent = nullptr);

}  // namespace letterwise::AboutPanel
