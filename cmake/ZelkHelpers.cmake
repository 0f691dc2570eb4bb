# Helpers shared by every deliverable's CMakeLists.txt.

# zelk_library(<name> [STATIC] [INCLUDE <folder>] SOURCES ... [LINK ...])
#   A shared library whose exported headers live in include/<name>/ (or
#   include/<folder>/ when the folder is named otherwise). Each library gets an
#   include root of its own, holding only its folder, and hands it on to what
#   links it; a library reaches the headers of exactly the libraries it links
#   (directly or through their public links), so including a header of a
#   library it does not link fails to compile.
function(zelk_library name)
  cmake_parse_arguments(ARG "STATIC" "INCLUDE" "SOURCES;LINK" ${ARGN})
  if(ARG_STATIC)
    add_library(${name} STATIC ${ARG_SOURCES})
  else()
    add_library(${name} SHARED ${ARG_SOURCES})
  endif()
  if(NOT ARG_INCLUDE)
    set(ARG_INCLUDE ${name})
  endif()
  zelk_include_root(root ${ARG_INCLUDE})
  target_include_directories(${name}
    PUBLIC ${root}
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  add_dependencies(${name} zelk_share)
  zelk_product_flags(${name})
  zelk_reuse_pch(${name} zelk_library_pch)
endfunction()

# zelk_product_flags(<target>)
#   Product code is built with warnings as errors when ZELK_WERROR is on (CI).
function(zelk_product_flags name)
  if(ZELK_WERROR)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
endfunction()

# zelk_test_flags(<target>)
#   Test code is built with the optimisation it needs (ZELK_TEST_OPT), not the
#   build type's: the code under test keeps the build type's in its libraries.
function(zelk_test_flags name)
  if(ZELK_TEST_OPT)
    target_compile_options(${name} PRIVATE ${ZELK_TEST_OPT})
  endif()
endfunction()

# zelk_shared_pch()
#   The precompiled headers, built once and reused by every target: those of
#   the libraries (ZELK_PCH_LIBRARY) by the target zelk_library_pch, an empty
#   library built as product code is, and those of the tests (ZELK_PCH_TEST)
#   by zelk_test_pch, an empty program built as test code is (ZELK_PCH).
function(zelk_shared_pch)
  if(NOT ZELK_PCH OR TARGET zelk_test_pch)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/zelk_pch_main.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "int main() { return 0; }\n")
  endif()
  add_library(zelk_library_pch OBJECT ${src})
  target_link_libraries(zelk_library_pch PRIVATE Qt6::Core Threads::Threads)
  zelk_product_flags(zelk_library_pch)
  target_precompile_headers(zelk_library_pch PRIVATE ${ZELK_PCH_LIBRARY})

  add_executable(zelk_test_pch ${src})
  target_link_libraries(zelk_test_pch PRIVATE Qt6::Core GTest::gtest GTest::gmock Threads::Threads)
  zelk_test_flags(zelk_test_pch)
  target_precompile_headers(zelk_test_pch PRIVATE ${ZELK_PCH_TEST})
  set_target_properties(zelk_library_pch zelk_test_pch PROPERTIES AUTOMOC OFF)
endfunction()

# zelk_reuse_pch(<target> <pch-target>)
#   The target's files include the shared precompiled headers of <pch-target>,
#   except the file that gathers the target's moc output: most hold no
#   class of their own and compile faster without loading the header.
function(zelk_reuse_pch name pch)
  if(NOT TARGET ${pch})
    return()
  endif()
  target_precompile_headers(${name} REUSE_FROM ${pch})
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# zelk_include_root(<out-var> <folder>)
#   The include root of include/<folder>/: build/include-roots/<folder>/ with
#   one entry, <folder>, a link to the source folder (so "folder/x.h" resolves
#   and nothing else does).
function(zelk_include_root out folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  set(target ${CMAKE_SOURCE_DIR}/include/${folder})
  set(current "")
  if(IS_SYMLINK ${root}/${folder})
    file(READ_SYMLINK ${root}/${folder} current)
  endif()
  if(NOT current STREQUAL target)
    file(MAKE_DIRECTORY ${root})
    file(REMOVE ${root}/${folder})
    file(CREATE_LINK ${target} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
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

# zelk_test(<name> LABEL unit|gui|e2e SOURCES ... LINK ... [TIMEOUT s] [SANITIZE] [CASES_APART])
#   SANITIZE: a windowed gui or e2e test that the sanitizer build
#   (scripts/test --sanitize) builds and runs as well; the unit tests of the
#   windowed libraries run there anyway, the other windowed tests do not.
#   CASES_APART: every case runs in a process of its own with a user folder
#   of its own, several at once (scripts/run-cases), for suites whose cases
#   each wait on a simulated line of their own and share nothing else.
#   A GoogleTest program registered with CTest under the given label. Each test
#   program runs with the build's program folder as ZELK_HOME and its own
#   scratch user folder, so tests never touch the developer's settings.
function(zelk_test name)
  cmake_parse_arguments(ARG "SANITIZE;CASES_APART" "LABEL;TIMEOUT" "SOURCES;LINK" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock zelk_test_main Threads::Threads)
  add_dependencies(${name} zelk_share)
  zelk_test_flags(${name})
  zelk_reuse_pch(${name} zelk_test_pch)
  # A build of the windowed tests under the sanitizers (ZELK_GUI_SANITIZED_ONLY)
  # builds and runs the unit tests of the windowed libraries and the other
  # windowed tests declared SANITIZE; the rest are configured (other targets
  # may refer to them) but neither built nor run.
  if(ZELK_GUI_SANITIZED_ONLY AND ZELK_IN_GUI_DIR)
    if(NOT ARG_SANITIZE AND NOT ARG_LABEL STREQUAL "unit")
      return()
    endif()
    set_property(GLOBAL APPEND PROPERTY ZELK_SANITIZED_GUI_TESTS ${name})
  endif()
  if(ARG_CASES_APART)
    # Every case in a process of its own, several at once (scripts/run-cases).
    add_test(NAME ${name} COMMAND ${ZELK_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/run-cases $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env
    "ZELK_HOME=${ZELK_BIN_DIR}"
    "ZELK_USER_DIR=${CMAKE_BINARY_DIR}/testhome/${name}"
    "ZELK_LOG_LEVEL=debug"
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp"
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
