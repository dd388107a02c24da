# zarn5_folder_library(<name> DEPENDS <targets...>)
# One static library per source folder, from every .cpp in the folder and its
# subfolders, so adding a file needs no edit here. main.cpp files belong to
# executables and are left out.
function(zarn5_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    # Folder with no code yet: an interface target keeps the dependency chain.
    add_library(zarn5_${name} INTERFACE)
    target_include_directories(zarn5_${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(zarn5_${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(zarn5_${name} STATIC ${srcs})
  # Ninja reruns moc only when a file it already knew changes, so a header new to the
  # glob would go without its moc file: when the list of sources changes, the moc
  # step's stamp is removed and it runs again.
  set(listfile ${CMAKE_CURRENT_BINARY_DIR}/zarn5_${name}_sources.txt)
  set(oldlist "")
  if(EXISTS ${listfile})
    file(READ ${listfile} oldlist)
  endif()
  if(NOT oldlist STREQUAL srcs)
    file(WRITE ${listfile} "${srcs}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/zarn5_${name}_autogen/timestamp)
  endif()
  target_include_directories(zarn5_${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(zarn5_${name} PUBLIC ${ARG_DEPENDS})
endfunction()
