# The build's installation of the program folder's data (cmake/InstallShare.cmake),
# run as the build runs it: program files follow their source; the user's files
# (config/, projects/) are installed where missing, follow a changed default
# only while nobody changed them, and are never overwritten once changed.
#
#   cmake -DSCRIPT=<InstallShare.cmake> -DWORK=<scratch folder> [-DSHARE=<share/>] -P installshare_test.cmake

if(NOT SCRIPT OR NOT WORK)
  message(FATAL_ERROR "installshare_test.cmake needs SCRIPT and WORK")
endif()

set(failures 0)
macro(expect_text file want what)
  if(NOT EXISTS "${file}")
    message(SEND_ERROR "${what}: ${file} is missing")
    math(EXPR failures "${failures} + 1")
  else()
    file(READ "${file}" got)
    if(NOT got STREQUAL "${want}")
      message(SEND_ERROR "${what}: ${file} holds \"${got}\", not \"${want}\"")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endmacro()

function(install_share source target record)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DTO=${target} -DRECORD=${record} -P ${SCRIPT}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installation failed (${rc}): ${out}${err}")
  endif()
  set(install_output "${out}${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(src "${WORK}/share")
set(bin "${WORK}/bin")
set(record "${WORK}/installed.txt")
file(WRITE "${src}/language/eng/shell.txt" "1=one\n")
file(WRITE "${src}/config/ports.ini" "[Ports]\n")
file(WRITE "${src}/config/LogConfig.ini" "[Log]\nLevel=info\n")
file(WRITE "${src}/projects/Bench/Bench.inx" "<Project version=\"1\"/>\n")
file(WRITE "${src}/projects/Bench/Axis 1/notes.txt" "sample\n")

# A fresh program folder gets everything.
install_share("${src}" "${bin}" "${record}")
expect_text("${bin}/language/eng/shell.txt" "1=one\n" "a program file is installed")
expect_text("${bin}/config/ports.ini" "[Ports]\n" "a missing config file is installed")
expect_text("${bin}/projects/Bench/Axis 1/notes.txt" "sample\n" "a sample project is installed")

# The user (or a running simulated drive) changes the port map and saves the
# project; the sources change too.
file(WRITE "${bin}/config/ports.ini" "[Ports]\nCOM1=/dev/pts/7\n")
file(WRITE "${bin}/projects/Bench/Bench.inx" "<Project version=\"1\"><Device name=\"mine\"/></Project>\n")
file(WRITE "${src}/config/ports.ini" "[Ports]\n; map COMn to devices\n")
file(WRITE "${src}/projects/Bench/Bench.inx" "<Project version=\"2\"/>\n")
file(WRITE "${src}/config/LogConfig.ini" "[Log]\nLevel=error\n")
file(WRITE "${src}/language/eng/shell.txt" "1=one, reworded\n")
file(REMOVE "${bin}/projects/Bench/Axis 1/notes.txt")
install_share("${src}" "${bin}" "${record}")
expect_text("${bin}/config/ports.ini" "[Ports]\nCOM1=/dev/pts/7\n" "the user's port map is kept")
expect_text("${bin}/projects/Bench/Bench.inx" "<Project version=\"1\"><Device name=\"mine\"/></Project>\n"
            "the user's saved project is kept")
expect_text("${bin}/config/LogConfig.ini" "[Log]\nLevel=error\n" "an untouched default follows its source")
expect_text("${bin}/language/eng/shell.txt" "1=one, reworded\n" "a program file follows its source")
expect_text("${bin}/projects/Bench/Axis 1/notes.txt" "sample\n" "a file the user removed comes back as default")
if(NOT install_output MATCHES "Kept .*config/ports.ini")
  message(SEND_ERROR "the run does not say that it kept the port map: ${install_output}")
  math(EXPR failures "${failures} + 1")
endif()

# Again, with nothing changed: still the user's files.
install_share("${src}" "${bin}" "${record}")
expect_text("${bin}/config/ports.ini" "[Ports]\nCOM1=/dev/pts/7\n" "the port map is kept at every build")

# A program folder from before the record existed: a file that differs from its
# default is taken as the user's.
file(REMOVE "${record}")
file(WRITE "${bin}/config/LogConfig.ini" "[Log]\nLevel=dump\n")
install_share("${src}" "${bin}" "${record}")
expect_text("${bin}/config/LogConfig.ini" "[Log]\nLevel=dump\n" "without a record a changed file is kept")

# The real program folder's data installs twice without complaint and keeps a
# changed port map.
if(SHARE)
  set(real "${WORK}/real")
  install_share("${SHARE}" "${real}" "${WORK}/real.txt")
  if(NOT EXISTS "${real}/language/languages.ini" OR NOT EXISTS "${real}/config/ports.ini")
    message(SEND_ERROR "share/ was not installed")
    math(EXPR failures "${failures} + 1")
  endif()
  file(APPEND "${real}/config/ports.ini" "COM9=/dev/ttyUSB0\n")
  file(READ "${real}/config/ports.ini" changed)
  install_share("${SHARE}" "${real}" "${WORK}/real.txt")
  expect_text("${real}/config/ports.ini" "${changed}" "share/'s port map stays the user's")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} expectation(s) failed")
endif()
message(STATUS "the program folder keeps the user's files")
