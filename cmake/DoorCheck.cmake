# The check that shipped code writes files only through the output door
# (scripts/writes-through-door.sh) reads the object files of every shipped
# target, as CMake lists them. It is itself tested on planted_writers: one
# small object per way of writing a file (scripts/planted-writers.sh), built
# with the project's compiler and flags.

# Writes <file>: a line per target, its name, source folder and build
# folder, then its object files, split by tabs.
function(burn_list_objects file)
  set(lines "")
  foreach(target IN LISTS ARGN)
    string(APPEND lines "${target}\t$<TARGET_PROPERTY:${target},SOURCE_DIR>\t"
                        "$<TARGET_PROPERTY:${target},BINARY_DIR>\t$<JOIN:$<TARGET_OBJECTS:${target}>,\t>\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${lines}")
endfunction()

# burn_door_check(<shipped target>...)
function(burn_door_check)
  burn_list_objects(${CMAKE_BINARY_DIR}/shipped-objects.tsv ${ARGN})
  add_test(NAME writes_only_through_the_door
           COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/writes-through-door.sh
                   ${CMAKE_BINARY_DIR}/shipped-objects.tsv ${CMAKE_SOURCE_DIR})

  set(planted ${CMAKE_BINARY_DIR}/planted-writers)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/planted-writers.sh sources ${planted}
                  COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/scripts/planted-writers.sh)
  file(GLOB sources ${planted}/*.cpp ${planted}/*.cxx)
  add_library(planted_writers OBJECT ${sources})
  target_link_libraries(planted_writers PRIVATE SharedDefs LibXml2::LibXml2 OpenSSL::Crypto)
  burn_list_objects(${CMAKE_BINARY_DIR}/planted-objects.tsv planted_writers)
  add_test(NAME writes_only_through_the_door_catches_each_writer
           COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/door-check-catches.sh
                   ${CMAKE_BINARY_DIR}/planted-objects.tsv ${CMAKE_SOURCE_DIR})
endfunction()
