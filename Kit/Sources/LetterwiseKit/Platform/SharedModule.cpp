#include "LetterwiseKit/Platform/SharedModule.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <system_error>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise::SharedModule {
namespace {

PlatformError failure(const std::string& file, const std::string& why) {
  return PlatformError(PlatformErrorInfo{std::string(PlatformErrorInfo::cocoaDomain), 0,
                                         "The library " + file + " could not be loaded: " + why + ".", nullptr});
}

void* open(const std::string& file) {
  for (const auto& path : candidates(file)) {
    // Looked at through a descriptor: a confined process may read the module, but not ask
    // after a path's status.
    const FileDescriptor found(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (found.get() < 0 || ::fstat(found.get(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    // Every symbol now, so that a module that does not fit this program fails here, whole.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw failure(file, ::dlerror());
    return handle;
  }
  throw failure(file, "it is not installed");
}

}  // namespace

std::vector<std::filesystem::path> candidates(const std::string& file) {
  std::vector<std::filesystem::path> places;
  const auto program = runningExecutable();
  if (!program.empty()) places.push_back(program.parent_path() / file);
  // Code in a module looks beside that module too, where the modules lie together: once
  // confined, the module's own reckoning of the install may no longer read what it needs.
  Dl_info object{};
  if (::dladdr(reinterpret_cast<void*>(&candidates), &object) != 0 && object.dli_fname) {
    const std::filesystem::path self = object.dli_fname;
    if (self.is_absolute() && self != program) places.push_back(self.parent_path() / file);
  }
  if (const auto& layout = InstallLayout::running()) places.push_back(layout->moduleFolder() / file);
  return places;
}

void* entry(const std::string& file, const char* symbol) {
  static std::mutex lock;
  // Never closed: objects the module made may live until the process ends.
  static std::map<std::string, void*> handles;
  std::lock_guard guard(lock);
  void*& handle = handles[file];
  if (!handle) handle = open(file);
  void* address = ::dlsym(handle, symbol);
  if (!address) throw failure(file, std::string("it has no ") + symbol);
  return address;
}

}  // namespace letterwise::SharedModule
