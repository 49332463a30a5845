#pragma once

// Counting and checking the descriptors of the test process, to prove that what was handed
// over got closed.

#include <filesystem>
#include <vector>

namespace letterwise::test {

// The number of descriptors open in this process now.
int openDescriptorCount();

// The number of descriptors open in this process now on files inside `folder`.
int openDescriptorsUnder(const std::filesystem::path& folder);

// Whether `fd` is an open descriptor of this process.
bool isOpenDescriptor(int fd);

// `count` new read-only descriptors of the file at `path`, for handing over.
std::vector<int> openReadOnly(const std::filesystem::path& path, int count = 1);

}  // namespace letterwise::test
