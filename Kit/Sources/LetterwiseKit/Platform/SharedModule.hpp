#pragma once

// The script engine, the picture codecs and every call into ICU are libraries of their own,
// loaded the first time something asks for them: JavaScriptCore, Qt's picture classes, libheif
// and ICU cost a program more to load at start than a small message costs to read, and most
// runs need none of them.
//
// A module's sources are the library's files named *.script.cpp, *.pictures.cpp or *.icu.cpp
// (ICU's module alone calls no library code). It carries
// its own copy of the library code it calls and exports only its entry, a table of functions;
// programs export nothing. Caches in that code are the module's own, so what the program and a
// module must agree on (the script's text, for one) passes through the entry.

#include <filesystem>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/ResourceBundle.hpp"

namespace letterwise::SharedModule {

inline constexpr const char* scriptEngine = "libLetterwiseKitScript.so";
inline constexpr const char* pictures = "libLetterwiseKitPictures.so";
// Every call into ICU (Platform/ICUModule.hpp).
inline constexpr const char* icu = "libLetterwiseKitICU.so";
// letterwise's export command, which prints through Qt Gui.
inline constexpr const char* exportCommand = "libLetterwiseExportCommand.so";
// letterwise's eml-app command, which asks the desktop through GIO.
inline constexpr const char* emlAppCommand = "libLetterwiseEmlAppCommand.so";

// Where a module is looked for, in order: beside the program, beside the module whose code
// asks, then in the modules' folder of the program's install or build tree.
std::vector<std::filesystem::path> candidates(const std::string& file);

// The address of `symbol` in the module `file`, loaded on first use and kept for the process.
// Fails with a PlatformError naming the module when it is nowhere or cannot be loaded.
void* entry(const std::string& file, const char* symbol);

}  // namespace letterwise::SharedModule
