# Our own targets build with every warning as an error; third-party headers are included as system headers.
# The fuzz build uses clang, whose warnings differ from the compiler the suite is built with,
# so there they stay warnings.
function(lw_warnings target)
  if(LW_FUZZ)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    # At -O3 (the Release build) g++ 12 warns of overlapping copies inside std::string's own
    # inlined appends (GCC bug 105329), in code that copies nothing onto itself.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
  endif()
endfunction()
