# The picture compare that the macOS workflow applies to the bundled
# program's render: the Linux render of the first cue of plain.srt matches
# the reference picture kept here, and a render without the cue's text or of
# another size does not.
foreach(v APP SUBTITLE OUT PYTHON COMPARE REFERENCE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()

function(render name)
  execute_process(COMMAND ${APP} --render-png ${OUT}/${name}.png --size 612x125 --at 5 ${ARGN}
                          ${SUBTITLE}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rendering ${name} failed: ${rc}")
  endif()
endfunction()

function(compare name expected)
  execute_process(COMMAND ${PYTHON} ${COMPARE} ${REFERENCE} ${OUT}/${name}.png
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "${name}: the compare exited ${rc}, not ${expected}\n${out}${err}")
  endif()
endfunction()

render(cue)
compare(cue 0)
render(no-text --text "")
compare(no-text 1)
execute_process(COMMAND ${APP} --render-png ${OUT}/narrow.png --size 600x125 --at 5 ${SUBTITLE}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
compare(narrow 1)
