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
# One already there is the operator's, edited or linked elsewhere, and is
# kept as it stands: when it differs from the sample, the sample goes
# beside it as <name>.sample and the install says so. Kept files stay out of
# the install manifest, so that removing what was installed never takes them.
function(burn_install_samples samples)
  set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  foreach(name IN LISTS ARGN)
    set(sample "${samples}/${name}")
    set(target "${folder}/${name}")
    if(NOT EXISTS "${target}" AND NOT IS_SYMLINK "${target}")
      file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE FILE FILES "${sample}")
      continue()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${sample}" "${target}"
                    RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
    if(differs EQUAL 0)
      message(STATUS "Up-to-date: ${target}")
      continue()
    endif()
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE FILE FILES "${sample}" RENAME "${name}.sample")
    message(STATUS "Kept: ${target}, the operator's own (it differs from the sample); "
                   "the new sample is ${name}.sample beside it")
  endforeach()
  # file(INSTALL) lists what it wrote in this function's scope only.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
