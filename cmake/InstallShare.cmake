# Installs the program folder's data from a source folder (share/, or the files
# the build makes) into the program folder, without losing what the user
# changed there.
#
#   cmake -DSOURCE=<folder> -DTO=<program folder> -DRECORD=<file>
#         [-DUSER_FOLDERS=config;projects] -P InstallShare.cmake
#
# Program files (definitions, texts, pictures) follow the source: a file that
# differs from its source is replaced. The files below USER_FOLDERS are the
# user's (port map, log level, the user store, sample projects the user opens
# and saves): they are defaults, installed where they are missing. A default
# that changed in the source replaces the installed copy only while that copy
# is still the default installed before, byte for byte; a copy the user (or a
# running program, such as the simulated drive entering its port) changed is
# kept, and the run says so.
#
# RECORD keeps the hash of every default as it was installed, one line per
# file ("<sha256> <relative path>"), so that the next run can tell an
# untouched default from the user's own file. An installed file without a
# record (a program folder from before the record existed) counts as the
# user's unless it equals the source.

if(NOT SOURCE OR NOT TO OR NOT RECORD)
  message(FATAL_ERROR "InstallShare.cmake needs SOURCE, TO and RECORD")
endif()
if(NOT DEFINED USER_FOLDERS)
  set(USER_FOLDERS config projects)
endif()

# The record of the defaults installed before.
set(recorded_paths)
if(EXISTS "${RECORD}")
  file(STRINGS "${RECORD}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9a-f]+) (.+)$")
      set(hash "${CMAKE_MATCH_1}")
      set(rel "${CMAKE_MATCH_2}")
      string(MAKE_C_IDENTIFIER "${rel}" key)
      set(recorded_${key} "${hash}")
    endif()
  endforeach()
endif()

function(is_user_file rel out)
  set(result FALSE)
  foreach(folder IN LISTS USER_FOLDERS)
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${rel}" 0 ${n} head)
    if(head STREQUAL "${folder}/")
      set(result TRUE)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE}" "${SOURCE}/*")
list(SORT files)
set(record_lines)
set(kept)
foreach(rel IN LISTS files)
  set(src "${SOURCE}/${rel}")
  set(dst "${TO}/${rel}")
  get_filename_component(dst_dir "${dst}" DIRECTORY)
  is_user_file("${rel}" user)
  if(NOT user)
    # A program file: replaced when its bytes differ from the source's.
    file(MAKE_DIRECTORY "${dst_dir}")
    file(COPY_FILE "${src}" "${dst}" ONLY_IF_DIFFERENT)
    continue()
  endif()
  file(SHA256 "${src}" src_hash)
  string(MAKE_C_IDENTIFIER "${rel}" key)
  set(before "${recorded_${key}}")
  if(NOT EXISTS "${dst}")
    file(MAKE_DIRECTORY "${dst_dir}")
    file(COPY_FILE "${src}" "${dst}")
    list(APPEND record_lines "${src_hash} ${rel}")
    continue()
  endif()
  file(SHA256 "${dst}" dst_hash)
  if(dst_hash STREQUAL src_hash)
    # The installed copy is the current default.
    list(APPEND record_lines "${src_hash} ${rel}")
  elseif(before AND dst_hash STREQUAL before)
    # Untouched since it was installed: the new default replaces it.
    file(COPY_FILE "${src}" "${dst}")
    list(APPEND record_lines "${src_hash} ${rel}")
  else()
    # The user's own file: kept.
    if(before)
      list(APPEND record_lines "${before} ${rel}")
    endif()
    list(APPEND kept "${rel}")
  endif()
endforeach()

list(JOIN record_lines "\n" text)
get_filename_component(record_dir "${RECORD}" DIRECTORY)
file(MAKE_DIRECTORY "${record_dir}")
file(WRITE "${RECORD}.tmp" "${text}\n")
file(RENAME "${RECORD}.tmp" "${RECORD}")
foreach(rel IN LISTS kept)
  message(STATUS "Kept ${TO}/${rel}: changed since it was installed; its default is ${SOURCE}/${rel}")
endforeach()
