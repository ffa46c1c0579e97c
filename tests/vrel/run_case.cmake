# Runs vrel on a case of tests/vrel/cases/ (see tests/case.cmake for what every case has) and
# checks the file it writes as well:
#   vrel.in          copied into WORK, when there is one
#   expected.out     the file named OUTPUT byte for byte, as text
# SETUP, a list, may hold any setup that tests/case.cmake knows, and these:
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
include("${CMAKE_CURRENT_LIST_DIR}/../case.cmake")

if(EXISTS "${WORK}.fs")  # left mounted by a run that was stopped
  execute_process(COMMAND umount "${WORK}.fs" OUTPUT_QUIET ERROR_QUIET)
endif()
file(REMOVE_RECURSE "${WORK}.copy")
begin_case()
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
endif()
run_program()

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
elseif(EXISTS "${CASE}/expected.out")
  file(READ "${CASE}/expected.out" expected_out)
  if(DEFINED many_lines)
    string(REPLACE "@LINES@" "${many_lines}" expected_out "${expected_out}")
  endif()
endif()
if(DEFINED mounted)
  # Whole lines, as many as the file system took: the bytes up to the last line end.
  file(READ "${WORK}/${OUTPUT}" output HEX)
  execute_process(COMMAND umount "${mounted}")
  text_file_bytes(expected_bytes "${expected_out}")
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
end_case()
