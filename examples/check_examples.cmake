# Draws the samples afresh into SCRATCH and fails unless each is byte for byte
# the committed one in COMMITTED.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${SCRATCH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_examples failed: ${status}")
endif()
foreach(name EMOTION_1_UP EMOTION_2_DISABLE EMOTION_3_CLICK EMOTION_4_DOWN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    ${SCRATCH}/${name}.bmp ${COMMITTED}/${name}.bmp RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name}.bmp differs from what make_examples draws; "
      "run the update_examples target and commit the result")
  endif()
endforeach()
