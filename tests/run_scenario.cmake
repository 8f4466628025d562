# Runs one kachelwerk-sim scenario and checks its output.
#
# The script's lines "#> PATTERN" are regular expressions that must match the
# output lines in order (each pattern against a later line than the previous
# one). "#! STATUS" sets the expected exit status (default 0). "#clock MS"
# passes --clock.
file(STRINGS ${SCRIPT} lines)
set(patterns)
set(expected_status 0)
set(clock_args)
foreach(line IN LISTS lines)
  if(line MATCHES "^#> (.*)$")
    list(APPEND patterns "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^#! ([0-9]+)$")
    set(expected_status ${CMAKE_MATCH_1})
  elseif(line MATCHES "^#clock ([0-9]+)$")
    set(clock_args --clock ${CMAKE_MATCH_1})
  endif()
endforeach()
execute_process(COMMAND ${SIM} --data ${DATA} ${clock_args} ${SCRIPT}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL expected_status)
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\nstdout:\n${out}\nstderr:\n${err}")
endif()
# CMake lists do not split inside square brackets: JSON brackets become <>
# in the output, and "\\[" "\\]" in a pattern match them.
string(REPLACE ";" "," flat "${out}")
string(REPLACE "[" "<" flat "${flat}")
string(REPLACE "]" ">" flat "${flat}")
string(REPLACE "\n" ";" out_lines "${flat}")
set(remaining ${out_lines})
foreach(pattern IN LISTS patterns)
  string(REPLACE "\\[" "<" pattern "${pattern}")
  string(REPLACE "\\]" ">" pattern "${pattern}")
  set(found FALSE)
  while(remaining)
    list(POP_FRONT remaining candidate)
    if(candidate MATCHES "${pattern}")
      set(found TRUE)
      break()
    endif()
  endwhile()
  if(NOT found)
    message(FATAL_ERROR "pattern not found in order: ${pattern}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endforeach()
