# Steps of `cmake --install` that the plain install rules cannot express; the
# root CMakeLists.txt calls them from install(CODE), so they run in the
# install script, where CMAKE_INSTALL_PREFIX names the tool folder.

# burn_require_built(<build folder> <file>...): refuses the install before
# anything is copied when a program or library of the tool folder is not
# built, naming what is missing and the target that builds it all, so that
# a build of fewer targets never leaves half a tool folder behind.
function(burn_require_built build)
  set(missing)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS "${file}")
      get_filename_component(name "${file}" NAME)
      list(APPEND missing "${name}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " names)
    message(FATAL_ERROR "The tool folder's programs and libraries are not all built (missing: ${names}); "
                        "nothing was installed. Build them first:\n"
                        "  cmake --build ${build} --target tool_folder")
  endif()
endfunction()

# burn_install_samples(<sample folder> <name>...): the files an operator
# edits (config.ini, PRMgrCfg.json, logging.conf, the eFuse XML and schema).
# Into a tool folder that has none of that name the sample goes as it is.
# Each install keeps the SHA-256 of every sample it put there in
# sample-checksums.sha256 in the tool folder. A file already there that
# still holds what the last install put there was never edited: the new
# sample replaces it, and the install says so. Any other (edited, linked
# elsewhere, or from an install that kept no checksums) is the operator's
# and is kept as it stands: when it differs from the sample, the sample goes
# beside it as <name>.sample and the install says so. Kept files stay out of
# the install manifest, so that removing what was installed never takes them.
function(burn_install_samples samples)
  set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(record "${folder}/sample-checksums.sha256")
  set(previous "")
  if(EXISTS "${record}" AND NOT IS_SYMLINK "${record}" AND NOT IS_DIRECTORY "${record}")
    file(STRINGS "${record}" previous)
  endif()
  set(lines "")
  foreach(name IN LISTS ARGN)
    set(sample "${samples}/${name}")
    set(target "${folder}/${name}")
    file(SHA256 "${sample}" new_sum)
    # What the last install put there: "<sha256>  <name>".
    set(last_sum "")
    foreach(line IN LISTS previous)
      if(line MATCHES "^([0-9a-f]+)  (.*)$" AND CMAKE_MATCH_2 STREQUAL name)
        set(last_sum "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(NOT EXISTS "${target}" AND NOT IS_SYMLINK "${target}")
      file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE FILE FILES "${sample}")
      string(APPEND lines "${new_sum}  ${name}\n")
      continue()
    endif()
    set(target_sum "")
    if(NOT IS_SYMLINK "${target}" AND NOT IS_DIRECTORY "${target}")
      file(SHA256 "${target}" target_sum)
    endif()
    if(target_sum STREQUAL new_sum)
      message(STATUS "Up-to-date: ${target}")
      string(APPEND lines "${new_sum}  ${name}\n")
      continue()
    endif()
    if(NOT last_sum STREQUAL "" AND target_sum STREQUAL last_sum)
      file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE FILE FILES "${sample}")
      message(STATUS "Replaced: ${target}, unedited since the last install, with the new sample")
      string(APPEND lines "${new_sum}  ${name}\n")
      continue()
    endif()
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE FILE FILES "${sample}" RENAME "${name}.sample")
    message(STATUS "Kept: ${target}, the operator's own (it differs from the sample); "
                   "the new sample is ${name}.sample beside it")
    # Still what the last install put there: an edit undone later is unedited.
    if(NOT last_sum STREQUAL "")
      string(APPEND lines "${last_sum}  ${name}\n")
    endif()
  endforeach()
  # Written beside and renamed over, so that a broken install never leaves
  # half a record; a record that is not a regular file is not written through.
  # file(WRITE) follows a link, so the name written is a fresh, unguessable
  # one: a file or link left there by anyone else is never written through.
  if(IS_SYMLINK "${record}" OR IS_DIRECTORY "${record}")
    message(WARNING "${record} is not a regular file: no sample checksums kept")
  else()
    set(fresh FALSE)
    while(NOT fresh)
      string(RANDOM LENGTH 16 suffix)
      set(scratch "${record}.${suffix}.tmp")
      if(NOT EXISTS "${scratch}" AND NOT IS_SYMLINK "${scratch}")
        set(fresh TRUE)
      endif()
    endwhile()
    file(WRITE "${scratch}" "${lines}")
    file(RENAME "${scratch}" "${record}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/sample-checksums.sha256")
  endif()
  # file(INSTALL) lists what it wrote in this function's scope only.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
