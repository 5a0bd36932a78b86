# Each subsystem lists its files with these functions, relative to its own folder.

# Code that decides. It calls no Windows function and builds both into karveth.exe and natively.
function(karveth_logic)
  target_sources(logic PRIVATE ${ARGN})
endfunction()

# Code that calls Windows. It builds into karveth.exe only.
function(karveth_windows)
  if(WIN32)
    target_sources(karveth PRIVATE ${ARGN})
  endif()
endfunction()

# Resource scripts. NAME.rc is compiled again when NAME.h, which holds its ids, changes.
function(karveth_resources)
  foreach(script ${ARGN})
    string(REGEX REPLACE "\\.rc$" ".h" ids "${CMAKE_CURRENT_SOURCE_DIR}/${script}")
    if(EXISTS "${ids}")
      set_property(SOURCE "${script}" TARGET_DIRECTORY karveth APPEND PROPERTY OBJECT_DEPENDS "${ids}")
    endif()
  endforeach()
  karveth_windows(${ARGN})
endfunction()

# A subsystem is its own files plus one folder a topic, each with a CMakeLists.txt that lists that topic's files, so
# that a new topic touches no list but its own.
function(karveth_topics)
  file(GLOB lists RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(list ${lists})
    get_filename_component(topic "${list}" DIRECTORY)
    add_subdirectory("${topic}")
  endforeach()
endfunction()
