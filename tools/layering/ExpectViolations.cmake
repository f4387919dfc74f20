# Runs the layering checker on a fixture tree that breaks the layers and passes only when
# the checker fails with exit status 1 and reports exactly the violations listed in
# EXPECTED ("path:line: from -> to" per line), no more and no fewer.
#   cmake -DCHECKER=... -DLAYERS=... -DROOT=... -DEXPECTED=... -P ExpectViolations.cmake
execute_process(COMMAND ${CHECKER} ${LAYERS} ${ROOT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc STREQUAL "1")
  message(FATAL_ERROR "the checker should have failed with status 1 on ${ROOT}, got '${rc}'")
endif()

file(STRINGS ${EXPECTED} expected REGEX "^[^#]")
# A semicolon would split a line into list items.
string(REPLACE ";" "," lines "${out}")
string(REPLACE "\n" ";" lines "${lines}")
set(reported)
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^layering: ")
    continue()
  endif()
  # "path:line: from -> to (reason)": the reason is free text, the rest must match.
  string(REGEX REPLACE " \\(.*$" "" key "${line}")
  list(APPEND reported "${key}")
endforeach()

set(missing ${expected})
if(reported)
  list(REMOVE_ITEM missing ${reported})
endif()
set(extra ${reported})
list(REMOVE_ITEM extra ${expected})
list(LENGTH expected n)
list(LENGTH reported n_reported)
if(missing OR extra OR NOT n EQUAL n_reported)
  list(JOIN missing "\n  " missing)
  list(JOIN extra "\n  " extra)
  message(FATAL_ERROR "not reported:\n  ${missing}\nreported but not expected:\n  ${extra}\n"
                      "${n} expected, ${n_reported} reported")
endif()
message(STATUS "the checker reported the ${n} expected violations")
