# The one warnings list of the project.
set(VEXALIB_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough -Wformat=2 -Wcast-qual -Wmissing-declarations)

add_library(vexalib_options INTERFACE)
target_compile_options(vexalib_options INTERFACE
  $<BUILD_INTERFACE:${VEXALIB_WARNINGS}>
  $<$<BOOL:${VEXALIB_WERROR}>:$<BUILD_INTERFACE:-Werror>>)
install(TARGETS vexalib_options EXPORT vexalibTargets)
