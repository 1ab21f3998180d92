# Runs the levels check on the broken copy of the content in WORK, removes the copy, and
# fails unless the check failed with a line matching `problem`; `what` names the fault.
function(expect_check_problem problem what)
  execute_process(COMMAND ${TOOL} check --content ${WORK} --only levels RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  file(REMOVE_RECURSE ${WORK})
  if(rc EQUAL 0)
    message(FATAL_ERROR "the check passed ${what}")
  endif()
  if(NOT err MATCHES "${problem}")
    message(FATAL_ERROR "the check did not name what was wrong with ${what}:\n${err}")
  endif()
endfunction()
