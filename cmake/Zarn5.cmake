# zarn5_folder_library(<name> DEPENDS <folders...>)
# One static library per source folder, from every .cpp in the folder and its
# subfolders, so adding a file needs no edit here. main.cpp files belong to
# executables and are left out.
#
# DEPENDS names the source folders this one builds on (platform, core, setup, ...)
# followed by any other link targets. The library compiles against an include
# folder of its own that holds only itself and the folders it builds on, directly or
# through them, so an include of a folder above it does not compile. The structural
# test reads the same DEPENDS lines.
set(ZARN5_FOLDERS platform core setup labels dbadmin imports orders receiving reports inventory despatch)

# The precompiled header of every library: a dozen named Qt and standard headers, never
# a module's umbrella header (those are larger than what most units use).
set(ZARN5_PCH_HEADERS
  <QString> <QStringList> <QList> <QVariant> <QDateTime> <QObject> <QWidget>
  <QHash> <QMap> <QByteArray> <functional> <memory> <vector> <string>)
# Tests add GoogleTest's header.
set(ZARN5_TEST_PCH_HEADERS ${ZARN5_PCH_HEADERS} <gtest/gtest.h>)

# zarn5_precompile(<target> <owner-property> <headers...>): the first target of a kind builds
# the precompiled header and the others reuse it (one copy on disk instead of one a target;
# the headers are outside libraries', so every target of the kind compiles them alike).
function(zarn5_precompile target owner_property)
  get_property(owner GLOBAL PROPERTY ${owner_property})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY ${owner_property} ${target})
  endif()
endfunction()

# zarn5_include_dir(<out-var> <folders...>): the include folder that sees exactly
# these source folders.
function(zarn5_include_dir out)
  list(SORT ARGN)
  list(REMOVE_DUPLICATES ARGN)
  string(REPLACE ";" "-" key "${ARGN}")
  string(MD5 key "${key}")
  set(dir ${CMAKE_BINARY_DIR}/include/${key})
  foreach(f ${ARGN})
    if(NOT EXISTS ${dir}/${f})
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${f} ${dir}/${f} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# The folders <name> sees: itself and everything below it.
function(zarn5_folder_sees out name)
  get_property(sees GLOBAL PROPERTY ZARN5_SEES_${name})
  set(${out} ${sees} PARENT_SCOPE)
endfunction()

function(zarn5_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(sees ${name})
  set(links "")
  foreach(dep ${ARG_DEPENDS})
    if(dep IN_LIST ZARN5_FOLDERS)
      get_property(depsees GLOBAL PROPERTY ZARN5_SEES_${dep})
      if(NOT depsees)
        message(FATAL_ERROR "${name} builds on ${dep}, which is not defined before it")
      endif()
      list(APPEND sees ${depsees})
      list(APPEND links zarn5_${dep})
    else()
      list(APPEND links ${dep})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set_property(GLOBAL PROPERTY ZARN5_SEES_${name} ${sees})
  zarn5_include_dir(incdir ${sees})

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    # Folder with no code yet: an interface target keeps the dependency chain.
    add_library(zarn5_${name} INTERFACE)
    target_include_directories(zarn5_${name} INTERFACE ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(zarn5_${name} INTERFACE ${links})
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
  target_include_directories(zarn5_${name} PRIVATE ${incdir})
  target_include_directories(zarn5_${name} PUBLIC ${CMAKE_BINARY_DIR}/generated)
  zarn5_precompile(zarn5_${name} ZARN5_LIB_PCH ${ZARN5_PCH_HEADERS})
  if(ZARN5_UNITY)
    # One batch per feature folder: one parse of the Qt headers per folder, and an edit
    # rebuilds only its own folder's batch. File-local names must therefore be unique
    # within a folder.
    set_target_properties(zarn5_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    foreach(src ${srcs})
      if(src MATCHES "\\.cpp$")
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
        get_filename_component(folder "${rel}" DIRECTORY)
        if(folder STREQUAL "")
          set(folder top)
        endif()
        string(REPLACE "/" "_" group "${folder}")
        set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${group})
      endif()
    endforeach()
  endif()
  if(ZARN5_WERROR)
    set_target_properties(zarn5_${name} PROPERTIES COMPILE_WARNING_AS_ERROR ON)
  endif()
  target_link_libraries(zarn5_${name} PUBLIC ${links})
endfunction()
