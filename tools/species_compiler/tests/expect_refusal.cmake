# Runs the compiler on a description it must refuse: a non-zero exit and no
# output file, not even the one an earlier build left there. The message goes
# to the log for the test's pattern.
file(WRITE ${OUTPUT} "an earlier plant file")
execute_process(COMMAND ${COMPILER} ${INPUT} ${OUTPUT} RESULT_VARIABLE result ERROR_VARIABLE message)
message("${message}")
if(result EQUAL 0)
  message(FATAL_ERROR "the description was accepted")
endif()
if(EXISTS ${OUTPUT})
  message(FATAL_ERROR "a refused description left ${OUTPUT} behind")
endif()
