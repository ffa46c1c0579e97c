# Runs PROGRAM with the arguments ARGS (through EMULATOR, if set) in the fresh directory WORK
# and checks the results against the case folder CASE:
#   vrel.in          copied into WORK, when there is one
#   stdin            standard input, when there is one
#   expected.stdout  standard output byte for byte, @VERSION@ standing for VERSION; without it,
#                    standard output must be empty
#   expected.out     the file named OUTPUT byte for byte
#   expected.err     standard error, line ends ignored
#   expected.status  the exit status
# Expected standard output and files are written with LF line ends; where CRLF is true, they
# are expected with CR LF, as a text stream writes them there.
# SETUP changes the run:
#   output-directory  OUTPUT is a directory
#   output-full       OUTPUT is a link to /dev/full
#   input-directory   vrel.in is a directory
#   input-pipe        vrel.in is a named pipe that the case's vrel.in is written into
#   long-zeros        each @ZEROS@ in vrel.in becomes 4 MiB of the digit 0, made here so that
#                     megabytes need not be kept in the repository
#   stdout-full       standard output goes to /dev/full
#   stdout-closed     standard output is closed
#   stdin-closed      standard input is closed

# Adds to `failures` unless FILE holds exactly EXPECTED. Compares bytes, as reading a file as
# text (or capturing a program's output) drops carriage returns.
function(expect_file_bytes name file expected)
  if(CRLF)
    string(REPLACE "\n" "\r\n" expected "${expected}")
  endif()
  string(HEX "${expected}" expected_bytes)
  file(READ "${file}" actual_bytes HEX)
  if(NOT actual_bytes STREQUAL expected_bytes)
    file(READ "${file}" actual)
    string(APPEND failures "${name} differs:\n  expected [${expected}]\n  got      [${actual}]\n"
                           "  as bytes:\n  expected ${expected_bytes}\n  got      ${actual_bytes}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

set(stdout_file "${WORK}.stdout")
file(REMOVE_RECURSE "${WORK}" "${stdout_file}")
file(MAKE_DIRECTORY "${WORK}")
if(EXISTS "${CASE}/vrel.in")
  file(COPY_FILE "${CASE}/vrel.in" "${WORK}/vrel.in")
endif()
if(SETUP STREQUAL "output-directory")
  file(MAKE_DIRECTORY "${WORK}/${OUTPUT}")
elseif(SETUP STREQUAL "output-full")
  file(CREATE_LINK /dev/full "${WORK}/${OUTPUT}" SYMBOLIC)
elseif(SETUP STREQUAL "input-directory")
  file(MAKE_DIRECTORY "${WORK}/vrel.in")
elseif(SETUP STREQUAL "input-pipe")
  file(RENAME "${WORK}/vrel.in" "${WORK}/vrel.in.text")
  execute_process(COMMAND mkfifo vrel.in WORKING_DIRECTORY "${WORK}" COMMAND_ERROR_IS_FATAL ANY)
elseif(SETUP STREQUAL "long-zeros")
  string(REPEAT "0" 4194304 zeros)
  file(READ "${WORK}/vrel.in" input)
  string(REPLACE "@ZEROS@" "${zeros}" input "${input}")
  file(WRITE "${WORK}/vrel.in" "${input}")
endif()

# A closed standard stream needs a shell to close it before the program starts.
set(command ${EMULATOR} "${PROGRAM}" ${ARGS})
if(SETUP STREQUAL "stdout-closed")
  set(command sh -c [[exec "$@" >&-]] sh ${command})
elseif(SETUP STREQUAL "stdin-closed")
  set(command sh -c [[exec "$@" <&-]] sh ${command})
elseif(SETUP STREQUAL "input-pipe")
  set(command sh -c [[cat vrel.in.text >vrel.in & exec "$@"]] sh ${command})
endif()

set(redirects "")
if(EXISTS "${CASE}/stdin")
  list(APPEND redirects INPUT_FILE "${CASE}/stdin")
endif()
if(SETUP STREQUAL "stdout-full")
  list(APPEND redirects OUTPUT_FILE /dev/full)
else()
  list(APPEND redirects OUTPUT_FILE "${stdout_file}")
endif()
execute_process(COMMAND ${command} WORKING_DIRECTORY "${WORK}" ${redirects}
                RESULT_VARIABLE status ERROR_VARIABLE stderr)

set(failures "")
file(READ "${CASE}/expected.status" expected_status)
string(STRIP "${expected_status}" expected_status)
if(NOT "${status}" STREQUAL "${expected_status}")
  string(APPEND failures "exit status: expected ${expected_status}, got ${status}\n")
endif()
if(NOT SETUP STREQUAL "stdout-full")
  set(expected_stdout "")
  if(EXISTS "${CASE}/expected.stdout")
    file(READ "${CASE}/expected.stdout" expected_stdout)
    string(CONFIGURE "${expected_stdout}" expected_stdout @ONLY)
  endif()
  expect_file_bytes("standard output" "${stdout_file}" "${expected_stdout}")
endif()
file(READ "${CASE}/expected.err" expected_err)
string(REPLACE "\r" "" stderr "${stderr}")
if(NOT "${stderr}" STREQUAL "${expected_err}")
  string(APPEND failures "standard error:\n  expected [${expected_err}]\n  got      [${stderr}]\n")
endif()
if(EXISTS "${CASE}/expected.out")
  file(READ "${CASE}/expected.out" expected_out)
  if(NOT EXISTS "${WORK}/${OUTPUT}")
    string(APPEND failures "${OUTPUT} was not created\n")
  else()
    expect_file_bytes("${OUTPUT}" "${WORK}/${OUTPUT}" "${expected_out}")
  endif()
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
