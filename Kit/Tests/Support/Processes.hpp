#pragma once

// Finding the processes a program under test starts, and telling when they are gone, through
// /proc: the tests that check a confined child ends with its starter look at it from outside.

#include <sys/types.h>

#include <string>

namespace letterwise::test {

// Whether `pid` has ended; a process ended but not yet reaped (its new parent may never reap
// it) counts as gone.
bool isGone(pid_t pid);

// The first child of `parent` running the program named `name` (the kernel keeps the first 15
// bytes of a name), once it shows up; -1 when none does within `patienceSeconds`.
pid_t awaitChild(pid_t parent, const std::string& name, double patienceSeconds);

}  // namespace letterwise::test
