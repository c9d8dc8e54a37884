# Helpers that give every subsystem the same shape: one static library per folder,
# tests labelled after their folder, GUI tests run on a display of their own.

set(QALM_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

function(qalm_add_children group)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${group}/*)
  list(SORT children)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${group}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${group})
    return()
  endif()
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(qalm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# qalm_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [DIR <folder>] [AS <prefix>])
# Headers are included as "<folder>/<file>.h". Each library publishes only its own
# folder, so a library sees the headers of what it links and nothing else. A folder
# split into parts (browser/renderer/common) publishes each part under the parent's
# name (DIR names the part, AS the prefix), so includes do not change with the split.
# DEPS are for libraries the published headers include; everything else is PRIVATE.
function(qalm_library target)
  cmake_parse_arguments(A "" "DIR;AS" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  cmake_path(ABSOLUTE_PATH A_DIR BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  if(NOT A_AS)
    get_filename_component(A_AS ${A_DIR} NAME)
  endif()
  set(inc ${QALM_INCLUDE_ROOT}/${target})
  file(MAKE_DIRECTORY ${inc})
  set(link ${inc}/${A_AS})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} old_target)
    if(NOT old_target STREQUAL A_DIR)
      file(REMOVE ${link})  # the folder moved since the last configure
    endif()
  endif()
  if(NOT EXISTS ${link})
    file(CREATE_LINK ${A_DIR} ${link} SYMBOLIC)
  endif()
  list(TRANSFORM A_SOURCES PREPEND ${A_DIR}/ REGEX "^[^/]")
  add_library(${target} STATIC ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${inc})
  target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  qalm_warnings(${target})
endfunction()

# qalm_test(<name> SOURCES ... [DEPS ...] [GUI] [LABELS ...] [TIMEOUT s] [NO_SANITIZE])
# The label is the folder's name; GUI tests also carry "gui" and get a display
# of their own when none is set. Non-GUI tests are collected for the sanitizer build.
function(qalm_test name)
  cmake_parse_arguments(A "GUI;NO_SANITIZE" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(QALM_SANITIZE AND (A_GUI OR A_NO_SANITIZE))
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QALM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QALM_BINARY_DIR="${CMAKE_BINARY_DIR}")
  qalm_warnings(${name})
  set(labels ${folder} ${A_LABELS})
  if(A_GUI)
    list(APPEND labels gui)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_property(GLOBAL APPEND PROPERTY QALM_NONGUI_TESTS ${name})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${A_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

function(qalm_finish_test_targets)
  get_property(tests GLOBAL PROPERTY QALM_NONGUI_TESTS)
  add_custom_target(nongui_tests)
  if(tests)
    add_dependencies(nongui_tests ${tests})
  endif()
endfunction()
