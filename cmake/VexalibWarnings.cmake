# The one warnings list of the project.
set(VEXALIB_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough -Wformat=2 -Wcast-qual -Wmissing-declarations)
# GCC 12 at -O2 reports -Wrestrict inside std::string's operator+ of its own headers
# (a known false positive of that version); nothing of ours can overlap there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VEXALIB_WARNINGS -Wno-restrict)
endif()

add_library(vexalib_options INTERFACE)
target_compile_options(vexalib_options INTERFACE
  $<BUILD_INTERFACE:${VEXALIB_WARNINGS}>
  $<$<BOOL:${VEXALIB_WERROR}>:$<BUILD_INTERFACE:-Werror>>)
install(TARGETS vexalib_options EXPORT vexalibTargets)
