#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "Platform/Mesh3D.h"

// Reads a Wavefront OBJ model with the MTL file it names and that file's diffuse textures. The
// OBJ file comes from outside: it must be a regular file of at most MAX_FILE_BYTES; the MTL file
// and the textures are looked for only in the OBJ file's own folder, by base name (a name that
// leads elsewhere is ignored), and a texture larger than MAX_TEXTURE_SIDE on a side is not decoded.
// Every face index is checked: a face that names a missing vertex, normal or UV is dropped.
class ObjMeshReader {
 public:
  static constexpr qint64 MAX_FILE_BYTES = 64LL * 1024 * 1024;
  static constexpr int MAX_TEXTURE_SIDE = 16384;

  // The model as one mesh, or null when the file cannot be read (the reason in *error).
  static std::shared_ptr<Mesh3D> read(const QString& path, QString* error = nullptr);
  // The same from OBJ text; `folder` is where its MTL file and textures are looked for
  // (empty: nowhere).
  static std::shared_ptr<Mesh3D> read_text(const QByteArray& obj, const QString& folder,
                                           QString* error = nullptr);
  // Bytes of a regular file of at most `max_bytes`, else nothing.
  static std::optional<QByteArray> read_regular_file(const QString& path, qint64 max_bytes);
};
