# Run before any other install rule: notes which of the folders an install may put files in are
# there already, so that the uninstall script (Uninstall.cmake) removes again, once empty, the
# folders this install made and leaves those it found. The folders looked at are the prefix and
# the shared ones a few levels below it (bin, share, share/applications, the icon theme's size
# folders, …); a staged install (DESTDIR) makes none of them as far as the uninstall knows.
install(CODE [[
  # The paths an earlier install's uninstall script names on its lines of one kind (removeFile,
  # removeFolder), unquoted as the script quotes them.
  function(lw_listed_by_uninstall kind script out)
    set(listed "")
    if(EXISTS "${script}")
      file(STRINGS "${script}" lines REGEX "^${kind} '")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^${kind} '(.*)'$" "\\1" path "${line}")
        string(REPLACE "'\\''" "'" path "${path}")
        list(APPEND listed "${path}")
      endforeach()
    endif()
    set(${out} "${listed}" PARENT_SCOPE)
  endfunction()

  # The manifest of what the install placed is a CMake list, and the uninstall script a shell
  # script: a path holding a semicolon would split into other paths, and a control character
  # could end a line of the script. Such a prefix is refused before a file is placed.
  foreach(lw_root IN ITEMS "$ENV{DESTDIR}" "${CMAKE_INSTALL_PREFIX}")
    set(lw_refused FALSE)
    string(FIND "${lw_root}" ";" lw_at)
    if(NOT lw_at EQUAL -1)
      set(lw_refused TRUE)
    endif()
    foreach(lw_code RANGE 1 31)
      string(ASCII ${lw_code} lw_control)
      string(FIND "${lw_root}" "${lw_control}" lw_at)
      if(NOT lw_at EQUAL -1)
        set(lw_refused TRUE)
      endif()
    endforeach()
    string(ASCII 127 lw_control)
    string(FIND "${lw_root}" "${lw_control}" lw_at)
    if(NOT lw_at EQUAL -1)
      set(lw_refused TRUE)
    endif()
    if(lw_refused)
      message(FATAL_ERROR "Letterwise cannot be installed under a path holding a semicolon or a control "
                          "character, since its uninstall could not tell that path's files apart: choose "
                          "another prefix (or staging folder). Nothing was installed.")
    endif()
  endforeach()

  # The files the install places beside other programs' (on the search path, in the menu and
  # the icon theme) may be replaced only when an earlier install of Letterwise made them, as its
  # uninstall script lists them; the uninstall would otherwise remove another program's file.
  set(lw_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  lw_listed_by_uninstall(removeFile "${lw_root}/share/letterwise/uninstall.sh" lw_ours)
  set(lw_theirs "")
  foreach(lw_pattern IN ITEMS "bin/letterwise*" "share/applications/letterwise*"
                              "share/icons/hicolor/*/apps/letterwise*")
    file(GLOB lw_found LIST_DIRECTORIES true "${lw_root}/${lw_pattern}")
    foreach(lw_file IN LISTS lw_found)
      string(LENGTH "$ENV{DESTDIR}" lw_length)
      string(SUBSTRING "${lw_file}" ${lw_length} -1 lw_installed)
      list(FIND lw_ours "${lw_installed}" lw_at)
      if(lw_at EQUAL -1)
        list(APPEND lw_theirs "${lw_file}")
      endif()
    endforeach()
  endforeach()
  if(lw_theirs AND NOT "$ENV{LETTERWISE_INSTALL_REPLACE}" STREQUAL "1")
    list(JOIN lw_theirs "\n  " lw_named)
    message(FATAL_ERROR "Letterwise was not installed: these files are not from an earlier install of "
                        "Letterwise, and installing would replace them (and its uninstall then remove "
                        "them):\n  ${lw_named}\nMove them away, or install again with "
                        "LETTERWISE_INSTALL_REPLACE=1 in the environment to replace them.")
  endif()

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
    lw_listed_by_uninstall(removeFolder "${CMAKE_INSTALL_PREFIX}/share/letterwise/uninstall.sh" lw_made)
    foreach(lw_folder IN LISTS lw_made)
      list(REMOVE_ITEM LW_FOUND_FOLDERS "${lw_folder}")
    endforeach()
  endif()
]])
