# Runs lexo on a case of tests/lexo/cases/ (see tests/case.cmake for what every case has).
# SETUP, a list, may hold any setup that tests/case.cmake knows, and these:
#   long-words        each @WORD@ in stdin becomes a word of 1 MiB, made here so that
#                     megabytes need not be kept in the repository
#   then-cat          after the program, cat reads what is left of the same standard input
#   stdin-far         standard input is a sparse file that holds stdin 4 GiB and 3 bytes in,
#                     where the program starts (dd seeks there); then as then-cat
#   stdin-unseekable  the program runs through HELPER (unseekable), under which every seek
#                     fails as on a file that calls itself regular but can't seek
#   stdin-pipe        standard input is a pipe, which cat fills from stdin
include("${CMAKE_CURRENT_LIST_DIR}/../case.cmake")

begin_case()
if("long-words" IN_LIST SETUP)
  string(REPEAT "abcdefghijklmnop" 65536 word)
  file(READ "${CASE}/stdin" input)
  string(REPLACE "@WORD@" "${word}" input "${input}")
  set(input_file "${WORK}/stdin")
  file(WRITE "${input_file}" "${input}")
elseif("stdin-far" IN_LIST SETUP)
  set(input_file "${WORK}/stdin")
  execute_process(COMMAND truncate -s 4294967299 "${input_file}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${CASE}/stdin" input)
  file(APPEND "${input_file}" "${input}")
endif()

if("stdin-unseekable" IN_LIST SETUP)
  set(command "${HELPER}" ${command})
elseif("stdin-pipe" IN_LIST SETUP)
  set(command sh -c [[cat | "$@"]] sh ${command})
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
run_program()
end_case()
