#pragma once

// Where the user's own files go: the home folder and the XDG base folders under it.

#include <filesystem>
#include <string_view>

namespace letterwise {

// $HOME, else the home folder of the user's entry in the password database, else "/".
std::filesystem::path homeFolder();

// The XDG base folder named by the environment variable `variable` when it holds an absolute
// path, else `inHome` under the home folder.
std::filesystem::path xdgBaseFolder(const char* variable, const std::filesystem::path& inHome);

}  // namespace letterwise
