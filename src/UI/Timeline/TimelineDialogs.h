#pragma once

class CelProperties;
class FrameProperties;
class ImportTagDialog;
class LayerProperties;
class QWidget;
class TagProperties;

// The timeline's dialogs are children of the main window under their object names. create()
// makes them there; the finders look them up and, without a main window (a timeline alone),
// make them beside the timeline on first use.
class TimelineDialogs {
 public:
  static void create(QWidget* main_window);
  static TagProperties* tag_properties();
  static CelProperties* cel_properties();
  static FrameProperties* frame_properties();
  static LayerProperties* layer_properties();
  static ImportTagDialog* import_tag_dialog();
  // Shows a dialog centred on its parent window, kept inside it.
  static void popup_centered(QWidget* dialog);
};
