/*
 * Reads OBJ models from the test data and from files written on the spot, then checks the mesh
 * that comes back. Damage inside a model costs only the affected part: a bad face, material file
 * or texture is dropped and the rest is kept. A path that cannot be accepted as a model at all
 * yields a null mesh.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Platform/ObjMeshReader.h"
#include "Platform/Renderer3D.h"

namespace {
// The macro must expand to a string literal, since it is joined to the next one at compile time.
QString obj_data(const QString& name) { return QStringLiteral(KAVLEN_TEST_DATA_DIR "/obj/") + name; }
}  // namespace

TEST(ObjMeshReaderTest, TexturedModelReadsItsMaterialAndTexture) {
  const auto mesh = ObjMeshReader::read(obj_data("textured.obj"));
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->triangle_count(), 2u);
  // Index 0 holds the default material, so the first one from the material file is at index 1.
  ASSERT_EQ(mesh->materials.size(), 2u);
  const QImage& tex = mesh->materials[1].texture;
  ASSERT_EQ(tex.size(), QSize(2, 2));
  EXPECT_EQ(tex.pixelColor(0, 0), QColor(255, 0, 0));
  // Seen from the front it shows the texture the right way up: red at the top left.
  Renderer3D::Scene scene;
  scene.camera.projection = Renderer3D::ORTHOGONAL;
  scene.camera.size = 1.0;
  scene.ambient_color = Color(1, 1, 1, 1);
  scene.instances.push_back({mesh, Transform3D()});
  // The view is one unit high, so in a 4 x 4 image each of the four texels covers 2 x 2 pixels and
  // each corner shows a different one.
  const QImage image = Renderer3D::render(scene, QSize(4, 4), 1);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(3, 0), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(0, 3), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(3, 3), QColor(255, 255, 255));
}

TEST(ObjMeshReaderTest, FacesWithIndicesOutOfRangeAreDropped) {
  const auto mesh = ObjMeshReader::read(obj_data("bad_indices.obj"));
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->triangle_count(), 1u);
  for (const uint32_t i : mesh->indices) EXPECT_LT(i, mesh->positions.size());
}

TEST(ObjMeshReaderTest, MaterialFileOutsideTheFolderIsIgnored) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir("model"));
  ASSERT_TRUE(QFile::copy(obj_data("escape.obj"), dir.filePath("model/escape.obj")));
  QFile outside(dir.filePath("x.mtl"));
  // This file exists and is valid, so a missing red material means its location was refused, not
  // that opening it failed.
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("newmtl red\nKd 1 0 0\n");
  outside.close();
  const auto mesh = ObjMeshReader::read(dir.filePath("model/escape.obj"));
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->triangle_count(), 1u);
  EXPECT_EQ(mesh->materials.size(), 1u);  // the default material alone
}

TEST(ObjMeshReaderTest, OnlyRegularFilesOfBoundedSizeAreOpened) {
  // This device never reaches an end of file, so reading until the end would not return.
  EXPECT_FALSE(ObjMeshReader::read("/dev/zero"));
  EXPECT_FALSE(ObjMeshReader::read(QDir::tempPath()));
  EXPECT_FALSE(ObjMeshReader::read(obj_data("missing.obj")));
  QTemporaryDir dir;
  QFile big(dir.filePath("big.obj"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Resizing gives the file its length without writing the content; one byte past the limit is
  // enough for refusal.
  ASSERT_TRUE(big.resize(ObjMeshReader::MAX_FILE_BYTES + 1));
  big.close();
  EXPECT_FALSE(ObjMeshReader::read(big.fileName()));
}

TEST(ObjMeshReaderTest, TexturesTooLargeAreNotDecoded) {
  QTemporaryDir dir;
  // A PNG header that claims 20000 x 1 pixels.
  QFile png(":/nothing");
  // Just 80,000 bytes as RGBA, so the image is excessive in width alone.
  QImage wide(20000, 1, QImage::Format_RGBA8888);
  wide.fill(Qt::red);
  ASSERT_TRUE(wide.save(dir.filePath("wide.png")));
  QFile mtl(dir.filePath("m.mtl"));
  ASSERT_TRUE(mtl.open(QIODevice::WriteOnly));
  mtl.write("newmtl m\nmap_Kd wide.png\n");
  mtl.close();
  QFile obj(dir.filePath("m.obj"));
  ASSERT_TRUE(obj.open(QIODevice::WriteOnly));
  obj.write("mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
  obj.close();
  const auto mesh = ObjMeshReader::read(obj.fileName());
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->materials.size(), 2u);
  // The material itself survives without its texture.
  EXPECT_TRUE(mesh->materials[1].texture.isNull());
}
