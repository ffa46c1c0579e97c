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
# SETUP, a list, changes the run:
#   output-directory  OUTPUT is a directory
#   output-full       OUTPUT is a link to /dev/full
#   output-null       OUTPUT is a link to /dev/null
#   output-symlink    OUTPUT is a symbolic link to vrel.in
#   output-chain      OUTPUT is a symbolic link to a symbolic link to vrel.in
#   output-chain-long  OUTPUT is a symbolic link to ./././.../l2, and l2 to ./././.../vrel.in:
#                     each target under the system's limit on a path, both together past it
#   output-chain-long-elsewhere  ... with l2 a link to ./././.../other
#   output-chain-40   OUTPUT is a chain of 40 symbolic links to vrel.in, as many as the
#                     kernel follows
#   output-chain-loop  OUTPUT is a symbolic link to a symbolic link to OUTPUT
#   output-hardlink   OUTPUT is a hard link to vrel.in
#   output-stale      OUTPUT holds 2 MB of old text that the run must replace (large enough
#                     for vrel to empty it while it reads)
#   output-pipe-closed  OUTPUT is a named pipe whose reader opens it and goes away at once
#   output-sealed     OUTPUT is a link to /proc/self/fd/3, which HELPER (sealed_output) makes a
#                     memory file of 20 bytes of old text, sealed so that it can't be emptied
#   output-sealed-large  ... of 2 MB, which vrel empties on a thread of its own
#   input-unreadable  vrel.in can be written but not read by the user the program runs as:
#                     nobody, where the case runs as root; skipped elsewhere
#   input-behind-closed-directory  vrel.in is a link to the case's vrel.in in a directory that
#                     the user the program runs as (nobody, as above) can't search, but the
#                     file itself may be read and written by all
#   both-fifo         vrel.in and OUTPUT are links to one named pipe, which the case's vrel.in
#                     is written into
#   both-fifo-alone   ... which nothing else opens
#   both-loop-device  vrel.in and OUTPUT are links to one loop device over an image that starts
#                     with the case's vrel.in, which must be left as it was; skipped where no
#                     loop device can be set up
#   second-device-node  with both-loop-device: OUTPUT is a link to a second node of that device,
#                     made in WORK; skipped where none can be made
#   both-null         vrel.in and OUTPUT are links to /dev/null
#   output-small-fs   OUTPUT is a link into a file system of 64 KiB mounted for the case (as
#                     root; skipped elsewhere), which it fills: it must hold whole lines from
#                     the start of expected.out, and nothing else
#   input-directory   vrel.in is a directory
#   input-pipe        vrel.in is a named pipe that the case's vrel.in is written into
#   input-pipe-held   ... whose writer then holds it open until the program has exited
#   input-proc        vrel.in is a link to a file of /proc, and the expected results are the
#                     program's own on a copy of that file's bytes
#   long-zeros        each @ZEROS@ in vrel.in becomes 4 MiB of the digit 0, made here so that
#                     megabytes need not be kept in the repository
#   many-groups       @GROUPS@ in vrel.in becomes 100000 lines "5 1 9 3 7 2 8 4 6" (1.8 MB),
#                     and @LINES@ in expected.out the lines they make
#   spaces            with any of the above, each @SPACES@ in vrel.in becomes 1.2 MB of spaces,
#                     which makes a file that two threads read, and a pipe that gives it in
#                     many reads
#   read-fails-once   the second read of vrel.in of each kind (read, pread64) on each thread
#                     fails with EIO, made by strace; skipped where strace can't trace here, or under an emulator
#   file-size-limit   files the program writes may not grow at all (ulimit -f 0)
#   long-words        each @WORD@ in stdin becomes a word of 1 MiB, made here so that
#                     megabytes need not be kept in the repository
#   then-cat          after the program, cat reads what is left of the same standard input
#   stdin-far         standard input is a sparse file that holds stdin 4 GiB and 3 bytes in,
#                     where the program starts (dd seeks there); then as then-cat
#   stdout-full       standard output goes to /dev/full
#   stdout-closed     standard output is closed
#   stdin-closed      standard input is closed
#   stdin-unseekable  the program runs through HELPER (unseekable), under which every seek
#                     fails as on a file that calls itself regular but can't seek
# The program must end within a minute.
cmake_minimum_required(VERSION 3.25)  # for the policies of this version, IN_LIST among them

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
if(EXISTS "${WORK}.fs")  # left mounted by a run that was stopped
  execute_process(COMMAND umount "${WORK}.fs" OUTPUT_QUIET ERROR_QUIET)
endif()
file(REMOVE_RECURSE "${WORK}" "${WORK}.copy" "${stdout_file}")
file(MAKE_DIRECTORY "${WORK}")
if(EXISTS "${CASE}/vrel.in")
  file(COPY_FILE "${CASE}/vrel.in" "${WORK}/vrel.in")
endif()
if("output-directory" IN_LIST SETUP)
  file(MAKE_DIRECTORY "${WORK}/${OUTPUT}")
elseif("output-full" IN_LIST SETUP)
  file(CREATE_LINK /dev/full "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("output-null" IN_LIST SETUP)
  file(CREATE_LINK /dev/null "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("output-symlink" IN_LIST SETUP)
  file(CREATE_LINK vrel.in "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("output-chain" IN_LIST SETUP)
  file(CREATE_LINK vrel.in "${WORK}/link" SYMBOLIC)
  file(CREATE_LINK link "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("output-chain-long" IN_LIST SETUP OR "output-chain-long-elsewhere" IN_LIST SETUP)
  string(REPEAT "./" 1100 dots)
  set(chain_end vrel.in)
  if("output-chain-long-elsewhere" IN_LIST SETUP)
    set(chain_end other)
  endif()
  file(CREATE_LINK "${dots}${chain_end}" "${WORK}/l2" SYMBOLIC)
  file(CREATE_LINK "${dots}l2" "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("output-chain-40" IN_LIST SETUP)
  file(CREATE_LINK vrel.in "${WORK}/l39" SYMBOLIC)
  foreach(link RANGE 38 1 -1)
    math(EXPR next "${link} + 1")
    file(CREATE_LINK l${next} "${WORK}/l${link}" SYMBOLIC)
  endforeach()
  file(CREATE_LINK l1 "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("output-chain-loop" IN_LIST SETUP)
  file(CREATE_LINK "${OUTPUT}" "${WORK}/link" SYMBOLIC)
  file(CREATE_LINK link "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("output-hardlink" IN_LIST SETUP)
  file(CREATE_LINK "${WORK}/vrel.in" "${WORK}/${OUTPUT}")
elseif("output-stale" IN_LIST SETUP)
  string(REPEAT "stale text, longer than the new output\n" 54000 stale)
  file(WRITE "${WORK}/${OUTPUT}" "${stale}")
elseif("output-pipe-closed" IN_LIST SETUP)
  execute_process(COMMAND mkfifo "${OUTPUT}" WORKING_DIRECTORY "${WORK}" COMMAND_ERROR_IS_FATAL ANY)
elseif("output-sealed" IN_LIST SETUP OR "output-sealed-large" IN_LIST SETUP)
  file(CREATE_LINK /proc/self/fd/3 "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("both-fifo" IN_LIST SETUP OR "both-fifo-alone" IN_LIST SETUP)
  file(RENAME "${WORK}/vrel.in" "${WORK}/vrel.in.text")
  execute_process(COMMAND mkfifo fifo WORKING_DIRECTORY "${WORK}" COMMAND_ERROR_IS_FATAL ANY)
  file(CREATE_LINK fifo "${WORK}/vrel.in" SYMBOLIC)
  file(CREATE_LINK fifo "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("both-loop-device" IN_LIST SETUP)
  file(RENAME "${WORK}/vrel.in" "${WORK}/image")
  execute_process(COMMAND truncate -s 64K image WORKING_DIRECTORY "${WORK}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${WORK}/image" image_before HEX)
  execute_process(COMMAND losetup --find --show image WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE loop_device ERROR_VARIABLE reason
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(STATUS "case skipped: no loop device here: ${reason}")
    return()
  endif()
  file(CREATE_LINK "${loop_device}" "${WORK}/vrel.in" SYMBOLIC)
  set(output_node "${loop_device}")
  if("second-device-node" IN_LIST SETUP)
    execute_process(COMMAND sh -c [[mknod node b $(stat -c '%Hr %Lr' "$0")]] "${loop_device}"
                    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status ERROR_VARIABLE reason)
    if(NOT status EQUAL 0)
      execute_process(COMMAND losetup -d "${loop_device}")
      message(STATUS "case skipped: no device node can be made here: ${reason}")
      return()
    endif()
    set(output_node node)
  endif()
  file(CREATE_LINK "${output_node}" "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("output-small-fs" IN_LIST SETUP)
  file(MAKE_DIRECTORY "${WORK}.fs")
  execute_process(COMMAND mount -t tmpfs -o size=64k tmpfs "${WORK}.fs" RESULT_VARIABLE status
                  ERROR_VARIABLE reason)
  if(NOT status EQUAL 0)
    message(STATUS "case skipped: no file system can be mounted here: ${reason}")
    return()
  endif()
  set(mounted "${WORK}.fs")
  file(CREATE_LINK "${mounted}/${OUTPUT}" "${WORK}/${OUTPUT}" SYMBOLIC)
elseif("both-null" IN_LIST SETUP)
  file(CREATE_LINK /dev/null "${WORK}/vrel.in" SYMBOLIC)
  file(CREATE_LINK /dev/null "${WORK}/${OUTPUT}" SYMBOLIC)
endif()
if("input-directory" IN_LIST SETUP)
  file(MAKE_DIRECTORY "${WORK}/vrel.in")
elseif("input-behind-closed-directory" IN_LIST SETUP)
  file(MAKE_DIRECTORY "${WORK}/closed")
  file(RENAME "${WORK}/vrel.in" "${WORK}/closed/vrel.in")
  file(CREATE_LINK closed/vrel.in "${WORK}/vrel.in" SYMBOLIC)
elseif("input-pipe" IN_LIST SETUP OR "input-pipe-held" IN_LIST SETUP)
  file(RENAME "${WORK}/vrel.in" "${WORK}/vrel.in.text")
  execute_process(COMMAND mkfifo vrel.in WORKING_DIRECTORY "${WORK}" COMMAND_ERROR_IS_FATAL ANY)
elseif("input-proc" IN_LIST SETUP)
  set(proc_file /proc/sys/kernel/printk)
  file(CREATE_LINK ${proc_file} "${WORK}/vrel.in" SYMBOLIC)
  file(MAKE_DIRECTORY "${WORK}.copy")
  execute_process(COMMAND cat ${proc_file} OUTPUT_FILE "${WORK}.copy/vrel.in"
                  COMMAND_ERROR_IS_FATAL ANY)
elseif("long-zeros" IN_LIST SETUP)
  string(REPEAT "0" 4194304 zeros)
  file(READ "${WORK}/vrel.in" input)
  string(REPLACE "@ZEROS@" "${zeros}" input "${input}")
  file(WRITE "${WORK}/vrel.in" "${input}")
elseif("many-groups" IN_LIST SETUP)
  string(REPEAT "5 1 9 3 7 2 8 4 6\n" 100000 groups)
  string(REPEAT "4 2 3 1 5 9 7 8 6 \n" 100000 many_lines)
  file(READ "${WORK}/vrel.in" input)
  string(REPLACE "@GROUPS@" "${groups}" input "${input}")
  file(WRITE "${WORK}/vrel.in" "${input}")
endif()
if("spaces" IN_LIST SETUP)
  string(REPEAT " " 1200000 spaces)
  set(input_text "${WORK}/vrel.in")
  if(EXISTS "${WORK}/vrel.in.text")
    set(input_text "${WORK}/vrel.in.text")
  endif()
  file(READ "${input_text}" input)
  string(REPLACE "@SPACES@" "${spaces}" input "${input}")
  file(WRITE "${input_text}" "${input}")
endif()

# Some setups need a shell to ready things around the program as it starts.
set(command ${EMULATOR} "${PROGRAM}" ${ARGS})
if("read-fails-once" IN_LIST SETUP)
  set(strace strace -f -qq -o /dev/null)
  execute_process(COMMAND ${strace} true RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(EMULATOR OR NOT status EQUAL 0)
    message(STATUS "case skipped: strace can't trace the program here")
    return()
  endif()
  # Only the reads of vrel.in, not those of a loader that reads shared libraries. The leak
  # checker can't run under a tracer, and ends the program with an error of its own there.
  set(command ${CMAKE_COMMAND} -E env "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:detect_leaks=0"
              ${strace} -P "${WORK}/vrel.in" -e trace=pread64,read
              -e inject=pread64,read:error=EIO:when=2 ${command})
endif()
if("input-unreadable" IN_LIST SETUP OR "input-behind-closed-directory" IN_LIST SETUP)
  # Root reads any file: the program runs as nobody, where nobody can run it.
  set(as_nobody setpriv --reuid=65534 --regid=65534 --clear-groups)
  execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(user STREQUAL "0")
    execute_process(COMMAND ${as_nobody} test -x "${PROGRAM}" RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT user STREQUAL "0" OR NOT status EQUAL 0)
    message(STATUS "case skipped: it needs root, setpriv, and a program that nobody can run")
    return()
  endif()
  if("input-unreadable" IN_LIST SETUP)
    execute_process(COMMAND chmod 222 vrel.in WORKING_DIRECTORY "${WORK}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chown 65534 vrel.in WORKING_DIRECTORY "${WORK}"
                    COMMAND_ERROR_IS_FATAL ANY)
  else()
    execute_process(COMMAND chmod 666 closed/vrel.in WORKING_DIRECTORY "${WORK}"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chmod 700 closed WORKING_DIRECTORY "${WORK}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(command ${as_nobody} ${command})
elseif("output-sealed" IN_LIST SETUP)
  set(command "${HELPER}" 20 ${command})
elseif("output-sealed-large" IN_LIST SETUP)
  set(command "${HELPER}" 2000000 ${command})
elseif("both-fifo" IN_LIST SETUP)
  # A writer still waiting for a reader once the program is done is let go: opening the pipe
  # for reading and writing at once waits for nobody.
  set(command sh -c [[
      cat vrel.in.text >fifo 2>/dev/null &
      "$@"
      status=$?
      exec 3<>fifo
      wait
      exit $status]] sh ${command})
elseif("stdout-closed" IN_LIST SETUP)
  set(command sh -c [[exec "$@" >&-]] sh ${command})
elseif("stdin-closed" IN_LIST SETUP)
  set(command sh -c [[exec "$@" <&-]] sh ${command})
elseif("stdin-unseekable" IN_LIST SETUP)
  set(command "${HELPER}" ${command})
elseif("input-pipe" IN_LIST SETUP)
  set(command sh -c [[cat vrel.in.text >vrel.in & exec "$@"]] sh ${command})
elseif("input-pipe-held" IN_LIST SETUP)
  # $$ is the shell's process, which becomes the program's. Lines, not semicolons, part the
  # shell's commands: a semicolon would part a CMake list.
  set(command sh -c [[
      {
        cat vrel.in.text
        while kill -0 $$
        do sleep 0.1
        done
      } >vrel.in 2>/dev/null &
      exec "$@"]] sh ${command})
elseif("output-pipe-closed" IN_LIST SETUP)
  set(command sh -c [[: <"$0" & exec "$@"]] "${OUTPUT}" ${command})
elseif("file-size-limit" IN_LIST SETUP)
  set(command sh -c [[ulimit -f 0 && exec "$@"]] sh ${command})
elseif("then-cat" IN_LIST SETUP)
  set(command sh -c [[
      "$@"
      status=$?
      cat
      exit $status]] sh ${command})
elseif("stdin-far" IN_LIST SETUP)
  set(command sh -c [[
      dd bs=1 skip=4294967299 count=0 2>/dev/null || exit 99
      "$@"
      status=$?
      cat
      exit $status]] sh ${command})
endif()

set(redirects "")
if("long-words" IN_LIST SETUP)
  string(REPEAT "abcdefghijklmnop" 65536 word)
  file(READ "${CASE}/stdin" input)
  string(REPLACE "@WORD@" "${word}" input "${input}")
  file(WRITE "${WORK}/stdin" "${input}")
  list(APPEND redirects INPUT_FILE "${WORK}/stdin")
elseif("stdin-far" IN_LIST SETUP)
  execute_process(COMMAND truncate -s 4294967299 "${WORK}/stdin" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${CASE}/stdin" input)
  file(APPEND "${WORK}/stdin" "${input}")
  list(APPEND redirects INPUT_FILE "${WORK}/stdin")
elseif(EXISTS "${CASE}/stdin")
  list(APPEND redirects INPUT_FILE "${CASE}/stdin")
endif()
if("stdout-full" IN_LIST SETUP)
  list(APPEND redirects OUTPUT_FILE /dev/full)
else()
  list(APPEND redirects OUTPUT_FILE "${stdout_file}")
endif()
execute_process(COMMAND ${command} WORKING_DIRECTORY "${WORK}" ${redirects} TIMEOUT 60
                RESULT_VARIABLE status ERROR_VARIABLE stderr)
string(REPLACE "\r" "" stderr "${stderr}")

set(failures "")
if(DEFINED loop_device)
  execute_process(COMMAND losetup -d "${loop_device}")
  file(READ "${WORK}/image" image_after HEX)
  if(NOT image_after STREQUAL image_before)
    string(APPEND failures "the loop device's image changed\n")
  endif()
endif()
if("input-proc" IN_LIST SETUP)
  # The same bytes from an ordinary file are the measure.
  execute_process(COMMAND ${EMULATOR} "${PROGRAM}" WORKING_DIRECTORY "${WORK}.copy" TIMEOUT 60
                  RESULT_VARIABLE expected_status ERROR_VARIABLE expected_err)
  file(READ "${WORK}.copy/${OUTPUT}" expected_out)
else()
  file(READ "${CASE}/expected.status" expected_status)
  string(STRIP "${expected_status}" expected_status)
  file(READ "${CASE}/expected.err" expected_err)
  if(EXISTS "${CASE}/expected.out")
    file(READ "${CASE}/expected.out" expected_out)
    if(DEFINED many_lines)
      string(REPLACE "@LINES@" "${many_lines}" expected_out "${expected_out}")
    endif()
  endif()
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
if(DEFINED mounted)
  # Whole lines, as many as the file system took: the bytes up to the last line end, compared
  # as bytes, as expect_file_bytes does.
  file(READ "${WORK}/${OUTPUT}" output HEX)
  execute_process(COMMAND umount "${mounted}")
  if(CRLF)
    string(REPLACE "\n" "\r\n" expected_out "${expected_out}")
  endif()
  string(HEX "${expected_out}" expected_bytes)
  string(LENGTH "${output}" length)
  string(SUBSTRING "${expected_bytes}" 0 ${length} expected_bytes)
  if(NOT output STREQUAL expected_bytes OR NOT (length EQUAL 0 OR output MATCHES "0a$"))
    math(EXPR length "${length} / 2")
    string(SUBSTRING "${output}" 0 80 shown)
    string(APPEND failures "${OUTPUT} does not hold whole lines of the output: ${length} bytes "
                           "starting ${shown}\n")
  endif()
elseif(DEFINED expected_out)
  if(NOT EXISTS "${WORK}/${OUTPUT}")
    string(APPEND failures "${OUTPUT} was not created\n")
  else()
    expect_file_bytes("${OUTPUT}" "${WORK}/${OUTPUT}" "${expected_out}")
  endif()
endif()
# Where OUTPUT is vrel.in itself, vrel.in must be as it was, byte for byte; where there was
# none, none may be made through OUTPUT.
if(SETUP MATCHES "output-(symlink|chain|hardlink)")
  if(NOT EXISTS "${CASE}/vrel.in")
    if(EXISTS "${WORK}/vrel.in")
      string(APPEND failures "vrel.in was made\n")
    endif()
  else()
    file(READ "${CASE}/vrel.in" before HEX)
    file(READ "${WORK}/vrel.in" after HEX)
    if(NOT after STREQUAL before)
      string(APPEND failures "vrel.in changed:\n  was ${before}\n  now ${after}\n")
    endif()
  endif()
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
