# tolv_add_test(<name> LABEL core|gui SOURCES ... LIBS ...)
# core tests are GoogleTest programs, one CTest entry per test case;
# gui tests are Qt Test programs run on the offscreen platform, with the window test base
# (tests/support/gui_test_case.h) linked in.
include(GoogleTest)
find_package(GTest REQUIRED)

function(tolv_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/src)
  if(T_LABEL STREQUAL "core")
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      NO_PRETTY_VALUES
      PROPERTIES LABELS core ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  elseif(T_LABEL STREQUAL "gui")
    target_link_libraries(${name} PRIVATE tolv_gui_test_case Qt6::Test Qt6::Widgets)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      LABELS gui
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    message(FATAL_ERROR "tolv_add_test(${name}): LABEL must be core or gui")
  endif()
endfunction()
