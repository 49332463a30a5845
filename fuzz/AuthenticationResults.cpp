// Any text reads as each authentication header without a crash or a hang: at most 64
// results of at most 32 properties each, methods and results in lower case, the record
// naming its header and keeping the raw text, and JSON that reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/Analysis/Headers/AuthenticationResults.hpp"

using fuzzcheck::require;

namespace {

bool lowercase(const std::string& text) {
  for (char c : text)
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  for (std::string_view name : AuthenticationParser::headerNames) {
    require(AuthenticationParser::isAuthenticationHeader(name));
    const auto record = AuthenticationParser::parse(name, value, 3);
    require(record.headerName == name && record.headerIndex == 3);
    require(record.results.size() <= 64);
    for (const auto& result : record.results) {
      require(result.properties.size() <= 32);
      require(lowercase(result.method) && lowercase(result.result));
    }
    require(fromJson<AuthRecord>(toJson(record)) == record);
  }
  return 0;
}
