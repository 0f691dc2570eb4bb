# Runs a benchmark program from an empty program folder (-DPROGRAM, -DWORK):
# the rig cannot be set up, so the program must name the failure, print no
# figure and exit 1 (not crash, not pass).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)
set(ENV{ZELK_HOME} ${WORK}/home)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND ${PROGRAM}
  WORKING_DIRECTORY ${WORK}/home
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 120)
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "${PROGRAM} ended with \"${status}\", not 1\n${out}\n${err}")
endif()
if(NOT out MATCHES "FAILED: ")
  message(FATAL_ERROR "${PROGRAM} names no failure\n${out}")
endif()
if(out MATCHES "\\(target ")
  message(FATAL_ERROR "${PROGRAM} printed a figure of failed work\n${out}")
endif()
