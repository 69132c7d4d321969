/*
 * Gives the hub's kinds, modes and menu entries their names, as unscoped enumerations in one class
 * that others derive from to use them unqualified. The enumerators share the class's scope, so a
 * new one must not repeat a name from another list. Each enumeration is registered with Qt, which
 * makes its names and values readable at run time. The class itself holds no state.
 */
#pragma once

#include <QObject>
#include <QStringList>

#include "Classes/FileFormats.h"

// The hub's enumerations, reached as Global::PIXEL, Global::LayerTypes and so on.
class GlobalEnums {
  // Provides the meta-object Q_ENUM needs without making this a QObject, so the class stays a
  // plain base.
  Q_GADGET
 public:
  enum LayerTypes { PIXEL, GROUP, THREE_D, TILEMAP, AUDIO };
  Q_ENUM(LayerTypes)
  enum GridTypes { CARTESIAN, ISOMETRIC, HEXAGONAL_POINTY_TOP, HEXAGONAL_FLAT_TOP };
  Q_ENUM(GridTypes)
  enum ColorFrom { THEME, CUSTOM };
  // Kept in the preferences as a number, 0 for THEME and 1 for CUSTOM, so reordering would change
  // the meaning of saved settings.
  Q_ENUM(ColorFrom)
  enum ButtonSize { SMALL, BIG };
  Q_ENUM(ButtonSize)
  enum MeasurementMode { NONE, DISPLAY_RECT, MOVE };
  Q_ENUM(MeasurementMode)
  enum FileMenu { NEW, OPEN, OPEN_LAST_PROJECT, RECENT, SAVE, SAVE_AS, EXPORT, EXPORT_AS, QUIT };
  Q_ENUM(FileMenu)
  enum EditMenu {
    UNDO,
    REDO,
    UNDO_HISTORY,
    COPY,
    CUT,
    PASTE,
    PASTE_IN_PLACE,
    PASTE_FROM_CLIPBOARD,
    DELETE,
    NEW_BRUSH,
    PREFERENCES
  };
  Q_ENUM(EditMenu)
  enum ViewMenu {
    CENTER_CANVAS,
    TILE_MODE,
    TILE_MODE_OFFSETS,
    GREYSCALE_VIEW,
    MIRROR_VIEW,
    SHOW_GRID,
    SHOW_PIXEL_GRID,
    SHOW_PIXEL_INDICES,
    SHOW_RULERS,
    SHOW_GUIDES,
    SHOW_MOUSE_GUIDES,
    SHOW_REFERENCE_IMAGES,
    DISPLAY_LAYER_EFFECTS,
    SNAP_TO
  };
  Q_ENUM(ViewMenu)
  enum WindowMenu { WINDOW_OPACITY, PANELS, LAYOUTS, MOVABLE_PANELS, ZEN_MODE, FULLSCREEN_MODE };
  Q_ENUM(WindowMenu)
  enum ProjectMenu {
    PROJECT_PROPERTIES,
    COLOR_MODE,
    RESIZE_CANVAS,
    SCALE_IMAGE,
    CROP_TO_SELECTION,
    CROP_TO_CONTENT
  };
  Q_ENUM(ProjectMenu)
  enum SelectMenu { SELECT_ALL, CLEAR_SELECTION, INVERT, SELECT_CEL_AREA, WRAP_STROKES, MODIFY };
  Q_ENUM(SelectMenu)
  enum HelpMenu {
    VIEW_SPLASH_SCREEN,
    ONLINE_DOCS,
    ISSUE_TRACKER,
    RESTORE_BACKUP,
    OPEN_EDITOR_DATA_FOLDER,
    CHANGELOG,
    ABOUT_KAVLEN,
    SUPPORT_KAVLEN
  };
  Q_ENUM(HelpMenu)

  static inline const QStringList& SUPPORTED_IMAGE_TYPES = FileFormats::SUPPORTED_IMAGE_TYPES;
};
