# Assets compiled into Qt resources. Fonts that Debian packages are taken from the
# installed package at configure time, never committed.
set(KAVLEN_ROBOTO_DIR /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF)
set(KAVLEN_FONT_OUT ${CMAKE_BINARY_DIR}/assets/fonts)
foreach(f Roboto-Regular.ttf)
  if(NOT EXISTS ${KAVLEN_ROBOTO_DIR}/${f})
    message(FATAL_ERROR "Missing ${KAVLEN_ROBOTO_DIR}/${f}: run scripts/install-deps.sh")
  endif()
  configure_file(${KAVLEN_ROBOTO_DIR}/${f} ${KAVLEN_FONT_OUT}/${f} COPYONLY)
endforeach()

# Adds every file under assets/ and src/Shaders/ to <target> as resources
# (":/assets/..." and ":/shaders/...").
function(kavlen_add_assets target)
  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
  list(FILTER asset_files EXCLUDE REGEX "/\\.")
  # Catalogues go to the model level with the hub that loads them.
  list(FILTER asset_files EXCLUDE REGEX "/assets/Translations/")
  if(asset_files)
    qt_add_resources(${target} kavlen_assets PREFIX /assets BASE ${CMAKE_SOURCE_DIR}/assets FILES ${asset_files})
  endif()
endfunction()

# Shaders and fonts go to the model level, which uses them.
function(kavlen_add_shaders target)
  file(GLOB_RECURSE shader_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/Shaders/*)
  list(FILTER shader_files EXCLUDE REGEX "/\\.")
  if(shader_files)
    qt_add_resources(${target} kavlen_shaders PREFIX /shaders BASE ${CMAKE_SOURCE_DIR}/src/Shaders FILES ${shader_files})
  endif()
  file(GLOB catalogue_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/Translations/*)
  if(catalogue_files)
    qt_add_resources(${target} kavlen_catalogues PREFIX /assets BASE ${CMAKE_SOURCE_DIR}/assets FILES ${catalogue_files})
  endif()
  # The interface font is chosen by the hub, which lives at model level.
  qt_add_resources(${target} kavlen_fonts PREFIX /assets/fonts BASE ${KAVLEN_FONT_OUT}
    FILES ${KAVLEN_FONT_OUT}/Roboto-Regular.ttf)
endfunction()

# The program's own data folder (shipped palettes): beside the binary in the build tree, so a
# build runs with it, and share/kavlen when installed.
set(KAVLEN_SHIPPED_DATA_DIR ${CMAKE_BINARY_DIR}/kavlen_data)
file(GLOB_RECURSE kavlen_data_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/data ${CMAKE_SOURCE_DIR}/data/*)
foreach(f ${kavlen_data_files})
  configure_file(${CMAKE_SOURCE_DIR}/data/${f} ${KAVLEN_SHIPPED_DATA_DIR}/${f} COPYONLY)
endforeach()
