# Build helpers shared by every folder of the tree.
#
# QUILOR_TARGET is one of win32, win64, native, native32, bench (set by the toolchain file).
# Portable code (no window) builds on every target; Windows code only on win32 and win64.

include_guard(GLOBAL)

if(NOT QUILOR_TARGET)
  set(QUILOR_TARGET native)
endif()
if(QUILOR_TARGET STREQUAL "win32" OR QUILOR_TARGET STREQUAL "win64")
  set(QUILOR_WINDOWS ON)
else()
  set(QUILOR_WINDOWS OFF)
endif()
if(QUILOR_TARGET STREQUAL "bench" OR QUILOR_TARGET STREQUAL "fuzz")
  set(QUILOR_RUN_TESTS OFF)
else()
  set(QUILOR_RUN_TESTS ON)
endif()

# The fuzz build lists its targets in seeds/ (quilor_fuzz), afresh at each configuration.
if(QUILOR_TARGET STREQUAL "fuzz")
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/seeds)
endif()

# Both Windows targets run their tests under Wine, each in a prefix of its own: win64 with the
# 64-bit loader, win32 with the 32-bit one (its prefix, made by that loader, runs both kinds).
# One 64-bit server serves either prefix.
if(QUILOR_WINDOWS)
  if(QUILOR_TARGET STREQUAL "win32")
    set(QUILOR_WINE_LOADER /usr/lib/wine/wine)
  else()
    set(QUILOR_WINE_LOADER /usr/lib/wine/wine64)
  endif()
  set(QUILOR_WINESERVER /usr/lib/wine/wineserver64)
  set(QUILOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine-run @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/slot-run ${CMAKE_BINARY_DIR}/slot-run @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-slot ${CMAKE_BINARY_DIR}/wine-slot @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  set(QUILOR_WINE ${CMAKE_BINARY_DIR}/wine-run)
endif()

get_filename_component(QUILOR_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" ABSOLUTE)
# A work tree one folder deeper than the main tree finds the shared folder one level up.
if(NOT EXISTS "${QUILOR_SHARED_DIR}/fixtures")
  get_filename_component(QUILOR_SHARED_DIR "${CMAKE_SOURCE_DIR}/../../shared" ABSOLUTE)
endif()
# Paths handed to test programs: Wine sees the Linux root as drive Z:.
if(QUILOR_WINDOWS)
  set(QUILOR_PATH_PREFIX "Z:")
else()
  set(QUILOR_PATH_PREFIX "")
endif()

# quilor_library(NAME [WINDOWS] SOURCES ... [LIBS ...] [INCLUDES ...])
#   A static library. WINDOWS: built only for the Windows targets.
function(quilor_library name)
  cmake_parse_arguments(A "WINDOWS" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(A_WINDOWS AND NOT QUILOR_WINDOWS)
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDES})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# quilor_program(NAME [CONSOLE] [PORTABLE] SOURCES ... [LIBS ...])
#   A deliverable program. Graphical by default (Windows only, with the UTF-8 manifest);
#   CONSOLE makes a console program; PORTABLE also builds it on the Linux targets.
function(quilor_program name)
  cmake_parse_arguments(A "CONSOLE;PORTABLE" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QUILOR_WINDOWS AND NOT A_PORTABLE)
    return()
  endif()
  if(QUILOR_WINDOWS)
    if(A_CONSOLE)
      add_executable(${name} ${A_SOURCES})
    else()
      add_executable(${name} WIN32 ${A_SOURCES} ${QUILOR_CMAKE_DIR}/manifest.rc)
    endif()
  else()
    add_executable(${name} ${A_SOURCES})
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
endfunction()

# A window test takes one display slot: ./quilor gives each slot its own X display and prefix
# copy. Without slots (plain ctest), wine-run makes window tests take turns.
# A test that writes the prefix's quilor.ini or maps COM ports into it needs a prefix of its own
# just as much, so it takes a slot too, and those two locks are then no longer needed.
function(quilor_window_slot name window locks_var)
  set(locks ${${locks_var}})
  if(QUILOR_WINDOWS AND (window OR "quilor_ini" IN_LIST locks OR "com_ports" IN_LIST locks))
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "displays:1")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QUILOR_WINDOW_TEST=1")
    list(REMOVE_ITEM locks quilor_ini com_ports)
  endif()
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()

# quilor_test(NAME SOURCES ... [LIBS ...] [WINDOWS] [WINDOW] [NATIVE] [LOCKS ...] [ARGS ...])
#   A GoogleTest program, registered with CTest as one test.
#   default: portable, runs on every target.
#   WINDOWS: Windows only (runs under Wine). WINDOW: opens windows, runs on a display slot of its own.
#   NATIVE: only on the 64-bit Linux build. LOCKS: CTest resource locks (for example quilor_ini).
function(quilor_test name)
  cmake_parse_arguments(A "WINDOWS;WINDOW;NATIVE" "TIMEOUT" "SOURCES;LIBS;LOCKS;ARGS" ${ARGN})
  if(QUILOR_TARGET STREQUAL "bench" OR QUILOR_TARGET STREQUAL "fuzz")
    return()
  endif()
  if((A_WINDOWS OR A_WINDOW) AND NOT QUILOR_WINDOWS)
    return()
  endif()
  if(A_NATIVE AND NOT QUILOR_TARGET STREQUAL "native")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUILOR_FIXTURES="${QUILOR_PATH_PREFIX}${QUILOR_SHARED_DIR}/fixtures"
    QUILOR_SOURCE_DIR="${QUILOR_PATH_PREFIX}${CMAKE_SOURCE_DIR}"
    QUILOR_TEST_DIR="${QUILOR_PATH_PREFIX}${CMAKE_CURRENT_SOURCE_DIR}"
    QUILOR_BIN_DIR="${QUILOR_PATH_PREFIX}${CMAKE_BINARY_DIR}/bin")
  if(QUILOR_RUN_TESTS)
    add_test(NAME ${name} COMMAND ${name} ${A_ARGS})
    set(labels ${QUILOR_TARGET})
    if(A_WINDOW)
      list(APPEND labels fenetre)
    endif()
    quilor_window_slot(${name} "${A_WINDOW}" A_LOCKS)
    if(NOT A_TIMEOUT)
      set(A_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()

# quilor_script_test(NAME COMMAND ... [WINDOW] [LOCKS ...])
#   A test driven by a script (shell or Python) on the Windows build, for example a program
#   started under Wine against a simulator on a serial pty. Runs on win32 and win64.
function(quilor_script_test name)
  cmake_parse_arguments(A "WINDOW" "TIMEOUT" "COMMAND;LOCKS;DEPENDS" ${ARGN})
  if(NOT QUILOR_WINDOWS)
    return()
  endif()
  # slot-run gives a window test its display and prefix before the script reads WINEPREFIX.
  add_test(NAME ${name} COMMAND ${CMAKE_BINARY_DIR}/slot-run ${A_COMMAND})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QUILOR_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QUILOR_BUILD_DIR=${CMAKE_BINARY_DIR};QUILOR_WINE=${QUILOR_WINE};WINEPREFIX=${QUILOR_WINEPREFIX};QUILOR_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  set(labels ${QUILOR_TARGET} script)
  if(A_WINDOW)
    list(APPEND labels fenetre)
  endif()
  quilor_window_slot(${name} "${A_WINDOW}" A_LOCKS)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${A_TIMEOUT})
endfunction()

# quilor_wine_bench(NAME): a benchmark of Windows code, built in the win32 and win64 trees with
# the benches-wine target and run under each one's Wine by ./quilor bench.
# The target belongs to the top folder, not to the first folder that has a benchmark, so that
# the folders' dependency check does not take it for one folder using another.
if(QUILOR_WINDOWS)
  add_custom_target(benches-wine)
endif()
function(quilor_wine_bench name)
  add_dependencies(benches-wine ${name})
endfunction()

# quilor_bench(NAME SOURCES ... [LIBS ...])
#   A benchmark program: built only by `./quilor bench` (optimised, no sanitizers), as a Linux
#   program and, where it builds for Windows, in the Windows trees to run under Wine.
function(quilor_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(QUILOR_WINDOWS)
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
    quilor_wine_bench(${name})
  elseif(QUILOR_TARGET STREQUAL "bench")
    add_executable(${name} ${A_SOURCES})
  else()
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  # bench_table.h: the tables that ./quilor bench lays beside the 32-bit build's.
  target_include_directories(${name} PRIVATE ${QUILOR_CMAKE_DIR})
  set_property(GLOBAL APPEND PROPERTY QUILOR_BENCHES ${name})
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, so a new program needs no edit here.
function(quilor_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/QuilorGlob.cmake)
