# Cross toolchain: 64-bit Windows binaries built on Linux with clang and lld for the MinGW-w64 target,
# against MinGW-w64 GCC's own C++ runtime (POSIX thread model, linked statically). lld writes the
# CodeView debug information into a PDB, which crash loggers on players' machines read.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)

set(CMAKE_C_COMPILER   clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET   ${_mingw})
set(CMAKE_CXX_COMPILER_TARGET ${_mingw})

# GCC's POSIX-thread runtime folder (headers and libstdc++.a); clang left alone could pick the
# win32-thread one, which lacks std::thread and std::mutex.
execute_process(COMMAND ${_mingw}-g++-posix -print-libgcc-file-name
  OUTPUT_VARIABLE _libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _status)
if(NOT _status EQUAL 0 OR NOT EXISTS "${_libgcc}")
  message(FATAL_ERROR "${_mingw}-g++-posix not found (scripts/setup.sh installs it)")
endif()
get_filename_component(_gcc_runtime "${_libgcc}" DIRECTORY)
set(_cxx_headers ${_gcc_runtime}/include/c++)

set(CMAKE_C_FLAGS_INIT   "-gcodeview")
set(CMAKE_CXX_FLAGS_INIT "-gcodeview -nostdinc++ -isystem ${_cxx_headers} -isystem ${_cxx_headers}/${_mingw} -isystem ${_cxx_headers}/backward")
# CMake hands the compile flags to the link step too, where clang calls the two above unused.
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${_gcc_runtime} -Wno-unused-command-line-argument")
endforeach()
# The POSIX-thread libstdc++ needs winpthread, which GCC's driver adds and clang's does not.
set(CMAKE_C_STANDARD_LIBRARIES   "-Wl,-Bstatic -lwinpthread")
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lwinpthread")

