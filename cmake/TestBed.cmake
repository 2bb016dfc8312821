# The test registration helper, for both configurations of the build graph. Windows test programs
# run under Wine (CMAKE_CROSSCOMPILING_EMULATOR) in the build tree's own prefix, which
# scripts/test.sh creates and keeps one wineserver up for; native ones run as they are, with the
# sanitizer options of tests/support/SanitizerOptions.cpp.
if(WIN32)
  set(KESTROVA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix of the test bed")
endif()

# Test programs with a game version of their own get 1.9.71.<n>, n counting up from here in the
# order they are registered.
set_property(GLOBAL PROPERTY KESTROVA_NEXT_GAME_BUILD 100)

# kestrova_give_game_version(TARGET)
#   Gives a Windows program a game version no other program of the build has (its version
#   resource, see cmake/GameVersion.cmake), so that its address library file and shared mapping
#   are its own, and tells the program: KESTROVA_TEST_GAME_VERSION expands to its four numbers
#   (1, 9, 71, n) and KESTROVA_TEST_GAME_VERSION_NAME to the text that names its address library
#   file and mapping ("1-9-71-n").
function(kestrova_give_game_version target)
  if(NOT WIN32)
    message(FATAL_ERROR "${target}: game versions are version resources of Windows programs")
  endif()
  get_property(build GLOBAL PROPERTY KESTROVA_NEXT_GAME_BUILD)
  math(EXPR next "${build} + 1")
  set_property(GLOBAL PROPERTY KESTROVA_NEXT_GAME_BUILD ${next})
  kestrova_set_game_version(${target} 1.9.71.${build})
  target_compile_definitions(${target} PRIVATE
    "KESTROVA_TEST_GAME_VERSION=1,9,71,${build}"
    "KESTROVA_TEST_GAME_VERSION_NAME=\"1-9-71-${build}\"")
endfunction()

# kestrova_add_test_program(NAME SOURCES source... [DEPS library...] [NEEDS target...] [GAME_VERSION])
#   Builds a program of the test bed that is not itself registered (a child the tests start, a
#   probe): an executable from SOURCES with the project's warnings, linked PRIVATE to DEPS, built
#   after the NEEDS targets it runs or loads (plug-ins, other programs), natively with the sanitizer
#   options of tests/support/SanitizerOptions.cpp. GAME_VERSION gives it a game version of its own
#   (kestrova_give_game_version).
function(kestrova_add_test_program name)
  cmake_parse_arguments(arg "GAME_VERSION" "" "SOURCES;DEPS;NEEDS" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "kestrova_add_test_program(${name} SOURCES source... ...): ${ARGN}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_DEPS} kestrova_warnings)
  if(NOT WIN32)
    target_link_libraries(${name} PRIVATE kestrova_sanitizer_options)
  endif()
  if(arg_NEEDS)
    add_dependencies(${name} ${arg_NEEDS})
  endif()
  if(arg_GAME_VERSION)
    kestrova_give_game_version(${name})
  endif()
endfunction()

# kestrova_add_test(NAME SOURCES source... [DEPS library...] [NEEDS target...] [GAME_VERSION]
#                   [SERIAL] [LOCKS lock] [XVFB])
#   Builds the GoogleTest program NAME as kestrova_add_test_program does (SOURCES, DEPS, NEEDS,
#   GAME_VERSION) and registers every test of it with ctest, one ctest test per GoogleTest test.
#   SERIAL runs its tests one at a time (a ctest resource lock named after the program); LOCKS
#   names a lock shared with other programs (the plug-in's log file, a child program); a program
#   takes one lock at most. XVFB runs the program under xvfb-run (Windows: the fatal message box).
function(kestrova_add_test name)
  cmake_parse_arguments(arg "GAME_VERSION;SERIAL;XVFB" "" "SOURCES;DEPS;NEEDS;LOCKS" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "kestrova_add_test(${name} SOURCES source... ...): ${ARGN}")
  endif()
  set(locks ${arg_LOCKS})
  if(arg_SERIAL)
    list(APPEND locks ${name})
  endif()
  list(LENGTH locks lock_count)
  if(lock_count GREATER 1)
    # A list would be split into property/value pairs on its way to the discovered tests.
    message(FATAL_ERROR "kestrova_add_test(${name}): one resource lock at most (${locks})")
  endif()
  if(arg_XVFB AND NOT WIN32)
    message(FATAL_ERROR "${name}: XVFB is for Windows programs")
  endif()

  set(program SOURCES ${arg_SOURCES} DEPS ${arg_DEPS} NEEDS ${arg_NEEDS})
  if(arg_GAME_VERSION)
    list(APPEND program GAME_VERSION)
  endif()
  kestrova_add_test_program(${name} ${program})

  set(props TIMEOUT 120)
  if(locks)
    list(APPEND props RESOURCE_LOCK ${locks})
  endif()
  if(WIN32)
    # One ENVIRONMENT entry only: a list here would be split into the property/value pairs and
    # swallow the properties after it. wine-run sets WINEDEBUG itself (scripts/wine-env.sh).
    list(APPEND props ENVIRONMENT "KESTROVA_WINEPREFIX=${KESTROVA_WINEPREFIX}")
    set(folder ${CMAKE_BINARY_DIR}/bin)
    # --retry-silent-start: a GoogleTest program that Wine ended with exit code 1 before it printed anything
    # (Wine's start-up failure on a loaded machine) is started once more (scripts/wine-run). The
    # discovery runs through the same launcher.
    set(launcher ${PROJECT_SOURCE_DIR}/scripts/wine-run --retry-silent-start)
    if(arg_XVFB)
      set(launcher xvfb-run -a ${launcher})
    endif()
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  else()
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${folder}
    PROPERTIES ${props})
endfunction()

# kestrova_add_python_test(NAME name CLASS module.Class [GAME] [XVFB] [TIMEOUT seconds])
#   Registers one unittest class of the calling folder's Python drivers as the ctest test NAME, in
#   the environment of every driver of the host (KESTROVA_HOST_TEST_ENV, tests/CMakeLists.txt).
#   GAME: the class runs the real Kestrova.dll in the build tree's prefix, whose log file and
#   address library mapping its runs share, so it holds the lock kestrova-game. XVFB runs the
#   driver under xvfb-run, so that every Wine program it starts has a display (the fatal box).
function(kestrova_add_python_test)
  cmake_parse_arguments(arg "GAME;XVFB" "NAME;CLASS;TIMEOUT" "" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_NAME OR NOT arg_CLASS)
    message(FATAL_ERROR "kestrova_add_python_test(NAME name CLASS module.Class ...): ${ARGN}")
  endif()
  set(command ${Python3_EXECUTABLE} -m unittest -v ${arg_CLASS})
  if(arg_XVFB)
    set(command xvfb-run -a ${command})
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  # The environment is a list: set on its own, it stays one value (in a list of properties it
  # would be split into property/value pairs).
  set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${KESTROVA_HOST_TEST_ENV}")
  if(arg_GAME)
    set_tests_properties(${arg_NAME} PROPERTIES RESOURCE_LOCK kestrova-game)
  endif()
  if(arg_TIMEOUT)
    set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()
