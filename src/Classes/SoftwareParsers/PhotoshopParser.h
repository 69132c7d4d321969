#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "Classes/FileFormats.h"
#include "Classes/SoftwareParsers/PhotoshopProject.h"

class BinaryReader;
class Project;

// Reads Photoshop documents (the PSD layout and the large-document PSB layout, both ".psd") into
// a new project that is in no list yet. 8- and 16-bit RGB and greyscale documents are decoded
// (16-bit samples reduced to 8 bits); other depths and modes are refused. The file is untrusted:
// every block is read inside its stated length, every count and rectangle is checked against
// what the file holds, and damage gives console messages and opens what could be read.
class PhotoshopParser {
 public:
  static constexpr int MAX_SIDE = 16384;
  // Descriptors nest at most this deep.
  static constexpr int MAX_DESCRIPTOR_DEPTH = 32;

  struct Result {
    std::shared_ptr<Project> project;  // null when nothing opens; error says why
    QString error;
    QStringList messages;  // damage and what was left out; also on the console
  };

  // What the file reader found, before building (tests and the fuzz target look at it).
  struct Document {
    PhotoshopProject psd;
    QString error;
    QStringList messages;
    bool ok() const { return error.isEmpty(); }
  };

  static Result open_photoshop_file(const QString& path);
  static Result parse(const QByteArray& bytes, const QString& path);
  static Document read_document(const QByteArray& bytes, const QString& path);

  // --- Values of the layout ---
  static Color parse_lclr_block(const QByteArray& bytes);
  static QString parse_unicode_string(BinaryReader& file);
  static QString parse_class_id(BinaryReader& file);
  static QVariantMap parse_unit(BinaryReader& file, bool is_double = true);
  // A descriptor at the reader's position; reading stops (and fails the reader) at a value of an
  // unknown type, at counts larger than the data, and below MAX_DESCRIPTOR_DEPTH.
  static QVariantMap parse_descriptor(BinaryReader& file, int depth = 0, QStringList* messages = nullptr);
  static QVariant parse_descriptor_value(BinaryReader& file, const QString& type_key, int depth = 0,
                                         QStringList* messages = nullptr);

  // --- Building (PhotoshopParserBuild.cpp) ---
  static std::shared_ptr<Project> psd_to_kvl_project(PhotoshopProject& psd, bool add_frames = true,
                                                     QStringList* messages = nullptr,
                                                     QString* error = nullptr);
  static QList<int> get_layer_visibility_per_frame(const PhotoshopFrameTable& frames, int layer_index,
                                                   bool layer_visible);
  static QImage offset_cel_image(const QImage& image, const PhotoshopLayer& layer,
                                 const PhotoshopProject& psd, int frame_index);
  static int match_blend_modes(const QString& blend_mode);
  // The animation-frame descriptor of the "AnDs" block.
  static void read_animation_frames(const QVariantMap& descriptor, PhotoshopFrameTable& frames);
  // The layer-state descriptor of an "mlst" item of one record.
  static void read_layer_states(const QVariantMap& descriptor, const PhotoshopLayer& layer,
                                PhotoshopFrameTable& frames);
};

class PhotoshopFileReader : public FileReader {
 public:
  ReadResult read(const ReadRequest& request) override;
};
