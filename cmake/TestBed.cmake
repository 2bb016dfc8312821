# The test bed: ctest runs each Windows test program under Wine (CMAKE_CROSSCOMPILING_EMULATOR),
# in the build tree's own prefix. scripts/test.sh creates the prefix and keeps one wineserver up.
set(KESTROVA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix of the test bed")

# kestrova_add_gtest(TARGET [LOCKS lock...] [XVFB])
#   Registers every test of a GoogleTest program with ctest. LOCKS names ctest resource locks
#   (shared named mappings, the plug-in's log file); XVFB runs the program under xvfb-run.
function(kestrova_add_gtest target)
  cmake_parse_arguments(arg "XVFB" "" "LOCKS" ${ARGN})
  # One ENVIRONMENT entry only: a list here would be split into the property/value pairs and
  # swallow the properties after it (TIMEOUT, RESOURCE_LOCK). wine-run sets WINEDEBUG itself.
  set(props ENVIRONMENT "KESTROVA_WINEPREFIX=${KESTROVA_WINEPREFIX}" TIMEOUT 120)
  if(arg_LOCKS)
    list(APPEND props RESOURCE_LOCK "${arg_LOCKS}")
  endif()
  if(arg_XVFB)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
      xvfb-run -a ${PROJECT_SOURCE_DIR}/scripts/wine-run)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ${props})
endfunction()
