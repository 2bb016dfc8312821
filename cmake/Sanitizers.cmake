# The native build: clang, every program built with the sanitizers of KESTROVA_SANITIZERS, and
# every finding stops the program at once, so a test or a fuzz run cannot pass over one.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The native build needs clang (cmake --preset native or native-tsan)")
endif()
if(KESTROVA_SANITIZERS STREQUAL "")
  message(FATAL_ERROR "KESTROVA_SANITIZERS is empty: the native build is the sanitizer build")
endif()
if(KESTROVA_FUZZ AND NOT KESTROVA_SANITIZERS MATCHES "address")
  message(FATAL_ERROR "The fuzz targets need AddressSanitizer (KESTROVA_SANITIZERS)")
endif()

set(KESTROVA_NATIVE_OPTIMIZE -O1 CACHE STRING "Optimisation of the native build (-O1 keeps sanitizer reports exact)")
set(_sanitize -fsanitize=${KESTROVA_SANITIZERS} -fno-sanitize-recover=all)
add_compile_options(${_sanitize} -fno-omit-frame-pointer ${KESTROVA_NATIVE_OPTIMIZE})
add_link_options(${_sanitize})
if(KESTROVA_FUZZ)
  # Coverage for libFuzzer in every library the fuzz targets link; test programs link the
  # sanitizer runtime alone, which answers the coverage calls itself.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
