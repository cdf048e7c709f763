# Renders SUBTITLE at 5 s (its first cue) and the same cue's text given
# directly, both with the file loaded, and requires the two pictures to match.
foreach(v APP SUBTITLE OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()
execute_process(COMMAND ${APP} --render-png ${OUT}/from-file.png --at 5 ${SUBTITLE}
                RESULT_VARIABLE rc1)
execute_process(COMMAND ${APP} --render-png ${OUT}/from-text.png --text "Hello there." ${SUBTITLE}
                RESULT_VARIABLE rc2)
if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
  message(FATAL_ERROR "render failed: ${rc1} ${rc2}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/from-file.png ${OUT}/from-text.png
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the cue at 5 s differs from its text drawn directly")
endif()
