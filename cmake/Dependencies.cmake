# spdlog and fmt: Debian's headers, used header-only. Only their two folders are exposed, through
# links in a private include folder, so that /usr/include itself never reaches a MinGW compile.
set(KESTROVA_SYSDEPS_DIR ${CMAKE_BINARY_DIR}/sysdeps/include)
file(MAKE_DIRECTORY ${KESTROVA_SYSDEPS_DIR})
foreach(dep spdlog fmt)
  if(NOT EXISTS /usr/include/${dep})
    message(FATAL_ERROR "/usr/include/${dep} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/${dep} ${KESTROVA_SYSDEPS_DIR}/${dep} SYMBOLIC)
endforeach()

add_library(kestrova_spdlog INTERFACE)
target_include_directories(kestrova_spdlog SYSTEM INTERFACE ${KESTROVA_SYSDEPS_DIR})
target_compile_definitions(kestrova_spdlog INTERFACE FMT_HEADER_ONLY SPDLOG_FMT_EXTERNAL)
# Log files are opened by UTF-16 names on Windows, so a Documents folder in any script works; the
# definition changes spdlog's file name type and must be the same in every file that includes it.
if(WIN32)
  target_compile_definitions(kestrova_spdlog INTERFACE SPDLOG_WCHAR_FILENAMES)
endif()

# GoogleTest: Debian's source, built with the build's own compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)
