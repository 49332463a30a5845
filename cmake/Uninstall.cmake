# The uninstall script, written at install time into <prefix>/share/letterwise/uninstall.sh from
# the files this install put in place. Included last, so every other install rule has run
# (CMP0082 runs install rules in the order the project declares them).
install(CODE [[
  set(lw_script "${CMAKE_INSTALL_PREFIX}/share/letterwise/uninstall.sh")
  set(lw_files ${CMAKE_INSTALL_MANIFEST_FILES})
  # Paths as they are once installed, without the staging folder.
  set(lw_installed "")
  foreach(lw_file IN LISTS lw_files)
    if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
      string(LENGTH "$ENV{DESTDIR}" lw_length)
      string(SUBSTRING "${lw_file}" ${lw_length} -1 lw_file)
    endif()
    list(APPEND lw_installed "${lw_file}")
  endforeach()
  list(APPEND lw_installed "${lw_script}")
  list(REMOVE_DUPLICATES lw_installed)
  # Single quotes for the shell, a quote inside written as '\''.
  function(lw_quote text out)
    string(REPLACE "'" "'\\''" text "${text}")
    set(${out} "'${text}'" PARENT_SCOPE)
  endfunction()
  # The folders InstallStart.cmake looked at: the prefix and the shared ones just below it.
  function(lw_looked_at folder out)
    set(looked FALSE)
    if(folder STREQUAL CMAKE_INSTALL_PREFIX)
      set(looked TRUE)
    else()
      file(RELATIVE_PATH relative "${CMAKE_INSTALL_PREFIX}" "${folder}")
      if(relative MATCHES "^[^/]+$|^share/[^/]+$|^share/icons/[^/]+$|^share/icons/hicolor/[^/]+(/[^/]+)?$")
        set(looked TRUE)
      endif()
    endif()
    set(${out} ${looked} PARENT_SCOPE)
  endfunction()

  # A folder goes once empty when its own name is Letterwise's, or when this install made it;
  # any other stays, whatever the path above it is called: the prefix and the folders others
  # share (bin, share/applications, the icon theme) are not Letterwise's to remove.
  set(lw_folders "")
  foreach(lw_file IN LISTS lw_installed)
    get_filename_component(lw_folder "${lw_file}" DIRECTORY)
    string(FIND "${lw_folder}/" "${CMAKE_INSTALL_PREFIX}/" lw_at)
    while(lw_at EQUAL 0)
      get_filename_component(lw_name "${lw_folder}" NAME)
      lw_looked_at("${lw_folder}" lw_looked)
      if(NOT lw_folder STREQUAL CMAKE_INSTALL_PREFIX AND lw_name MATCHES "^[Ll]etterwise")
        list(APPEND lw_folders "${lw_folder}")
      else()
        list(FIND LW_FOUND_FOLDERS "${lw_folder}" lw_found_at)
        if(LW_FOLDERS_KNOWN AND lw_looked AND lw_found_at EQUAL -1)
          list(APPEND lw_folders "${lw_folder}")
        endif()
      endif()
      if(lw_folder STREQUAL CMAKE_INSTALL_PREFIX)
        break()
      endif()
      get_filename_component(lw_folder "${lw_folder}" DIRECTORY)
      string(FIND "${lw_folder}/" "${CMAKE_INSTALL_PREFIX}/" lw_at)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES lw_folders)
  # The deepest first, so a folder is empty by the time its parent is tried.
  list(SORT lw_folders ORDER DESCENDING)
  # The applications folder's index is a file of the folder, not of Letterwise: it is made again
  # without Letterwise, unless this install made the folder and nothing else is left in it.
  set(lw_apps_made 0)
  list(FIND lw_folders "${CMAKE_INSTALL_PREFIX}/share/applications" lw_apps_at)
  if(NOT lw_apps_at EQUAL -1)
    set(lw_apps_made 1)
  endif()

  lw_quote("${CMAKE_INSTALL_PREFIX}" lw_prefix)
  set(lw_text "#!/bin/sh
# Removes exactly the files that installing Letterwise put under the prefix below, then, once
# empty, Letterwise's own folders and those the install made. Written by the install; run it
# with the rights the install had. It follows no symbolic link: a link is removed as a link,
# and a file whose folder below the prefix has become a link is left alone. It removes nothing
# outside the prefix, whatever a line below says.
set -u
prefix=${lw_prefix}
appsMade=${lw_apps_made}
status=0
underLink() {
  path=\$(dirname \"\$1\")
  while [ \"\$path\" != \"\$prefix\" ] && [ \"\$path\" != / ] && [ \"\$path\" != . ]; do
    [ -L \"\$path\" ] && return 0
    path=\$(dirname \"\$path\")
  done
  return 1
}
outside() {
  case \"\$1\" in
    \"\${prefix%/}\"/*) ;;
    *) return 0 ;;
  esac
  case \"\$1/\" in
    */../* | */./*) return 0 ;;
  esac
  return 1
}
removeFile() {
  if outside \"\$1\"; then
    echo \"uninstall: left \$1 alone: it is not a path under \$prefix\" >&2
    status=1
  elif underLink \"\$1\"; then
    echo \"uninstall: left \$1 alone: a folder on its way is a symbolic link\" >&2
    status=1
  elif [ -L \"\$1\" ] || [ -e \"\$1\" ]; then
    rm -f -- \"\$1\" || status=1
  fi
}
removeFolder() {
  if [ \"\$1\" != \"\$prefix\" ] && outside \"\$1\"; then
    echo \"uninstall: left \$1 alone: it is not a path under \$prefix\" >&2
    status=1
  elif [ -d \"\$1\" ] && [ ! -L \"\$1\" ] && ! underLink \"\$1\"; then
    rmdir -- \"\$1\" 2>/dev/null || true
  fi
}
")
  foreach(lw_file IN LISTS lw_installed)
    lw_quote("${lw_file}" lw_quoted)
    string(APPEND lw_text "removeFile ${lw_quoted}\n")
  endforeach()
  string(APPEND lw_text [=[
apps="$prefix/share/applications"
if [ -d "$apps" ] && ! underLink "$apps/letterwise.desktop"; then
  if [ "$appsMade" = 1 ] && [ -z "$(find "$apps" -maxdepth 1 -name '*.desktop' -print)" ]; then
    rm -f -- "$apps/mimeinfo.cache"
  elif command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$apps" || true
  fi
fi
icons="$prefix/share/icons/hicolor"
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$icons/icon-theme.cache" ] \
    && ! underLink "$icons/icon-theme.cache"; then
  gtk-update-icon-cache -q -t "$icons" || true
fi
]=])
  foreach(lw_folder IN LISTS lw_folders)
    lw_quote("${lw_folder}" lw_quoted)
    string(APPEND lw_text "removeFolder ${lw_quoted}\n")
  endforeach()
  string(APPEND lw_text "exit \$status\n")
  file(WRITE "$ENV{DESTDIR}${lw_script}" "${lw_text}")
  file(CHMOD "$ENV{DESTDIR}${lw_script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  message(STATUS "Installing: $ENV{DESTDIR}${lw_script}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${lw_script}")
]])
