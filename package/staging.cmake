# Assembles the package's staging folder at configure time and writes the C++ table of the files
# it installs. The staging folder is the package's root as dpkg-deb reads it:
#   DEBIAN/control     the control file, as it is
#   <layout files>     package/layout/ copied, the STAMPED ones with @TACTORA_VERSION@ replaced
#   <images>           a stand-in image file ("tactora-image NAME") for each image the build makes
# Modes are set here, not taken from the checkout: folders 0755, images 0755, other files 0644.

set(TACTORA_FILE_MODE OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(TACTORA_EXEC_MODE ${TACTORA_FILE_MODE} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)

# A C++ string literal holding FILE's bytes exactly, one \xNN escape a byte, 64 bytes a line.
function(tactora_cxx_bytes file out)
  file(READ ${file} hex HEX)
  string(REPEAT "[0-9a-f]" 128 line)
  string(REGEX REPLACE "(${line})" "\\1\"\n      \"" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  set(${out} "\"${escaped}\"sv" PARENT_SCOPE)
endfunction()

function(tactora_stage_package)
  cmake_parse_arguments(ARG "" "LAYOUT;CONTROL;STAGING;SOURCE_OUT" "IMAGES;STAMPED" ${ARGN})
  file(GLOB_RECURSE layout_files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${ARG_LAYOUT}
    ${ARG_LAYOUT}/*)
  # Hidden files (an editor's swap file, a desktop's folder settings) are never part of it.
  list(FILTER layout_files EXCLUDE REGEX "(^|/)\\.")
  list(TRANSFORM layout_files PREPEND ${ARG_LAYOUT}/ OUTPUT_VARIABLE layout_paths)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layout_paths} ${ARG_CONTROL})

  if(NOT TACTORA_VERSION)
    message(FATAL_ERROR "package: TACTORA_VERSION is not set (version/CMakeLists.txt reads it)")
  endif()

  # Anew each time, so that a file taken out of the layout leaves the package too.
  file(REMOVE_RECURSE ${ARG_STAGING})
  file(MAKE_DIRECTORY ${ARG_STAGING}/DEBIAN)
  configure_file(${ARG_CONTROL} ${ARG_STAGING}/DEBIAN/control COPYONLY)

  foreach(rel IN LISTS layout_files)
    if(rel IN_LIST ARG_STAMPED)
      configure_file(${ARG_LAYOUT}/${rel} ${ARG_STAGING}/${rel} @ONLY)
    else()
      configure_file(${ARG_LAYOUT}/${rel} ${ARG_STAGING}/${rel} COPYONLY)
    endif()
  endforeach()
  foreach(stamped IN LISTS ARG_STAMPED)
    if(NOT stamped IN_LIST layout_files)
      message(FATAL_ERROR "package: ${stamped} is not in ${ARG_LAYOUT}")
    endif()
  endforeach()

  set(image_files)
  foreach(image IN LISTS ARG_IMAGES)
    string(REGEX MATCH "^([^=]+)=(.+)$" _ ${image})
    if(CMAKE_MATCH_1 IN_LIST layout_files)
      message(FATAL_ERROR "package: ${CMAKE_MATCH_1} is an image the build makes; take it out of ${ARG_LAYOUT}")
    endif()
    file(WRITE ${ARG_STAGING}/${CMAKE_MATCH_1} "tactora-image ${CMAKE_MATCH_2}\n")
    list(APPEND image_files ${CMAKE_MATCH_1})
  endforeach()

  file(CHMOD_RECURSE ${ARG_STAGING} FILE_PERMISSIONS ${TACTORA_FILE_MODE}
    DIRECTORY_PERMISSIONS ${TACTORA_EXEC_MODE})
  foreach(rel IN LISTS image_files)
    file(CHMOD ${ARG_STAGING}/${rel} PERMISSIONS ${TACTORA_EXEC_MODE})
  endforeach()

  # The table of installed files, read back from the staging folder (DEBIAN is not installed).
  set(installed ${layout_files} ${image_files})
  list(SORT installed)
  set(TACTORA_STAGED_FILES "")
  foreach(rel IN LISTS installed)
    tactora_cxx_bytes(${ARG_STAGING}/${rel} bytes)
    string(APPEND TACTORA_STAGED_FILES "    {\"/${rel}\",\n     ${bytes}},\n")
  endforeach()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/staged_files.cpp.in ${ARG_SOURCE_OUT} @ONLY)
endfunction()
