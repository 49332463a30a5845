// The mailbox window's scan of an mbox file as a process of its own, so that bench/compare-peers
// can set it beside `grep -c '^From '` on the same file: prints how many messages it found.
#include <cstdio>
#include <exception>

#include "LetterwiseKit/Mailbox/MboxScanner.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: mbox_count FILE\n", stderr);
    return 2;
  }
  try {
    auto result = letterwise::MboxScanner::scanFile(argv[1], -1);
    std::printf("%zu\n", result.ranges.size());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mbox_count: %s\n", error.what());
    return 1;
  }
  return 0;
}
