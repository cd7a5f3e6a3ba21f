# qv_add_gtest(name SOURCES ... LIBS ... [GUI] [PROPERTIES name value ...])
# Builds a GoogleTest program and registers its cases with CTest. The cases are listed when
# CTest runs (through Wine for the Windows build), never at build time.
function(qv_add_gtest name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(QV_RUN_TESTS)
    if(WIN32)
      set(build_kind wine)
    else()
      set(build_kind native)
    endif()
    # One label per test (a list would not survive PROPERTIES): "native", "wine" or
    # "wine-gui"; ctest -L takes a regular expression, so -L wine selects both Wine kinds.
    set(label ${build_kind})
    set(extra_properties)
    if(ARG_GUI)
      # Windows on the one shared display: one GUI test at a time.
      set(label ${build_kind}-gui)
      set(extra_properties RESOURCE_LOCK display)
    endif()
    gtest_discover_tests(${name}
      TEST_PREFIX "${build_kind}:"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} TIMEOUT 120 ${extra_properties} ${ARG_PROPERTIES})
  endif()
endfunction()
