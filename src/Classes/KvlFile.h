#pragma once

#include <QCoreApplication>
#include <QString>

#include "Classes/FileFormats.h"

// The native project file: the one place that knows its layout. The archive holds "data.json"
// (the document), "mimetype", "preview.png", then raw pixels: per frame its composite and per cel
// its pixels and palette indices, the brushes, the tile mask, the tiles and the sounds. Frames
// and cels are numbered from 1 in entry names; the functions below take indices from 0.
// ProjectFileReader and ProjectFileWriter do the reading and writing on these names.
class KvlFile {
  Q_DECLARE_TR_FUNCTIONS(KvlFile)
 public:
  static inline const QString EXTENSION = QStringLiteral("kvl");
  static inline const QString MIMETYPE = QStringLiteral("application/x-kavlen");

  static inline const QString DOCUMENT_ENTRY = QStringLiteral("data.json");
  static inline const QString MIMETYPE_ENTRY = QStringLiteral("mimetype");
  static inline const QString PREVIEW_ENTRY = QStringLiteral("preview.png");
  static inline const QString TILE_MASK_ENTRY = QStringLiteral("image_data/tile_map");
  static inline const QString AUDIO_PREFIX = QStringLiteral("audio/");

  static QString final_image_entry(int frame_index);
  static QString cel_entry(int frame_index, int layer_index);
  static QString indices_entry(int frame_index, int layer_index);
  static QString brush_entry(int brush_index);
  static QString tile_entry(int tileset_index, int tile_index);
  static QString audio_entry(int sound_index);
  // Entries whose bytes are compressed already or must stay readable as they are.
  static bool is_stored_entry(const QString& name);

  // The file at request.path, archive or legacy layout, into request.into when given (an empty
  // project), else into a new project named after the file. FAILED carries the open message.
  static ReadResult read(const ReadRequest& request);
  // Only the legacy single-stream layout.
  static ReadResult read_legacy(const ReadRequest& request);
  // The file name with percent escapes decoded, without its folder and its extension.
  static QString project_name(const QString& path);

  class Reader : public FileReader {
   public:
    ReadResult read(const ReadRequest& request) override { return KvlFile::read(request); }
  };
  class Writer : public ProjectWriter {
   public:
    bool write(Project& project, const QString& path, bool include_blended, QString* error) override;
  };

 private:
  static ReadResult _read(const ReadRequest& request);
  static ReadResult _read_legacy(const ReadRequest& request);
  static QString _failed(const QString& reason);
};
