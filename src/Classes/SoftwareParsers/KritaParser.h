#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "Classes/FileFormats.h"

class Project;
class ZipArchive;

// Reads Krita documents (".kra", a ZIP archive of XML and tiled pixel files) into a new project
// that is in no list yet: paint and group layers, keyframes, frame rate, guides and author data.
// Archives and their entries are untrusted: entry sizes are bounded, tile positions and sizes
// checked, and every frame ends with exactly one cel per layer.
class KritaParser {
 public:
  // No single entry of a document may unpack to more than this.
  static constexpr qint64 MAX_ENTRY_BYTES = qint64(512) << 20;

  struct Result {
    std::shared_ptr<Project> project;  // null when nothing opens; error says why
    QString error;
    QStringList messages;
  };

  static Result open_kra_file(const QString& path);
  static Result parse(const QByteArray& archive, const QString& path);

  // One tiled pixel file as a canvas-sized RGBA image, its tiles placed at offset plus their
  // positions and clipped to the canvas. 4 bytes a pixel (8-bit BGRA planes) and 8 (16-bit,
  // reduced to 8 bits) are decoded; any other size gives a null image with a message.
  static QImage read_krita_image(const QByteArray& image_data, QSize canvas, QPoint offset = QPoint(),
                                 QStringList* messages = nullptr);
  // Exactly len_data_out bytes, or empty when the data asks for more, refers before its start or
  // is cut off inside a run or reference. Input that ends between runs leaves zeros.
  static QByteArray lzf_decompress(const QByteArray& data_in, qint64 len_data_out, QString* error = nullptr);
  // (time, frame) of every "keyframe" element, in document order.
  static QList<QPair<QString, QString>> get_keyframe_data(const QByteArray& keyframe_buffer);
  static void open_documentinfo_xml(ZipArchive& zip_reader, Project& new_project,
                                    QStringList* messages = nullptr);
  static int match_blend_modes(const QString& blend_mode);
};

class KritaFileReader : public FileReader {
 public:
  ReadResult read(const ReadRequest& request) override;
};
