# Helpers shared by every deliverable's CMakeLists.txt.

# zelk_library(<name> [GUI] SOURCES ... [LINK ...])
#   A shared library whose exported headers live in include/<name>/ (and
#   include/ is on every consumer's include path).
function(zelk_library name)
  cmake_parse_arguments(ARG "STATIC" "" "SOURCES;LINK" ${ARGN})
  if(ARG_STATIC)
    add_library(${name} STATIC ${ARG_SOURCES})
  else()
    add_library(${name} SHARED ${ARG_SOURCES})
  endif()
  target_include_directories(${name}
    PUBLIC ${CMAKE_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  add_dependencies(${name} zelk_share)
endfunction()

# zelk_hot_path(<library>)
#   For a library whose code a benchmark holds to a target: optimised harder
#   than the build type says (-O3), and its calls to its own exported functions
#   bound inside it, so that the compiler may inline them. Not in sanitizer
#   builds, which keep their own optimisation level.
function(zelk_hot_path name)
  if(NOT ZELK_SANITIZE)
    target_compile_options(${name} PRIVATE -O3 -fno-semantic-interposition -fno-plt)
  endif()
endfunction()

# zelk_test(<name> LABEL unit|gui|e2e SOURCES ... LINK ... [TIMEOUT s])
#   A GoogleTest program registered with CTest under the given label. Each test
#   program runs with the build's program folder as ZELK_HOME and its own
#   scratch user folder, so tests never touch the developer's settings.
function(zelk_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LINK" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  add_dependencies(${name} zelk_share)
  add_test(NAME ${name} COMMAND ${name})
  set(env
    "ZELK_HOME=${ZELK_BIN_DIR}"
    "ZELK_USER_DIR=${CMAKE_BINARY_DIR}/testhome/${name}"
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# zelk_benchmark(<name> SOURCES ... LINK ...)
function(zelk_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark Threads::Threads)
  add_dependencies(${name} zelk_share)
endfunction()
