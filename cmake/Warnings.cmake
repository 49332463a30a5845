# Our own targets build with every warning as an error; third-party headers are included as system headers.
# The fuzz build uses clang, whose warnings differ from the compiler the suite is built with,
# so there they stay warnings.
function(lw_warnings target)
  if(LW_FUZZ)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()
