#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <string_view>

namespace letterwise {

// A JavaScriptCore string owned for the scope it lives in: released when it goes out of scope.
class ScriptString {
 public:
  explicit ScriptString(const char* utf8) : ref_(JSStringCreateWithUTF8CString(utf8)) {}
  explicit ScriptString(std::u16string_view units)
      : ref_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(units.data()), units.size())) {}
  // Takes over a string that a "Copy" or "Create" function of the C interface returned.
  explicit ScriptString(JSStringRef adopted) : ref_(adopted) {}
  ~ScriptString() {
    if (ref_) JSStringRelease(ref_);
  }
  ScriptString(const ScriptString&) = delete;
  ScriptString& operator=(const ScriptString&) = delete;
  JSStringRef get() const { return ref_; }

  // The string's UTF-16 code units, valid while this string lives.
  std::u16string_view units() const {
    if (!ref_) return {};
    return {reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(ref_)), JSStringGetLength(ref_)};
  }

 private:
  JSStringRef ref_;
};

}  // namespace letterwise
