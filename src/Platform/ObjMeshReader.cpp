/*
 * Builds a Mesh3D from OBJ text, treating names and indices in the model as unchecked input.
 * read() loads the file and passes its bytes and folder to read_text(), which lets tinyobj parse
 * them and calls back into FolderMaterialReader for material files. Materials are converted first,
 * because faces refer to them by position; then each face is checked, given its corners and cut
 * into triangles. Model, material and texture files all go through read_regular_file(), which
 * enforces the file type and size limit.
 */
#include "Platform/ObjMeshReader.h"

#include <sys/stat.h>
#include <tiny_obj_loader.h>

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <sstream>

namespace {

// A name from a model file used as a file name in the model's folder: a plain base name only.
bool is_plain_name(const QString& name) {
  // Accepts "wood.png" but not "maps/wood.png" or "../wood.png". Backslashes are refused on every
  // platform, and so are control characters.
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\'))
    return false;
  for (const QChar c : name) {
    if (c.unicode() < 0x20) return false;
  }
  return true;
}

class FolderMaterialReader : public tinyobj::MaterialReader {
 public:
  explicit FolderMaterialReader(QString folder) : _folder(std::move(folder)) {}

  // Called by LoadObj for the material libraries the model names. Returning false does not fail
  // the load; the model is then read without those materials.
  bool operator()(const std::string& mat_id, std::vector<tinyobj::material_t>* materials,
                  std::map<std::string, int>* mat_map, std::string* warn, std::string*) override {
    const QString name = QString::fromStdString(mat_id);
    if (_folder.isEmpty() || !is_plain_name(name)) {
      qWarning().noquote() << QString("OBJ model: material file \"%1\" is ignored.").arg(name);
      return false;
    }
    const auto bytes =
        ObjMeshReader::read_regular_file(QDir(_folder).filePath(name), ObjMeshReader::MAX_FILE_BYTES);
    if (!bytes) {
      if (warn) *warn += "material file not found\n";
      return false;
    }
    std::istringstream in(bytes->toStdString());
    tinyobj::LoadMtl(mat_map, materials, &in, warn, nullptr);
    return true;
  }

 private:
  QString _folder;
};

// Returns a null image whenever the texture cannot be used, so a bad texture costs the material
// its picture but not the model its mesh.
QImage read_texture(const QString& folder, const std::string& texname) {
  const QString name = QString::fromStdString(texname).trimmed();
  if (name.isEmpty()) return {};
  if (folder.isEmpty() || !is_plain_name(name)) {
    qWarning().noquote() << QString("OBJ model: texture \"%1\" is ignored.").arg(name);
    return {};
  }
  const auto bytes =
      ObjMeshReader::read_regular_file(QDir(folder).filePath(name), ObjMeshReader::MAX_FILE_BYTES);
  if (!bytes) return {};
  QBuffer buffer;
  // QBuffer ignores setData() once it is open, so the data goes in first.
  buffer.setData(*bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Asks for the dimensions before decoding, because a small compressed file can declare a huge
  // image. An unknown size is refused too.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > ObjMeshReader::MAX_TEXTURE_SIDE ||
      size.height() > ObjMeshReader::MAX_TEXTURE_SIDE) {
    qWarning().noquote() << QString("OBJ model: texture \"%1\" is too large or unreadable.").arg(name);
    return {};
  }
  const QImage image = reader.read();
  return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

std::optional<QByteArray> ObjMeshReader::read_regular_file(const QString& path, qint64 max_bytes) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  // A device or a pipe (/dev/zero) is never read.
  if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > max_bytes)
    return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Asks for one byte more than allowed, so a file that grew after the stat call is noticed: with
  // a limit of 10, reading 11 bytes means it is too long. An empty file yields an empty array, not
  // nullopt.
  QByteArray bytes = file.read(max_bytes + 1);
  if (bytes.size() > max_bytes) return std::nullopt;
  return bytes;
}

std::shared_ptr<Mesh3D> ObjMeshReader::read(const QString& path, QString* error) {
  const auto bytes = read_regular_file(path, MAX_FILE_BYTES);
  if (!bytes) {
    // The 64 MiB in this text is written by hand and must follow MAX_FILE_BYTES.
    if (error) *error = QString("\"%1\" is not a readable model file of at most 64 MiB").arg(path);
    return nullptr;
  }
  return read_text(*bytes, QFileInfo(path).absolutePath(), error);
}

std::shared_ptr<Mesh3D> ObjMeshReader::read_text(const QByteArray& obj, const QString& folder,
                                                 QString* error) {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  std::istringstream in(obj.toStdString());
  FolderMaterialReader mtl(folder);
  // Faces stay as they are: their indices are checked before they are cut into triangles.
  if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, &mtl, false)) {
    if (error) *error = QString::fromStdString(err);
    return nullptr;
  }
  auto mesh = std::make_shared<Mesh3D>();
  // Face materials are stored as index + 1 in 16 bits, with 0 for none. The cap keeps the largest
  // stored number at 65534, so it cannot wrap round.
  const size_t material_count = std::min<size_t>(materials.size(), 65534);
  for (size_t m = 0; m < material_count; ++m) {
    Mesh3D::Material mat;
    const auto& src = materials[m];
    mat.albedo = Color(src.diffuse[0], src.diffuse[1], src.diffuse[2], src.dissolve);
    mat.texture = read_texture(folder, src.diffuse_texname);
    // Pushed even when the texture is missing, so that positions stay in step with the material
    // indices of the faces.
    mesh->materials.push_back(mat);
  }
  // The arrays are flat, three floats per position or normal and two per UV. Signed counts keep
  // the comparisons with an index of -1 correct.
  const qint64 nv = qint64(attrib.vertices.size() / 3), nn = qint64(attrib.normals.size() / 3);
  const qint64 nt = qint64(attrib.texcoords.size() / 2);
  qint64 dropped = 0;
  for (const auto& shape : shapes) {
    const auto& m = shape.mesh;
    size_t offset = 0;
    for (size_t f = 0; f < m.num_face_vertices.size(); ++f) {
      const size_t count = m.num_face_vertices[f];
      // A face claiming more indices than remain ends this shape, since the start of any later
      // face would be unknown.
      if (offset + count > m.indices.size()) break;
      bool ok = count >= 3;
      for (size_t k = 0; k < count && ok; ++k) {
        const tinyobj::index_t& ix = m.indices[offset + k];
        // A normal or UV index of -1 means that the corner has none, but a position is required.
        // With 8 vertices, 0 to 7 pass and 8 drops the face.
        ok = ix.vertex_index >= 0 && ix.vertex_index < nv && ix.normal_index >= -1 && ix.normal_index < nn &&
             ix.texcoord_index >= -1 && ix.texcoord_index < nt;
      }
      if (!ok) {
        ++dropped;
        // The indices of a dropped face must still be skipped, or every later face would read the
        // wrong corners.
        offset += count;
        continue;
      }
      const int mat_id = f < m.material_ids.size() ? m.material_ids[f] : -1;
      const uint16_t mat = mat_id >= 0 && size_t(mat_id) < material_count ? uint16_t(mat_id + 1) : 0;
      auto position = [&](size_t k) {
        const int i = m.indices[offset + k].vertex_index;
        return QVector3D(attrib.vertices[size_t(i) * 3], attrib.vertices[size_t(i) * 3 + 1],
                         attrib.vertices[size_t(i) * 3 + 2]);
      };
      // Needs the check above, which guarantees three valid corners. Corners (0,0,0), (1,0,0),
      // (0,1,0) give (0,0,1); if the three lie on one line, the normal stays zero.
      QVector3D face_normal = QVector3D::crossProduct(position(1) - position(0), position(2) - position(0));
      face_normal.normalize();
      std::vector<uint32_t> corners;
      for (size_t k = 0; k < count; ++k) {
        const tinyobj::index_t& ix = m.indices[offset + k];
        QVector3D n = face_normal;
        if (ix.normal_index >= 0) {
          n = QVector3D(attrib.normals[size_t(ix.normal_index) * 3],
                        attrib.normals[size_t(ix.normal_index) * 3 + 1],
                        attrib.normals[size_t(ix.normal_index) * 3 + 2]);
        }
        QVector2D uv;
        if (ix.texcoord_index >= 0) {
          // OBJ's v runs up from the bottom of the texture.
          uv = QVector2D(attrib.texcoords[size_t(ix.texcoord_index) * 2],
                         1.0f - attrib.texcoords[size_t(ix.texcoord_index) * 2 + 1]);
        }
        // Corners are added per face, since a position can carry a different normal or UV in each:
        // a cube of six quads makes 24 calls.
        corners.push_back(mesh->add_vertex(position(k), n, uv));
      }
      // Cuts the face into a fan around its first corner, keeping the winding: a quad gives 0-1-2
      // and 0-2-3, and n corners give n - 2 triangles.
      for (size_t k = 1; k + 1 < count; ++k) mesh->add_triangle(corners[0], corners[k], corners[k + 1], mat);
      offset += count;
    }
  }
  if (dropped > 0)
    qWarning().noquote() << QString("OBJ model: %1 faces with indices out of range dropped.").arg(dropped);
  return mesh;
}
