# Writes the version header (QvVersion.h.in beside this file) with the commit the sources
# are at. Run at every build, as a script:
#   cmake -DSOURCE_DIR=... -DVERSION=1.2.3 -DOUTPUT=.../QvVersion.h -P QvVersionHeader.cmake
# configure_file leaves the header untouched when its text is the same, so an unchanged
# commit rebuilds nothing.
execute_process(
  # --no-optional-locks: the index is only read, never refreshed, so that a build never
  # competes with a git command running in the same checkout.
  COMMAND git --no-optional-locks describe --always --dirty --abbrev=12
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE QV_SOURCE_REVISION
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(NOT status EQUAL 0 OR QV_SOURCE_REVISION STREQUAL "")
  set(QV_SOURCE_REVISION unknown)
endif()

set(QV_VERSION "${VERSION}")
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 QV_VERSION_MAJOR)
list(GET parts 1 QV_VERSION_MINOR)
list(GET parts 2 QV_VERSION_PATCH)
configure_file("${CMAKE_CURRENT_LIST_DIR}/QvVersion.h.in" "${OUTPUT}" @ONLY)
