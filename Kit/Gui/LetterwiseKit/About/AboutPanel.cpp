/*
 * Fills the About dialog's options from the application bundle's Info.plist, with fallbacks for
 * keys that are absent.
 */
#include "LetterwiseKit/About/AboutPanel.hpp"

#include "LetterwiseKit/About/AppIcon.hpp"

namespace letterwise::AboutPanel {

Options options() {
  const auto& bundle = AppIcon::bundle();
  const auto& info = bundle.info;
  Options options;
  options.applicationIcon = AppIcon::image(bundle);
  options.name = info.string("CFBundleName").value_or("Letterwise");
  auto shortVersion = info.string("CFBundleShortVersionString");
  auto build = info.string("CFBundleVersion");
  if (shortVersion && !shortVersion->empty()) {
    options.version = "Version " + *shortVersion;
    // Version "1.2" with build "57" gives "Version 1.2 (57)"; a build equal to the version is not
    // repeated. With neither value the version text stays empty.
    if (build && !build->empty() && *build != *shortVersion) options.version += " (" + *build + ")";
  } else if (build && !build->empty()) {
    options.version = "Version " + *build;
  }
  options.copyright = info.string("NSHumanReadableCopyright").value_or("");
  return options;
}

}  // namespace letterwise::AboutPanel
