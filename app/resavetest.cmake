# Copies FILE to the build folder, lets the test window save it unchanged and
# checks that every byte (encoding, byte-order mark, line breaks) stayed.
get_filename_component(name "${FILE}" NAME)
set(copy "${WORK}/resave-${name}")
file(COPY_FILE "${FILE}" "${copy}")
execute_process(COMMAND "${EDITTEST}" --resave "${copy}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "edittest --resave failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${FILE}" "${copy}" RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${name} changed when saved")
endif()
