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
  lw_quote("${CMAKE_INSTALL_PREFIX}" lw_prefix)
  set(lw_text "#!/bin/sh
# Removes exactly the files that installing Letterwise put under ${CMAKE_INSTALL_PREFIX}, then
# Letterwise's own folders that are left empty. Written by the install; run it with the rights
# the install had. It follows no symbolic link: a link is removed as a link, and a file whose
# folder below the prefix has become a link is left alone.
set -u
prefix=${lw_prefix}
status=0
underLink() {
  path=\$(dirname \"\$1\")
  while [ \"\$path\" != \"\$prefix\" ] && [ \"\$path\" != / ] && [ \"\$path\" != . ]; do
    [ -L \"\$path\" ] && return 0
    path=\$(dirname \"\$path\")
  done
  return 1
}
removeFile() {
  if underLink \"\$1\"; then
    echo \"uninstall: left \$1 alone: a folder on its way is a symbolic link\" >&2
    status=1
  elif [ -L \"\$1\" ] || [ -e \"\$1\" ]; then
    rm -f -- \"\$1\" || status=1
  fi
}
removeFolder() {
  if [ -d \"\$1\" ] && [ ! -L \"\$1\" ] && ! underLink \"\$1\"; then
    rmdir -- \"\$1\" 2>/dev/null || true
  fi
}
")
  set(lw_folders "")
  foreach(lw_file IN LISTS lw_installed)
    lw_quote("${lw_file}" lw_quoted)
    string(APPEND lw_text "removeFile ${lw_quoted}\n")
    # Only a folder whose own name is Letterwise's is ours to remove once empty: the prefix
    # and the folders others share (bin, share/applications, the icon theme) stay, whatever
    # the path above them is called.
    get_filename_component(lw_folder "${lw_file}" DIRECTORY)
    string(FIND "${lw_folder}/" "${CMAKE_INSTALL_PREFIX}/" lw_at)
    while(lw_at EQUAL 0 AND NOT lw_folder STREQUAL CMAKE_INSTALL_PREFIX)
      get_filename_component(lw_name "${lw_folder}" NAME)
      if(lw_name MATCHES "^[Ll]etterwise")
        list(APPEND lw_folders "${lw_folder}")
      endif()
      get_filename_component(lw_folder "${lw_folder}" DIRECTORY)
      string(FIND "${lw_folder}/" "${CMAKE_INSTALL_PREFIX}/" lw_at)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES lw_folders)
  # The deepest first, so a folder is empty by the time its parent is tried.
  list(SORT lw_folders ORDER DESCENDING)
  foreach(lw_folder IN LISTS lw_folders)
    lw_quote("${lw_folder}" lw_quoted)
    string(APPEND lw_text "removeFolder ${lw_quoted}\n")
  endforeach()
  # The folder's index of apps by file type is made again, so it no longer names Letterwise;
  # so is the icon theme's cache, where there is one.
  string(APPEND lw_text [=[
if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$prefix/share/applications" ] \
    && ! underLink "$prefix/share/applications/letterwise.desktop"; then
  update-desktop-database -q "$prefix/share/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$prefix/share/icons/hicolor/icon-theme.cache" ] \
    && ! underLink "$prefix/share/icons/hicolor/icon-theme.cache"; then
  gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true
fi
]=])
  string(APPEND lw_text "exit \$status\n")
  file(WRITE "$ENV{DESTDIR}${lw_script}" "${lw_text}")
  file(CHMOD "$ENV{DESTDIR}${lw_script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  message(STATUS "Installing: $ENV{DESTDIR}${lw_script}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${lw_script}")
]])
