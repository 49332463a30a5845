/*
 * Flushes the C++ and C output streams by hand, because _exit skips the flushing that exit would
 * do.
 */
#include "LetterwiseKit/Platform/ProcessEnd.hpp"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace letterwise {

void endProcessNow(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

}  // namespace letterwise
