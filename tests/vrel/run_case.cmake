# Runs PROGRAM (through EMULATOR, if set) in the fresh directory WORK, which starts with a
# copy of CASE/vrel.in, and checks the results against CASE:
#   expected.out     "vrel.out" byte for byte (line ends as the platform writes them)
#   expected.err     standard error, line ends ignored
#   expected.status  the exit status
# SETUP changes the directory before the run:
#   no-input          no "vrel.in"
#   output-directory  "vrel.out" is a directory
#   output-full       "vrel.out" is a link to /dev/full
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(NOT SETUP STREQUAL "no-input")
  file(COPY_FILE "${CASE}/vrel.in" "${WORK}/vrel.in")
endif()
if(SETUP STREQUAL "output-directory")
  file(MAKE_DIRECTORY "${WORK}/vrel.out")
elseif(SETUP STREQUAL "output-full")
  file(CREATE_LINK /dev/full "${WORK}/vrel.out" SYMBOLIC)
endif()

execute_process(COMMAND ${EMULATOR} "${PROGRAM}" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)

set(failures "")
file(READ "${CASE}/expected.status" expected_status)
string(STRIP "${expected_status}" expected_status)
if(NOT status STREQUAL expected_status)
  string(APPEND failures "exit status: expected ${expected_status}, got ${status}\n")
endif()
if(NOT stdout STREQUAL "")
  string(APPEND failures "standard output: expected nothing, got [${stdout}]\n")
endif()
file(READ "${CASE}/expected.err" expected_err)
string(REPLACE "\r" "" stderr "${stderr}")
if(NOT stderr STREQUAL expected_err)
  string(APPEND failures "standard error:\n  expected [${expected_err}]\n  got      [${stderr}]\n")
endif()
if(EXISTS "${CASE}/expected.out")
  file(READ "${CASE}/expected.out" expected_out)
  if(CRLF)
    string(REPLACE "\n" "\r\n" expected_out "${expected_out}")
  endif()
  if(NOT EXISTS "${WORK}/vrel.out")
    string(APPEND failures "vrel.out was not created\n")
  else()
    file(READ "${WORK}/vrel.out" actual_out)
    if(NOT actual_out STREQUAL expected_out)
      string(APPEND failures "vrel.out differs:\n  expected [${expected_out}]\n  got      [${actual_out}]\n")
    endif()
  endif()
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
