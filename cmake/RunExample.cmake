# Runs the programs on the shipped examples and prints what they wrote.
# Called by the run-example target with VREL, LEXO, EXAMPLES, WORK and EMULATOR set.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${EXAMPLES}/vrel.in" "${WORK}/vrel.in")

file(READ "${WORK}/vrel.in" input)
message("vrel.in:\n${input}")
execute_process(COMMAND ${EMULATOR} "${VREL}" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vrel exited with ${status}")
endif()
file(READ "${WORK}/vrel.out" output)
message("vrel.out:\n${output}")

file(READ "${EXAMPLES}/lexo.in" input)
execute_process(COMMAND ${EMULATOR} "${LEXO}" INPUT_FILE "${EXAMPLES}/lexo.in"
                RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lexo exited with ${status}")
endif()
message("lexo, given:\n${input}\nprints: ${output}")
