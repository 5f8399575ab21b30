# cloth_add_gtest(NAME SOURCES src... LIBS lib... [DISPLAY])
#
# One GoogleTest binary registered as one CTest test. DISPLAY marks a test that opens a window
# or a GL context: it runs under own_display (tests/support), which gives it a virtual X server
# of its own for its whole run, so tests that run in parallel never share a display. Every test
# has a time limit, CLOTH_TEST_TIMEOUT seconds (default 300), after which ctest kills it and all
# it started. Every test binary is also a dependency of the target cloth_tests, which builds
# what the suite runs and nothing else (the sanitizer build uses it).
find_package(GTest REQUIRED)
add_custom_target(cloth_tests)

set(CLOTH_TEST_TIMEOUT 300 CACHE STRING "Seconds each test may run before ctest ends it")

function(cloth_add_gtest name)
  cmake_parse_arguments(T "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_dependencies(cloth_tests ${name})
  if(T_DISPLAY)
    add_test(NAME ${name} COMMAND own_display $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS display)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${CLOTH_TEST_TIMEOUT})
endfunction()
