# cloth_add_gtest(NAME SOURCES src... LIBS lib... [DISPLAY])
#
# One GoogleTest binary registered as one CTest test. DISPLAY marks a test that
# needs an X server; the test command runs CTest under a virtual one. Every
# test binary is also a dependency of the target cloth_tests, which builds
# what the suite runs and nothing else (the sanitizer build uses it).
find_package(GTest REQUIRED)
add_custom_target(cloth_tests)

function(cloth_add_gtest name)
  cmake_parse_arguments(T "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  add_dependencies(cloth_tests ${name})
  if(T_DISPLAY)
    set_tests_properties(${name} PROPERTIES LABELS display)
  endif()
endfunction()
