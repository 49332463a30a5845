#include "LetterwiseKit/MIME/BodyBase64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace letterwise {
namespace {

ByteView view(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// The runs decoded one after another, each into a buffer of exactly the size counted for it,
// as the script engine's host function does; the letters left over are returned after "|".
std::string decodedRuns(const std::vector<std::string>& runs) {
  BodyBase64::State state;
  std::string out;
  for (const auto& run : runs) {
    std::vector<std::uint8_t> bytes(BodyBase64::decodedSize(view(run), state));
    const std::size_t written = BodyBase64::decode(view(run), state, bytes);
    EXPECT_EQ(written, bytes.size()) << run;
    out.append(bytes.begin(), bytes.end());
  }
  return out + "|" + std::to_string(state.units);
}

TEST(BodyBase64Tests, RunsReadAsOneTextWhateverSplitsThem) {
  struct Case {
    std::vector<std::string> runs;
    std::string expected;
  };
  const Case cases[]{
      {{"SGVsbG8sIHdvcmxk\r\n"}, "Hello, world|0"},
      {{"SGVs", "bG8s", "IHdv", "cmxk"}, "Hello, world|0"},
      {{"SG", "VsbG8s", "IHdvcm", "xk"}, "Hello, world|0"},
      {{"SGVsbG8sIHdvcmxk", ""}, "Hello, world|0"},
      // Line ends, blanks, padding and stray bytes inside a group are skipped.
      {{"SG\r\nVs b\x80G8\n", "s!IH=dvcmxk"}, "Hello, world|0"},
      // A short last group waits for the caller's ending.
      {{"SGk=\r\n"}, "|3"},
      {{"SGVsbG8", "h"}, "Hello!|0"},
      {{"", "====\r\n\r\n"}, "|0"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodedRuns(c.runs), c.expected) << c.runs.front();
}

TEST(BodyBase64Tests, ABufferSizedFromTheEncodedLengthHoldsEveryGroupAndATooSmallOneIsNeverOverrun) {
  const std::string run = "SGVsbG8s\r\nIHdvcmxk\r\n";
  BodyBase64::State state;
  std::vector<std::uint8_t> roomy(BodyBase64::decodedBound(view(run), state));
  EXPECT_GE(roomy.size(), 12u);
  EXPECT_EQ(std::string(roomy.begin(), roomy.begin() + BodyBase64::decode(view(run), state, roomy)), "Hello, world");

  for (std::size_t room : {0u, 2u, 3u, 7u, 11u}) {
    std::vector<std::uint8_t> bytes(room + 8, 0xAA);
    BodyBase64::State fresh;
    const std::size_t written = BodyBase64::decode(view(run), fresh, std::span(bytes).first(room));
    EXPECT_LE(written, room);
    EXPECT_EQ(written, room / 3 * 3) << room;
    for (std::size_t i = room; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0xAA) << "written past the room at " << i;
  }
}

}  // namespace
}  // namespace letterwise
