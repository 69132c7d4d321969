# Sources are collected per directory so that adding a class needs no edit here.
# Which level a directory belongs to is decided by the lists below.

# Directories of the document model (kavlen_model): QtCore and QtGui only.
set(KAVLEN_MODEL_DIRS
  src/Classes src/Classes/Cels src/Classes/Layers src/Classes/Edits src/Classes/SoftwareParsers
  src/Classes/AnimationExporters)
# Model files that live in src/Services (the hub's state and the pixel algorithms).
set(KAVLEN_MODEL_SERVICE_GLOBS src/Services/Global*.cpp src/Services/DrawingAlgos*.cpp
  src/Services/BlendModes*.cpp)
# Files in model directories that are user interface (dialog bases, parameter controls).
set(KAVLEN_UI_IN_MODEL_REGEX "(Dialog|Widget|Controls|Panel|Button)[A-Za-z]*\\.(cpp|h)$")

# Headers are listed with the sources so that AUTOMOC sees a new Q_OBJECT header at once.
function(kavlen_collect out dir)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(kavlen_collect_model out)
  set(all "")
  foreach(d ${KAVLEN_MODEL_DIRS})
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.h)
    list(APPEND all ${files})
  endforeach()
  foreach(g ${KAVLEN_MODEL_SERVICE_GLOBS})
    string(REGEX REPLACE "\\.cpp$" ".h" hg ${g})
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${g} ${CMAKE_SOURCE_DIR}/${hg})
    list(APPEND all ${files})
  endforeach()
  list(FILTER all EXCLUDE REGEX "${KAVLEN_UI_IN_MODEL_REGEX}")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(kavlen_collect_lib out)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
  set(keep "")
  foreach(f ${all})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    get_filename_component(d ${rel} DIRECTORY)
    get_filename_component(n ${rel} NAME)
    set(is_model OFF)
    if(d IN_LIST KAVLEN_MODEL_DIRS AND NOT n MATCHES "${KAVLEN_UI_IN_MODEL_REGEX}")
      set(is_model ON)
    endif()
    if(d STREQUAL "src/Services" AND n MATCHES "^(Global|DrawingAlgos|BlendModes)")
      set(is_model ON)
    endif()
    if(NOT is_model AND NOT d MATCHES "^src/Platform" AND NOT rel STREQUAL "src/main.cpp"
       AND NOT rel MATCHES "\\.in$")
      list(APPEND keep ${f})
    endif()
  endforeach()
  set(${out} ${keep} PARENT_SCOPE)
endfunction()

# With Ninja, AUTOMOC does not run again when a glob brings a new file into an existing build
# folder. When a target's file list changes, drop its autogen stamp so moc runs once more.
function(kavlen_refresh_autogen target)
  set(files ${ARGN})
  string(SHA1 digest "${files}")
  set(stamp_dir ${CMAKE_BINARY_DIR}/kavlen_stamps)
  set(stamp ${stamp_dir}/${target}.files)
  set(old "")
  if(EXISTS ${stamp})
    file(READ ${stamp} old)
  endif()
  if(NOT old STREQUAL digest)
    file(MAKE_DIRECTORY ${stamp_dir})
    file(WRITE ${stamp} ${digest})
    file(GLOB_RECURSE autogen_stamps ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp
         ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/deps)
    if(autogen_stamps)
      file(REMOVE ${autogen_stamps})
    endif()
  endif()
endfunction()
