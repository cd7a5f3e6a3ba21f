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

# qv_add_code_page_run(name CODE_PAGE LOCALE)
# Runs the cases CodePage<CODE_PAGE>.* of the Windows test program name once more, in a Wine
# process whose system ANSI code page is CODE_PAGE: Wine takes it from the Unix locale
# LOCALE (ja_JP 932, zh_CN 936, ko_KR 949, zh_TW 950, hi_IN 65001), made by the fixture
# code_page_locales. Under any other code page those cases skip themselves, so a skipped
# case fails this run, as does a run that selects no case.
# RUN_SERIAL: a Wine process under another locale writes that locale's formats (Japanese
# dates) into the prefix's user settings until the next process in the usual locale puts
# them back, so that a test running beside it would read dates in another format.
function(qv_add_code_page_run name code_page locale)
  if(QV_RUN_TESTS AND WIN32)
    set(test wine:CodePage${code_page}.${name})
    add_test(NAME ${test}
      COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run_under_locale.sh ${CMAKE_BINARY_DIR}/locales ${locale}
              ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:${name}> --gtest_filter=CodePage${code_page}.*)
    set_tests_properties(${test} PROPERTIES LABELS wine TIMEOUT 120 RUN_SERIAL TRUE
      FIXTURES_REQUIRED code_page_locales
      FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|\\[  PASSED  \\] 0 tests")
  endif()
endfunction()
