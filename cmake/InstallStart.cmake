# Run before any other install rule: notes which of the folders an install may put files in are
# there already, so that the uninstall script (Uninstall.cmake) removes again, once empty, the
# folders this install made and leaves those it found. The folders looked at are the prefix and
# the shared ones a few levels below it (bin, share, share/applications, the icon theme's size
# folders, …); a staged install (DESTDIR) makes none of them as far as the uninstall knows.
install(CODE [[
  set(LW_FOUND_FOLDERS "")
  set(LW_FOLDERS_KNOWN FALSE)
  if("$ENV{DESTDIR}" STREQUAL "")
    set(LW_FOLDERS_KNOWN TRUE)
    if(IS_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
      list(APPEND LW_FOUND_FOLDERS "${CMAKE_INSTALL_PREFIX}")
    endif()
    foreach(lw_pattern IN ITEMS "*" "share/*" "share/icons/*" "share/icons/hicolor/*" "share/icons/hicolor/*/*")
      file(GLOB lw_found LIST_DIRECTORIES true "${CMAKE_INSTALL_PREFIX}/${lw_pattern}")
      foreach(lw_folder IN LISTS lw_found)
        if(IS_DIRECTORY "${lw_folder}")
          list(APPEND LW_FOUND_FOLDERS "${lw_folder}")
        endif()
      endforeach()
    endforeach()
    # An install over an earlier one did not find what the earlier one made: those folders are
    # still to go with the next uninstall.
    set(lw_previous "${CMAKE_INSTALL_PREFIX}/share/letterwise/uninstall.sh")
    if(EXISTS "${lw_previous}")
      file(STRINGS "${lw_previous}" lw_lines REGEX "^removeFolder '")
      foreach(lw_line IN LISTS lw_lines)
        string(REGEX REPLACE "^removeFolder '(.*)'$" "\\1" lw_folder "${lw_line}")
        string(REPLACE "'\\''" "'" lw_folder "${lw_folder}")
        list(REMOVE_ITEM LW_FOUND_FOLDERS "${lw_folder}")
      endforeach()
    endif()
  endif()
]])
