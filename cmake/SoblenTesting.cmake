# GoogleTest from the distribution's sources, built with the current toolchain.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# soblen_test(NAME sources... [FAULTS] [LIBS libs...] [LABELS labels...])
# One test program, run by CTest (under Wine when cross-compiled), on every
# kernel; FAULTS gives it the allocation doors that can refuse requests.
function(soblen_test name)
  cmake_parse_arguments(T "FAULTS" "" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  if(T_FAULTS)
    soblen_link_core(${name} FAULTS)
  else()
    soblen_link_core(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600)
endfunction()
