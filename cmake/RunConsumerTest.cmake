# Installs the built library into a scratch prefix, then configures, builds and runs
# a small project that uses it through find_package(vexalib), with the same compiler,
# build type and (sanitizer) flags as the library.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... [-DGENERATOR=...]
#         [-DCXX_COMPILER=...] [-DBUILD_TYPE=...] [-DCXX_FLAGS=...] [-DLINKER_FLAGS=...]
#         -P RunConsumerTest.cmake
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()

# The installed package must stand on its own: no path back into the build or source tree.
get_filename_component(source_root ${SOURCE_DIR}/../.. ABSOLUTE)
file(GLOB_RECURSE package_files ${prefix}/*.cmake)
if(NOT package_files)
  message(FATAL_ERROR "no package files installed under ${prefix}")
endif()
foreach(f IN LISTS package_files)
  file(READ ${f} text)
  foreach(tree IN ITEMS ${BUILD_DIR} ${source_root})
    string(FIND "${text}" "${tree}/" pos)
    if(NOT pos EQUAL -1)
      message(FATAL_ERROR "${f} refers to ${tree}")
    endif()
  endforeach()
endforeach()
# Tests, sources and test helpers (TestTemp.h and any other Test*.h) stay out of it.
file(GLOB_RECURSE stray LIST_DIRECTORIES false ${prefix}/include/*_test* ${prefix}/include/*.cpp
     ${prefix}/include/*/Test*.h)
if(stray)
  message(FATAL_ERROR "installed files that are not part of the interface: ${stray}")
endif()

set(args -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
if(CXX_COMPILER)
  list(APPEND args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
if(BUILD_TYPE)
  list(APPEND args -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${args} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "consumer configure failed: ${rc}")
endif()
# It must have found the package just installed, not another copy.
file(STRINGS ${WORK_DIR}/build/CMakeCache.txt found REGEX "^vexalib_DIR:")
string(REGEX REPLACE "^[^=]*=" "" found "${found}")
string(FIND "${found}/" "${prefix}/" pos)
if(NOT pos EQUAL 0)
  message(FATAL_ERROR "consumer found vexalib at '${found}', not under ${prefix}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "consumer build failed: ${rc}")
endif()
# Each program: the static libraries, the README example, the shared library. The monitor
# module is looked for in an empty directory, so none installed on this machine takes part.
foreach(program consumer start shared)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VEXA_ROOT=${WORK_DIR}/no-monitor ${WORK_DIR}/build/${program}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  message(STATUS "${program} said: ${out}")
  if(rc)
    message(FATAL_ERROR "${program} run failed: ${rc}")
  endif()
endforeach()
