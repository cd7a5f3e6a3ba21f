# qv_version: links the generated header QvVersion.h (the version of the file VERSION and the
# commit of the sources) into a target. The header is brought up to date before each build
# of a target that links this; it is written only when its text changes.
set(QV_VERSION_HEADER_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(qv_version_header
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${QV_VERSION_HEADER_DIR}/QvVersion.h -P ${PROJECT_SOURCE_DIR}/cmake/QvVersionHeader.cmake
  BYPRODUCTS ${QV_VERSION_HEADER_DIR}/QvVersion.h
  VERBATIM)
add_library(qv_version INTERFACE)
target_include_directories(qv_version INTERFACE ${QV_VERSION_HEADER_DIR})
add_dependencies(qv_version qv_version_header)
