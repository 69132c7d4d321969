#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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

  // How a layer's pixel file lays out a pixel: one byte plane per byte of a sample, samples in
  // the order B, G, R, A or grey, alpha; 16-bit samples little-endian.
  struct PixelFormat {
    bool grey = false;
    bool alpha = true;
    int depth = 8;  // bits per sample, 8 or 16
    int channels() const { return (grey ? 1 : 3) + (alpha ? 1 : 0); }
    int pixel_size() const { return channels() * depth / 8; }
  };
  // The layout of a colour space name ("RGBA", "RGBA16", "GRAYA", "GRAYAU16", ...): 8 and 16-bit
  // integer RGB with alpha and grey with or without alpha; nothing for any other.
  static std::optional<PixelFormat> pixel_format(const QString& colour_space);

  // One tiled pixel file as a canvas-sized RGBA image, its tiles placed at offset plus their
  // positions and clipped to the canvas; grey reads as grey RGB. Without a format, 4 bytes a pixel
  // read as 8-bit RGBA and 8 as 16-bit; a file whose pixel size disagrees with the format, or any
  // other size without one, gives a null image with a message.
  static QImage read_krita_image(const QByteArray& image_data, QSize canvas, QPoint offset = QPoint(),
                                 QStringList* messages = nullptr,
                                 const std::optional<PixelFormat>& format = std::nullopt);
  // Exactly len_data_out bytes, or empty when the data asks for more, refers before its start or
  // is cut off inside a run or reference. Input that ends between runs leaves zeros.
  static QByteArray lzf_decompress(const QByteArray& data_in, qint64 len_data_out, QString* error = nullptr);
  // (time, frame) of every "keyframe" element, in document order.
  static QList<QPair<QString, QString>> get_keyframe_data(const QByteArray& keyframe_buffer);
  static void open_documentinfo_xml(ZipArchive& zip_reader, Project& new_project,
                                    QStringList* messages = nullptr);
  static int match_blend_modes(const QString& blend_mode);
  // The project's mode of a Krita composite operation; nothing for one the project lacks.
  static std::optional<int> known_blend_mode(const QString& blend_mode);
};

class KritaFileReader : public FileReader {
 public:
  ReadResult read(const ReadRequest& request) override;
};
