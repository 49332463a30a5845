#include "LetterwiseKit/Render/MessageRenderer.hpp"

#include <string>

#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::MessageRenderer {
namespace {

bool becomesSpace(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

bool changesDirection(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x061C;
}

std::string codeMark(char32_t c) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t v = c; v != 0; v >>= 4) digits.insert(digits.begin(), hex[v & 0xF]);
  while (digits.size() < 4) digits.insert(digits.begin(), '0');
  return "\u27E8U+" + digits + "\u27E9";
}

}  // namespace

std::string singleLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  auto put = [&](std::string_view piece) {
    if (pendingSpace && !out.empty()) out += ' ';
    pendingSpace = false;
    out += piece;
  };
  for (char32_t c : utf8ToCodePoints(validUtf8(text))) {
    if (c == U' ' || becomesSpace(c)) {
      pendingSpace = true;
    } else if (changesDirection(c)) {
      put(codeMark(c));
    } else {
      if (pendingSpace && !out.empty()) out += ' ';
      pendingSpace = false;
      appendCodePoint(out, c);
    }
  }
  return out;
}

std::string display(const MailAddress& address) {
  std::string name = singleLine(address.name.value_or(""));
  std::string email = singleLine(address.email);
  if (name.empty()) return email;
  if (email.empty() || email == name) return name;
  return name + " <" + email + ">";
}

}  // namespace letterwise::MessageRenderer
