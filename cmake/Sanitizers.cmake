# Checked builds.
#
# SANITIZE=ON instruments every target of the tree with AddressSanitizer and
# UndefinedBehaviorSanitizer. Leak checking comes with AddressSanitizer on
# Linux and runs when a process exits normally. Undefined behaviour stops the
# process instead of printing and going on, so a report fails its test.
# float-cast-overflow is named on its own because GCC's "undefined" leaves it
# out: a NaN or an out-of-range value converted to an integer, which a sheet
# that has blown up to non-finite numbers would otherwise do silently.
#
# FUZZ=ON (clang only) adds libFuzzer's coverage instrumentation to
# everything, on top of the two sanitizers, and builds the fuzz targets of
# fuzz/. Only the fuzz targets link libFuzzer's driver.
option(SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(FUZZ "Build the libFuzzer targets (needs clang)" OFF)

set(CLOTH_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                          -fno-omit-frame-pointer)

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(${CLOTH_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${CLOTH_SANITIZER_FLAGS})
elseif(SANITIZE)
  # -O1 after the build type's -O2: the instrumented build compiles in two
  # thirds of the time on two cores, and its tests run no slower.
  add_compile_options(${CLOTH_SANITIZER_FLAGS} -O1)
  add_link_options(${CLOTH_SANITIZER_FLAGS})
endif()

if(SANITIZE OR FUZZ)
  add_library(cloth_keep_shared_objects OBJECT ${CMAKE_CURRENT_LIST_DIR}/keep_shared_objects.c)
  add_library(cloth_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.c)
  link_libraries(cloth_keep_shared_objects cloth_sanitizer_defaults)
  add_link_options(-Wl,--export-dynamic-symbol=dlclose)
endif()
