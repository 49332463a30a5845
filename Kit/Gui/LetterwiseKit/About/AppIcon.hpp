#pragma once

// The application's icon, found through its bundle's Info.plist: "CFBundleIconName" names a
// PNG among the resources, "CFBundleIconFile" an .icns file (read by Qt's ICNS plug-in).

#include <QImage>
#include <optional>

#include "LetterwiseKit/Platform/ProgramBundle.hpp"

namespace letterwise::AppIcon {

// The bundle whose icon the About panel shows: the running program's unless the host sets
// another first.
const ProgramBundle& bundle();
void setBundle(ProgramBundle bundle);

// A non-empty "CFBundleIconName" naming a PNG that loads wins; otherwise "CFBundleIconFile",
// which must be a string when present, with or without its ".icns"; otherwise no icon.
std::optional<QImage> image(const ProgramBundle& bundle);

}  // namespace letterwise::AppIcon
