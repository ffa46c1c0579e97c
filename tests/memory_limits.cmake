# Runs PROGRAM (vrel or lexo, as NAME says) under address-space limits of LOW to HIGH
# megabytes, one apart, in the fresh directory WORK, on an input that needs some megabytes:
#   vrel  100000 groups (1.8 MB, enough for two threads)
#   lexo  a first word of 8 MB
# Each run must either succeed with the right output, or fail with status 1 and the one line
# "NAME: out of memory", vrel having written whole lines of the right output and nothing
# else. Some limit must give each. A run that can't start, because the loader can't map the
# shared libraries, is passed over: the program never ran.
cmake_minimum_required(VERSION 3.25)  # for the policies of this version, IN_LIST among them
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(NAME STREQUAL "vrel")
  string(REPEAT "5 1 9 3 7 2 8 4 6\n" 100000 groups)
  file(WRITE "${WORK}/vrel.in" "100000\n${groups}")
  string(REPEAT "4 2 3 1 5 9 7 8 6 \n" 100000 expected)
  set(input_file /dev/null)
else()
  string(REPEAT "a" 8000000 word)
  file(WRITE "${WORK}/stdin" "${word} b\n")
  set(expected "-1")
  set(input_file "${WORK}/stdin")
endif()

set(failures "")
set(succeeded OFF)
set(ran_out OFF)
foreach(megabytes RANGE ${LOW} ${HIGH})
  math(EXPR kilobytes "${megabytes} * 1024")
  file(REMOVE "${WORK}/vrel.out")
  execute_process(COMMAND sh -c [[ulimit -v "$1" && exec "$0"]] "${PROGRAM}" ${kilobytes}
                  WORKING_DIRECTORY "${WORK}" INPUT_FILE "${input_file}" TIMEOUT 60
                  RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(output "")
  if(NAME STREQUAL "vrel" AND EXISTS "${WORK}/vrel.out")
    file(READ "${WORK}/vrel.out" output)
  elseif(NAME STREQUAL "lexo")
    set(output "${stdout}")
  endif()
  string(LENGTH "${output}" length)
  string(SUBSTRING "${expected}" 0 ${length} expected_prefix)
  if(status EQUAL 127 AND stderr MATCHES "error while loading shared libraries")
    continue()
  elseif(status EQUAL 0 AND stderr STREQUAL "" AND output STREQUAL expected)
    set(succeeded ON)
  elseif(status EQUAL 1 AND stderr STREQUAL "${NAME}: out of memory\n"
         AND output STREQUAL expected_prefix AND (length EQUAL 0 OR output MATCHES "\n$"))
    set(ran_out ON)
  else()
    string(SUBSTRING "${output}" 0 100 shown)
    string(APPEND failures "under ${megabytes} MB: status ${status}, standard error [${stderr}], "
                           "output of ${length} bytes starting [${shown}]\n")
  endif()
endforeach()
if(NOT succeeded)
  string(APPEND failures "no limit from ${LOW} to ${HIGH} MB let the program succeed\n")
endif()
if(NOT ran_out)
  string(APPEND failures "no limit from ${LOW} to ${HIGH} MB made the program run out of memory\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
