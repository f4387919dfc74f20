# vexalib_subsystem(<name> [USES <lower subsystems...>] [LIBS <system libraries...>])
# One library target vexalib_<name> from vexalib/<name>/*.cpp (tests excluded),
# exported as vexalib::<name>, and one GoogleTest binary from the *_test.cpp files.
function(vexalib_subsystem name)
  cmake_parse_arguments(ARG "" "" "USES;LIBS;TEST_LIBS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp)
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*_test.cpp)
  set(_srcs ${_all})
  if(_tests)
    list(REMOVE_ITEM _srcs ${_tests})
  endif()
  if(NOT _srcs)
    message(STATUS "vexalib: subsystem ${name} has no sources yet")
    return()
  endif()
  set(tgt vexalib_${name})
  add_library(${tgt} ${_srcs})
  add_library(vexalib::${name} ALIAS ${tgt})
  set_target_properties(${tgt} PROPERTIES EXPORT_NAME ${name} POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${tgt} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set(_uses)
  foreach(u ${ARG_USES})
    list(APPEND _uses vexalib_${u})
  endforeach()
  # The headers are C++20: users of the target, inside or outside the tree, get it too.
  target_compile_features(${tgt} PUBLIC cxx_std_20)
  target_link_libraries(${tgt} PUBLIC ${_uses} ${ARG_LIBS} PRIVATE vexalib_options)
  install(TARGETS ${tgt} EXPORT vexalibTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  if(VEXALIB_TESTS AND _tests)
    add_executable(${tgt}_tests ${_tests} ${PROJECT_SOURCE_DIR}/tests/support/LsanSuppressions.cpp)
    target_link_libraries(${tgt}_tests PRIVATE ${tgt} ${ARG_TEST_LIBS} vexalib_options GTest::gmock GTest::gtest_main)
    # Tests render headless even where DISPLAY is set (the display tests open their own
    # X server); a list in ENVIRONMENT would not survive the discovery's arguments.
    gtest_discover_tests(${tgt}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "VEXALIB_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp"
      ENVIRONMENT_MODIFICATION "VEXA_DISPLAY=set:headless")
  endif()
endfunction()
