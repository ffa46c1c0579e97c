# What the black-box runners of both programs share (tests/vrel/run_case.cmake and
# tests/lexo/run_case.cmake include it): a fresh directory, the run, and the checks of the
# standard streams and the exit status. A runner is given
#   PROGRAM   the program, run with the arguments ARGS (through EMULATOR, if set)
#   CASE      the case folder, WORK the fresh directory the program runs in
#   SETUP     a list of what the case needs besides its fixture; each runner says what it knows
#   HELPER    a program that a setup runs the program through
#   VERSION   the project's version, CRLF whether text files end their lines with CR LF
# and checks the results against the case folder:
#   stdin            standard input, when there is one
#   expected.stdout  standard output byte for byte, @VERSION@ standing for VERSION; without it,
#                    standard output must be empty
#   expected.err     standard error, line ends ignored
#   expected.status  the exit status
# Expected standard output and files are written with LF line ends; where CRLF is true, they
# are expected with CR LF, as a text stream writes them there. The setups known here:
#   stdout-full       standard output goes to /dev/full
#   stdout-closed     standard output is closed
#   stdin-closed      standard input is closed
#   file-size-limit   files the program writes may not grow at all (ulimit -f 0)
# The program must end within a minute.
cmake_minimum_required(VERSION 3.25)  # for the policies of this version, IN_LIST among them

# Sets OUT to the bytes, in hexadecimal, of a text file that holds TEXT as the program writes it.
function(text_file_bytes out text)
  if(CRLF)
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  string(HEX "${text}" bytes)
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

# Adds to `failures` unless FILE holds exactly EXPECTED as a text file. Compares bytes, as
# reading a file as text (or capturing a program's output) drops carriage returns.
function(expect_file_bytes name file expected)
  text_file_bytes(expected_bytes "${expected}")
  file(READ "${file}" actual_bytes HEX)
  if(NOT actual_bytes STREQUAL expected_bytes)
    file(READ "${file}" actual)
    string(APPEND failures "${name} differs:\n  expected [${expected}]\n  got      [${actual}]\n"
                           "  as bytes:\n  expected ${expected_bytes}\n  got      ${actual_bytes}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

# Makes WORK afresh and sets what the run starts from: `command`, the program with its
# arguments, which a setup may wrap; `input_file`, the case's standard input if it has one,
# which a setup may replace; no `failures` yet.
macro(begin_case)
  set(stdout_file "${WORK}.stdout")
  file(REMOVE_RECURSE "${WORK}" "${stdout_file}")
  file(MAKE_DIRECTORY "${WORK}")
  set(command ${EMULATOR} "${PROGRAM}" ${ARGS})
  set(input_file "")
  if(EXISTS "${CASE}/stdin")
    set(input_file "${CASE}/stdin")
  endif()
  set(failures "")
endmacro()

# Runs `command` in WORK with the standard streams the setup asks for; sets `status` and
# `stderr`, carriage returns dropped.
macro(run_program)
  if("stdout-closed" IN_LIST SETUP)
    set(command sh -c [[exec "$@" >&-]] sh ${command})
  elseif("stdin-closed" IN_LIST SETUP)
    set(command sh -c [[exec "$@" <&-]] sh ${command})
  elseif("file-size-limit" IN_LIST SETUP)
    set(command sh -c [[ulimit -f 0 && exec "$@"]] sh ${command})
  endif()
  set(redirects "")
  if(input_file)
    list(APPEND redirects INPUT_FILE "${input_file}")
  endif()
  if("stdout-full" IN_LIST SETUP)
    list(APPEND redirects OUTPUT_FILE /dev/full)
  else()
    list(APPEND redirects OUTPUT_FILE "${stdout_file}")
  endif()
  execute_process(COMMAND ${command} WORKING_DIRECTORY "${WORK}" ${redirects} TIMEOUT 60
                  RESULT_VARIABLE status ERROR_VARIABLE stderr)
  string(REPLACE "\r" "" stderr "${stderr}")
endmacro()

# Checks the exit status, standard output and standard error against the case folder (or
# against `expected_status` and `expected_err`, where the runner set them), and fails the case
# with every failure found, the runner's own among them.
macro(end_case)
  if(NOT DEFINED expected_status)
    file(READ "${CASE}/expected.status" expected_status)
    string(STRIP "${expected_status}" expected_status)
    file(READ "${CASE}/expected.err" expected_err)
  endif()
  if(NOT "${status}" STREQUAL "${expected_status}")
    string(APPEND failures "exit status: expected ${expected_status}, got ${status}\n")
  endif()
  if(NOT "stdout-full" IN_LIST SETUP)
    set(expected_stdout "")
    if(EXISTS "${CASE}/expected.stdout")
      file(READ "${CASE}/expected.stdout" expected_stdout)
      string(CONFIGURE "${expected_stdout}" expected_stdout @ONLY)
    endif()
    expect_file_bytes("standard output" "${stdout_file}" "${expected_stdout}")
  endif()
  if(NOT "${stderr}" STREQUAL "${expected_err}")
    string(APPEND failures "standard error:\n  expected [${expected_err}]\n  got      [${stderr}]\n")
  endif()
  if(failures)
    message(FATAL_ERROR "${failures}")
  endif()
endmacro()
