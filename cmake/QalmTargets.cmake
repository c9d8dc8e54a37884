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
# The label is the folder's name; GUI tests also carry "gui", start from the one GUI
# environment (tests/support/gui_main.cpp) and get a display of their own when none is
# set. Test helpers are included as "support/<file>.h" (or from the test's own folder),
# never under a program folder's prefix.
function(qalm_test name)
  cmake_parse_arguments(A "GUI;NO_SANITIZE" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(QALM_SANITIZE AND A_NO_SANITIZE)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    set(main qalm_gui_test_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} qalm_test_util GTest::gtest GTest::gmock ${main} Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    QALM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QALM_BINARY_DIR="${CMAKE_BINARY_DIR}")
  qalm_warnings(${name})
  set(labels ${folder} ${A_LABELS})
  if(A_GUI)
    list(APPEND labels gui)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:${name}>)
    set_property(GLOBAL APPEND PROPERTY QALM_GUI_TESTS ${name})
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_property(GLOBAL APPEND PROPERTY QALM_NONGUI_TESTS ${name})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${A_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  qalm_sanitizer_environment(${name})
endfunction()

# In sanitizer builds a test carries the sanitizers' options and the suppressions of
# one-time library allocations itself, so a bare ctest run reports what scripts/test does.
function(qalm_sanitizer_environment)
  if(NOT QALM_SANITIZE)
    return()
  endif()
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# nongui_tests and gui_tests build what each pass of scripts/test runs.
function(qalm_finish_test_targets)
  foreach(kind nongui gui)
    string(TOUPPER ${kind} upper)
    get_property(tests GLOBAL PROPERTY QALM_${upper}_TESTS)
    add_custom_target(${kind}_tests)
    if(tests)
      add_dependencies(${kind}_tests ${tests})
    endif()
  endforeach()
endfunction()
