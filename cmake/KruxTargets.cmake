# Sources are picked up by folder so that adding a file never needs a CMake edit.
# A folder without sources yields an INTERFACE library.

function(krux_collect_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# krux_library(name DIRS d1 d2 ... EXCLUDE regex... DEPS t1 t2 ...)
function(krux_library name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  krux_collect_sources(srcs ${A_DIRS})
  foreach(rx IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# Every program links the port runtime objects: the global allocation operators and
# the exported console-style entry points must come from our heap.
function(krux_link_runtime target)
  target_link_libraries(${target} PRIVATE port_runtime)
endfunction()
