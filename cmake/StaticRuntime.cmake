# The programs that start once for every file read (the command line's and the parse service)
# carry the C++ library in themselves. Loaded as a shared object, libstdc++ costs each start
# two more mappings, about 1,700 symbol look-ups and some thirty page faults, which at a small
# message is more than its parse. A module such a program loads later (ICU's, the script
# engine's, Qt's) brings the shared library along; what crosses between the two is what crosses
# between a program and a module anyway (records by value, exceptions matched by name, text
# written through the C library's streams), so the two copies hold no state that must agree.
# The unwinder stays shared (libgcc_s): an exception thrown in a module passes through the
# program's frames, and two unwinders cannot hand one exception between them. The sanitizers'
# runtimes expect the shared library, so their builds keep it.
set(LW_STATIC_RUNTIME OFF)
if(NOT LW_SANITIZE AND NOT LW_TSAN AND NOT LW_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(LW_STATIC_RUNTIME ON)
endif()

# Their pointers to themselves (vtables, tables of strings) are listed packed, a bitmap a page
# rather than a record each: the loader reads a kilobyte instead of a hundred and adjusts them
# in half the time. Loaders from glibc 2.36 on read the packed list.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" LW_PACKED_RELOCATIONS)

function(lw_static_runtime target)
  if(LW_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++)
  endif()
  if(LW_PACKED_RELOCATIONS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
