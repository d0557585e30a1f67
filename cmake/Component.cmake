# burn_component(NAME <name> [THREADED] [SHARDS <n>] [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# Declares one deliverable: a shared library built from src/*.cpp with its
# public headers under include/<name>/, and, when tests/ holds sources, a test
# program <name>_tests built from tests/*.cpp and registered with CTest.
# Test sources see BURN_TEST_DATA, the absolute path of tests/data, and the
# shared test helpers of TestSupport/. THREADED marks a test program that holds
# threaded suites: it carries the CTest label "threaded", which selects the
# programs the ThreadSanitizer build runs. SHARDS splits a long test program
# into n CTest entries, <name>_tests_shard<i>, each running every n-th case,
# so that they run side by side.
function(burn_component)
  cmake_parse_arguments(C "THREADED" "NAME;SHARDS" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${C_NAME} SHARED ${srcs})
  # Installed, the public headers lie in the tool folder's include/.
  target_include_directories(${C_NAME} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                              $<INSTALL_INTERFACE:include>
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_features(${C_NAME} PUBLIC cxx_std_20)
  # Other components pass on to whoever links this one. Outside libraries
  # only inside this build: no installed header names them, and a host that
  # links the installed package needs no development files of theirs.
  foreach(dep ${C_DEPS})
    if(dep MATCHES "::")
      target_link_libraries(${C_NAME} PUBLIC $<BUILD_INTERFACE:${dep}>)
    else()
      target_link_libraries(${C_NAME} PUBLIC ${dep})
    endif()
  endforeach()
  target_link_libraries(${C_NAME} PUBLIC Threads::Threads)

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(BURN_TESTS AND tests)
    add_executable(${C_NAME}_tests ${tests})
    target_link_libraries(${C_NAME}_tests PRIVATE ${C_NAME} ${C_TEST_DEPS} TestSupport
                          GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${C_NAME}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                       ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(${C_NAME}_tests PRIVATE
                               BURN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    # One CTest entry per program (or shard): starting a sanitized process per
    # test case costs more than the cases themselves.
    set(labels ${C_NAME})
    if(C_THREADED)
      list(APPEND labels threaded)
    endif()
    if(NOT C_SHARDS OR C_SHARDS LESS 2)
      add_test(NAME ${C_NAME}_tests COMMAND ${C_NAME}_tests --gtest_brief=1
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${C_NAME}_tests PROPERTIES LABELS "${labels}")
    else()
      math(EXPR last "${C_SHARDS} - 1")
      foreach(i RANGE ${last})
        add_test(NAME ${C_NAME}_tests_shard${i} COMMAND ${C_NAME}_tests --gtest_brief=1
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${C_NAME}_tests_shard${i} PROPERTIES LABELS "${labels}"
                             ENVIRONMENT "GTEST_TOTAL_SHARDS=${C_SHARDS};GTEST_SHARD_INDEX=${i}")
      endforeach()
    endif()
  endif()
endfunction()

# burn_test_uses_simboard(<test target>)
#
# For test programs that start the simulated board (TestSupport/SimBoardProcess.h):
# builds the simboard program first and tells the tests where it is, and
# where the external reset script for its boards lies. The board's folder
# comes last in the build, so this may name it before it exists.
function(burn_test_uses_simboard target)
  if(TARGET ${target})
    add_dependencies(${target} simboard)
    target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
    target_compile_definitions(${target} PRIVATE
                               BURN_SIMBOARD_PATH="${CMAKE_BINARY_DIR}/bin/simboard"
                               BURN_EXTERNRESET_PATH="${CMAKE_SOURCE_DIR}/SimBoard/tools/externreset.sh")
  endif()
endfunction()
