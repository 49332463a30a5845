// Any bytes tokenize to completion: no crash, no hang, and every token's text is valid
// UTF-8 with lower-case tag names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LetterwiseKit/HTML/CharacterReferences.hpp"
#include "LetterwiseKit/HTML/HTMLTokenizer.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "FuzzCheck.hpp"

using fuzzcheck::isValidUtf8;
using fuzzcheck::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string html(reinterpret_cast<const char*>(data), size);
  letterwise::HTMLTokenizer tokenizer(html);
  std::size_t tokens = 0;
  // `before` holds the position where the previous token ended, so each pass can show that the
  // tokenizer moved forward; one that returned tokens without consuming input would otherwise loop
  // here forever.
  for (std::size_t before = 0;; before = tokenizer.position()) {
    auto token = tokenizer.next();
    if (!token) break;
    require(tokenizer.position() > before);
    // With at least one byte consumed per token, four bytes such as "<b>x" can give four tokens at
    // the most, and empty input none.
    require(++tokens <= size);
    require(isValidUtf8(token->text) && isValidUtf8(token->name));
    for (char c : token->name) require(!(c >= 'A' && c <= 'Z'));
    for (const auto& [name, value] : token->attributes) require(!name.empty() && isValidUtf8(name) && isValidUtf8(value));
    if (token->kind != letterwise::HTMLToken::Kind::text) require(!token->name.empty());
  }
  // Running out of tokens must mean the whole input was consumed, even when it ends inside an
  // unfinished tag.
  require(tokenizer.position() == size);
  // The result is dropped, as this call only has to return; the raw bytes are made valid UTF-8
  // before the references are decoded.
  letterwise::displayableText(letterwise::decodeCharacterReferences(letterwise::validUtf8(std::string_view(html))));
  return 0;
}
