# Which level each source belongs to. One table decides it for the CMake targets and for
# scripts/check-layering.sh, which reads the block between the two bracket markers below.
#
# A line is "<folder> <level>" (the .cpp/.h files directly in that folder) or
# "<folder>/<Name*> <level>" (files of that folder whose name starts so; these win over the
# folder's line). Every folder under src/ holding a .cpp or .h must be listed, and every folder
# listed must exist: configuring fails otherwise, so that a new folder cannot slip in without a
# level and the table does not keep folders that are gone.
#
# Levels, lowest first, and what each may include besides itself:
#   platform          Qt Core/Gui and libraries only, nothing of Kavlen
#   platform_widgets  platform (the engine's widgets and the shared controls)
#   model             platform; no widget header (the compiler refuses one)
#   tools             platform, model; no widget header
#   services          everything below (open/save, import, export, commands, the hub)
#   editing           everything below (canvas, selection, tools and their manager)
#   ui                everything below (panels, timeline, palettes, dialogs)
#   main              everything below (the main window, menus, start-up)
#   extensions        everything below
#   app               everything (src/main.cpp)
#   resources         no code: shader programs compiled into Qt resources
set(KAVLEN_LEVEL_TABLE [=[
src                               app
src/Platform                      platform
src/Platform/Widgets              platform_widgets
src/UI/Nodes                      platform_widgets
src/Classes                       model
src/Classes/Cels                  model
src/Classes/Layers                model
src/Classes/Edits                 model
src/Classes/SoftwareParsers       model
src/Classes/AnimationExporters    model
src/Services/Model                model
src/Tools/Engine                  tools
src/Services                      services
src/UI/Canvas                     editing
src/Tools                         editing
src/Tools/SelectionTools          editing
src/Tools/3DTools                 editing
src/UI/ToolsPanel                 editing
src/UI/GlobalToolOptions          editing
src/UI                            ui
src/UI/CanvasPreviewContainer     ui
src/UI/ColorPickers               ui
src/UI/Dialogs                    ui
src/UI/Dialogs/ImageEffects       ui
src/UI/Timeline                   ui
src/UI/Timeline/LayerEffects      ui
src/UI/ReferenceImages            ui
src/UI/PerspectiveEditor          ui
src/UI/Recorder                   ui
src/UI/TilesPanel                 ui
src/UI/ExtensionExplorer          ui
src/UI/ExtensionExplorer/Entry    ui
src/UI/ExtensionExplorer/Subscripts ui
src/UI/TopMenuContainer           ui
src/Palette                       ui
src/Preferences                   ui
src/Themes                        ui
src/Main                          main
src/HandleExtensions              extensions
src/Services/ExtensionsApi        extensions
src/Shaders                       resources
src/Shaders/Effects               resources
]=])

set(KAVLEN_LEVELS platform platform_widgets model tools services editing ui main extensions app resources)

# Parses the table into KAVLEN_LEVEL_FOLDERS (folders), KAVLEN_LEVEL_OF_<folder> and
# KAVLEN_LEVEL_PREFIXES_<folder> (name prefixes with KAVLEN_LEVEL_OF_<folder>/<prefix>).
function(kavlen_parse_level_table)
  string(REPLACE "\n" ";" lines "${KAVLEN_LEVEL_TABLE}")
  set(folders "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([^ ]+) +([a-z_]+)$")
      message(FATAL_ERROR "Level table: cannot read the line '${line}'")
    endif()
    set(entry ${CMAKE_MATCH_1})
    set(level ${CMAKE_MATCH_2})
    if(NOT level IN_LIST KAVLEN_LEVELS)
      message(FATAL_ERROR "Level table: unknown level '${level}' for ${entry}")
    endif()
    if(entry MATCHES "^(.*)/([A-Za-z0-9_]+)\\*$")
      set(folder ${CMAKE_MATCH_1})
      set(prefix ${CMAKE_MATCH_2})
      set(prefixes ${KAVLEN_LEVEL_PREFIXES_${folder}})
      list(APPEND prefixes ${prefix})
      set(KAVLEN_LEVEL_PREFIXES_${folder} ${prefixes} PARENT_SCOPE)
      set(KAVLEN_LEVEL_PREFIXES_${folder} ${prefixes})
      set(KAVLEN_LEVEL_OF_${folder}/${prefix} ${level} PARENT_SCOPE)
    else()
      if(entry IN_LIST folders)
        message(FATAL_ERROR "Level table: ${entry} is listed twice")
      endif()
      list(APPEND folders ${entry})
      set(KAVLEN_LEVEL_OF_${entry} ${level} PARENT_SCOPE)
    endif()
  endforeach()
  set(KAVLEN_LEVEL_FOLDERS ${folders} PARENT_SCOPE)
endfunction()

# Sorts every .cpp/.h under src/ into KAVLEN_SOURCES_<level>.
function(kavlen_collect_levels)
  kavlen_parse_level_table()
  foreach(level ${KAVLEN_LEVELS})
    set(sources_${level} "")
  endforeach()
  # Headers are listed with the sources so that AUTOMOC sees a new Q_OBJECT header at once.
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
  list(SORT all)
  foreach(folder ${KAVLEN_LEVEL_FOLDERS})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "The level table of cmake/KavlenSources.cmake lists ${folder}, which does not exist")
    endif()
  endforeach()
  set(unlisted "")
  foreach(f ${all})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    get_filename_component(d ${rel} DIRECTORY)
    get_filename_component(n ${rel} NAME)
    if(NOT DEFINED KAVLEN_LEVEL_OF_${d})
      list(APPEND unlisted ${d})
      continue()
    endif()
    set(level ${KAVLEN_LEVEL_OF_${d}})
    foreach(prefix ${KAVLEN_LEVEL_PREFIXES_${d}})
      string(LENGTH "${prefix}" len)
      string(SUBSTRING "${n}" 0 ${len} head)
      if(head STREQUAL prefix)
        set(level ${KAVLEN_LEVEL_OF_${d}/${prefix}})
      endif()
    endforeach()
    if(level STREQUAL "resources")
      message(FATAL_ERROR "${rel}: ${d} holds resources only, no code")
    endif()
    list(APPEND sources_${level} ${f})
  endforeach()
  if(unlisted)
    list(REMOVE_DUPLICATES unlisted)
    string(REPLACE ";" ", " unlisted "${unlisted}")
    message(FATAL_ERROR "These folders have no level in the table of cmake/KavlenSources.cmake: ${unlisted}")
  endif()
  foreach(level ${KAVLEN_LEVELS})
    set(KAVLEN_SOURCES_${level} ${sources_${level}} PARENT_SCOPE)
  endforeach()
endfunction()

# A level with no sources yet still gets a library, so the chain of targets is in place.
function(kavlen_level_sources out level)
  set(files ${KAVLEN_SOURCES_${level}})
  if(NOT files)
    set(empty ${CMAKE_BINARY_DIR}/generated/${level}_empty.cpp)
    file(WRITE ${empty} "// The ${level} level has no sources yet.\nnamespace {}\n")
    set(files ${empty})
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Levels without widgets: a widget header included from them must not compile. Qt's umbrella
# include folder is on every Qt target's path, so <QtWidgets/QWidget> would still resolve there;
# this folder, searched first, makes the widgets' configuration header an error.
function(kavlen_refuse_widgets target)
  set(dir ${CMAKE_BINARY_DIR}/generated/no_widgets)
  file(WRITE ${dir}/QtWidgets/qtwidgets-config.h
    "#error \"widget header in a level without widgets (see cmake/KavlenSources.cmake)\"\n")
  target_include_directories(${target} BEFORE PRIVATE ${dir})
endfunction()

# Levels below the editor never reach the hub: each of its headers, shadowed in a folder searched
# first, is an error there. What the model needs of the session it declares itself
# (Classes/SessionContext.h).
function(kavlen_refuse_hub target)
  set(dir ${CMAKE_BINARY_DIR}/generated/no_global)
  file(GLOB hub_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/Services/Global*.h)
  foreach(h ${hub_headers})
    file(CONFIGURE OUTPUT ${dir}/${h}
      CONTENT "#error \"the hub (Global) in a level below the editor (see cmake/KavlenSources.cmake)\"\n")
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${dir})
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
