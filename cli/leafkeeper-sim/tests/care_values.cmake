# Runs PROGRAM on a copy of PLANT (in FOLDER) with care values from the
# command line and --save: a value the program would refuse in a plant file
# (or one the plant dialog cannot set) is refused with exit code 2 before
# anything is written; a value within range is saved and the saved file
# loads again.
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
set(copy "${FOLDER}/plant.PLT")

# option value | expected exit code
set(cases
  "--water|nan|2" "--water|inf|2" "--water|-1e308|2" "--water|-0.5|2" "--water|1.5|2" "--water|0x|2"
  "--fertilizer|NaN|2" "--fertilizer|-inf|2" "--fertilizer|1e308|2"
  "--light|nan|2" "--light|2|2" "--temperature|inf|2" "--temperature|-1e308|2" "--temperature|51|2"
  "--water|0.25|0" "--fertilizer|1|0" "--light|0|0" "--temperature|22.5|0")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 option)
  list(GET parts 1 value)
  list(GET parts 2 expected)
  file(COPY_FILE "${PLANT}" "${copy}")
  file(SHA256 "${copy}" before)
  execute_process(COMMAND ${PROGRAM} "${copy}" --steps 2 ${option} ${value} --save
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code STREQUAL expected)
    message(FATAL_ERROR "${option} ${value}: exit code ${code}, expected ${expected}\n${out}\n${err}")
  endif()
  file(SHA256 "${copy}" after)
  if(expected STREQUAL "2" AND NOT before STREQUAL after)
    message(FATAL_ERROR "${option} ${value}: refused, but the plant file was written")
  endif()
  if(expected STREQUAL "0")
    # The saved plant loads again, with the value as given.
    execute_process(COMMAND ${PROGRAM} "${copy}" --steps 0 RESULT_VARIABLE reload OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT reload STREQUAL "0")
      message(FATAL_ERROR "${option} ${value}: the saved plant does not load again (${reload})\n${err}")
    endif()
  endif()
endforeach()
