/*
 * Compares SHA-256 digests, written as lower-case hex, with known values.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Platform/Sha256.hpp"

namespace letterwise {
namespace {

TEST(Sha256Tests, KnownDigests) {
  struct Case {
    std::string input;
    std::string digest;
  };
  // The last input has 56 bytes, so its padding no longer fits the first block of 64 and a second
  // one is needed.
  const std::vector<Case> cases{
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256Hex(asBytes(c.input)), c.digest) << c.input;
  // A default-made view must hash like the empty string.
  EXPECT_EQ(sha256Hex(ByteView{}), cases[0].digest);
}

}  // namespace
}  // namespace letterwise
