#pragma once

#include <cstdint>
#include <span>

namespace letterwise::ProcessMemory {

// For a program that reads one file and ends. Reading a large message makes and drops
// buffers of its size several times over, and each page of fresh memory costs a fault on
// first touch, which on a virtual machine costs more than copying the page. From here on
// the heap grows in one large step, advised to use huge pages, and freed blocks stay in it
// for the next buffer instead of going back to the system. Not for a long-lived process: the
// heap never shrinks.
void keepFreedMemory();

// Gives the memory of the whole pages within `bytes` back to the system; those bytes read as
// zeros afterwards. For a buffer whose front nothing reads again while the rest is still in use.
void releasePages(std::span<std::uint8_t> bytes);

}  // namespace letterwise::ProcessMemory
