#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Project;

// The export service as far as the command line and the main window use it: the export settings
// and the display-less export of one project. The writers register in FileFormats by format id;
// a format without one fails the export.
class Export : public QObject {
  Q_OBJECT

 public:
  enum ExportTab { IMAGE, SPRITESHEET };
  Q_ENUM(ExportTab)
  enum ExportFrames { ALL_FRAMES = 0, SELECTED_FRAMES = 1 };
  Q_ENUM(ExportFrames)
  enum AnimationDirection { FORWARD, BACKWARDS, PING_PONG };
  Q_ENUM(AnimationDirection)
  enum FileFormat { PNG, WEBP, JPEG, EXR, GIF, APNG, MP4, AVI, OGV, MKV, WEBM };
  Q_ENUM(FileFormat)

  static Export& instance();

  ExportTab current_tab = IMAGE;
  // Whole percentage.
  int resize = 100;
  int frame_current_tag = ALL_FRAMES;
  AnimationDirection direction = FORWARD;
  bool export_json = false;
  bool split_layers = false;
  bool sheet_layers_as_separate_files = false;

  // ".png", ".webp", ... in FileFormat order.
  static const QStringList& file_format_extensions();
  // With or without the leading "."; ignores case; PNG when nothing matches.
  static FileFormat get_file_format_from_extension(const QString& extension);
  static QString direction_name(AnimationDirection direction);

  // Renders and writes the frames the settings choose, without a dialog, through the exporter of
  // the project's file_format; false on failure.
  bool external_export(Project* project);

  // Back to the defaults (tests, and a new run of the command line).
  void reset_settings();

 private:
  Export() = default;
};
