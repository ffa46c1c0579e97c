# Runs PROGRAM (vrel or lexo, as NAME says) under limits from LOW to HIGH, STEP apart, in the
# fresh directory WORK, on an input that needs some megabytes:
#   vrel  100000 groups (1.8 MB, enough for two threads)
#   lexo  a first word of 8 MB, through a pipe and from the file
# LIMIT says which:
#   memory     address space (ulimit -v), in megabytes. Each run must either succeed with the
#              right output, or fail with status 1 and the one line "NAME: out of memory".
#              vrel runs a second time at each limit with 2 MB of stale text in vrel.out, which
#              it empties on a thread of its own: where the first run succeeded, the second
#              must too. lexo's first run takes its input through a pipe, where it holds the
#              first word; its second, from the file, holds no word and must succeed at every
#              limit.
#   file_size  the size of the files that vrel writes (ulimit -f, in the shell's blocks). Each
#              run must fail with status 1 and the one line "vrel: vrel.out: File too large",
#              or succeed.
# Whenever it fails, vrel must have written whole lines of the right output and nothing else.
# Some limit must give each outcome. A run that can't start, because the loader can't map the
# shared libraries, is passed over: the program never ran.
cmake_minimum_required(VERSION 3.25)  # for the policies of this version, IN_LIST among them
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(NAME STREQUAL "vrel")
  string(REPEAT "5 1 9 3 7 2 8 4 6\n" 100000 groups)
  file(WRITE "${WORK}/vrel.in" "100000\n${groups}")
  string(REPEAT "4 2 3 1 5 9 7 8 6 \n" 100000 expected)
  string(REPEAT "stale text, longer than the new output\n" 54000 stale)
  set(input_file /dev/null)
else()
  string(REPEAT "a" 8000000 word)
  file(WRITE "${WORK}/stdin" "${word} b\n")
  set(expected "-1")
  set(input_file "${WORK}/stdin")
endif()
if(LIMIT STREQUAL "memory")
  set(ulimit "ulimit -v")
  set(scale 1024)  # kilobytes in a megabyte
  set(failure "${NAME}: out of memory\n")
else()
  set(ulimit "ulimit -f")
  set(scale 1)
  set(failure "vrel: vrel.out: File too large\n")
endif()

set(failures "")
set(succeeded OFF)
set(failed OFF)

# Runs the program with the shell command `limit` before it, vrel.out holding `old` text
# where there is some, its standard input through a pipe when `from` is "pipe"; sets `outcome`
# to "succeeded", "failed" (with `expected_error`) or "" (not run), and adds to `failures` what
# is wrong.
function(run limit old expected_error from)
  if(NOT old STREQUAL "")
    file(WRITE "${WORK}/vrel.out" "${old}")
  endif()
  set(feed "")
  if(from STREQUAL "pipe")
    set(feed COMMAND cat)
  endif()
  execute_process(${feed} COMMAND sh -c "${limit} && exec \"\$0\"" "${PROGRAM}"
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
  set(outcome "")
  if(status EQUAL 127 AND stderr MATCHES "error while loading shared libraries")
  elseif(status EQUAL 0 AND stderr STREQUAL "" AND output STREQUAL expected)
    set(outcome succeeded)
  elseif(status EQUAL 1 AND stderr STREQUAL expected_error AND output STREQUAL expected_prefix
         AND (length EQUAL 0 OR output MATCHES "\n$"))
    set(outcome failed)
  else()
    string(LENGTH "${old}" old_length)
    string(SUBSTRING "${output}" 0 100 shown)
    set(shown_end "")
    if(length GREATER 100)
      math(EXPR from "${length} - 40")
      string(SUBSTRING "${output}" ${from} -1 shown_end)
    endif()
    string(APPEND failures "under ${limit}, from a ${from}, with ${old_length} bytes of old "
                           "vrel.out: status "
                           "${status}, standard error [${stderr}], output of ${length} bytes "
                           "starting [${shown}], ending [${shown_end}]\n")
  endif()
  set(outcome ${outcome} PARENT_SCOPE)
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(value RANGE ${LOW} ${HIGH} ${STEP})
  math(EXPR amount "${value} * ${scale}")
  file(REMOVE "${WORK}/vrel.out")
  set(from file)
  if(NAME STREQUAL "lexo")
    set(from pipe)
  endif()
  run("${ulimit} ${amount}" "" "${failure}" ${from})
  set(first ${outcome})
  if(outcome)
    set(${outcome} ON)
  endif()
  if(LIMIT STREQUAL "memory" AND NAME STREQUAL "vrel")
    file(REMOVE "${WORK}/vrel.out")
    run("${ulimit} ${amount}" "${stale}" "${failure}" file)
    if(first STREQUAL "succeeded" AND outcome STREQUAL "failed")
      string(APPEND failures "under ${ulimit} ${amount} a stale vrel.out made the run fail\n")
    endif()
  elseif(LIMIT STREQUAL "memory" AND NAME STREQUAL "lexo")
    run("${ulimit} ${amount}" "" "${failure}" file)
    if(outcome STREQUAL "failed")
      string(APPEND failures "under ${ulimit} ${amount} lexo ran out of memory on a file\n")
    endif()
  endif()
endforeach()
if(NOT succeeded)
  string(APPEND failures "no limit from ${LOW} to ${HIGH} let the program succeed\n")
endif()
if(NOT failed)
  string(APPEND failures "no limit from ${LOW} to ${HIGH} made the program fail\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
