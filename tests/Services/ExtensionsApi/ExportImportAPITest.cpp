/*
 * Registers export formats and import options from the script of a package called "porter" and
 * checks what arrives in the Export and OpenSave singletons and in the action history. The
 * exporter and the import scene are then called by method name through Qt's meta-object system, as
 * QObjects whose work is done in script. Both singletons outlive a test, so the format ids are
 * collected for TearDown(), while the import test removes its option itself.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QThread>
#include <QtConcurrent>

#include "Services/Export.h"
#include "Services/ExtensionsApi/ExtensionServicesTestSupport.h"
#include "Services/ExtensionsApi/ScriptExporter.h"
#include "Services/OpenSave.h"
#include "UI/Dialogs/ImportPreviewDialog.h"

using extensions_test::ConsoleCapture;
using services_test::PackageRuntime;

namespace {

// The function stores its result in the undeclared variable `imported`, which becomes a global of
// the engine; the import test reads it back from there.
const char* const kImportScene = R"(
function initiate_import(path, image) { imported = path + ' ' + image.get_size().x + 'x' + image.get_size().y; }
)";

class ExportImportAPITest : public ::testing::Test {
 protected:
  void SetUp() override { ExtensionsApi::instance()._action_history.clear(); }
  // ext is a member, so its engine is still alive while the formats that use its script objects
  // are removed. An id the script has already removed is passed here a second time.
  void TearDown() override {
    Export& e = Export::instance();
    for (int id : ids) e.remove_custom_file_format(id);
    ExtensionsApi::instance()._action_history.clear();
  }
  QStringList history() const { return ExtensionsApi::instance()._action_history.value("porter"); }
  PackageRuntime ext{"porter", {{"Importer.js", kImportScene}}};
  QList<int> ids;
};

}  // namespace

// Format names: upper case, blanks to "_", a number added while the name is taken; the tab value
// decides where the format is offered.
TEST_F(ExportImportAPITest, FormatNamesAndTabs) {
  struct Case {
    const char* description;
    int tab;
    const char* name;
    bool image, sheet;
  };
  // The rows build on each other: the third becomes MY_FORMAT_1 only because the second has taken
  // MY_FORMAT. In the last row the outer blanks are dropped and the two inner ones give two
  // underscores. Tab 0 offers the format for images only, 1 for sprite sheets only, and 5 for
  // both.
  const Case cases[] = {
      {"png", 0, "PNG_1", true, false},
      {"My format", 1, "MY_FORMAT", false, true},
      {"My format", 5, "MY_FORMAT_1", true, true},
      {"  my  format ", 0, "MY__FORMAT", true, false},
  };
  Export& e = Export::instance();
  for (const Case& c : cases) {
    const int id =
        ext.run(QStringLiteral("api.export.add_export_option({extension: '.x', description: '%1'}, {}, %2)")
                    .arg(c.description)
                    .arg(c.tab))
            .toInt();
    ids << id;
    EXPECT_EQ(e.custom_file_formats.key(id), c.name) << c.description;
    EXPECT_EQ(e.image_exports.contains(id), c.image) << c.description;
    EXPECT_EQ(e.spritesheet_exports.contains(id), c.sheet) << c.description;
  }
  EXPECT_EQ(history().size(), 4);
  ext.run("api.export.remove_export_option(3); api.export.remove_export_option(-7);");
  EXPECT_EQ(history().size(), 4) << "ids of no custom format change nothing";
  ext.run(QStringLiteral("api.export.remove_export_option(%1)").arg(ids[0]));
  EXPECT_FALSE(e.custom_file_formats.values().contains(ids[0]));
  EXPECT_EQ(history().size(), 3);
}

// The engine asks the adapter by name: it offers override_export only for an object that has
// it. The details' write_file writes only the export's own paths; a call off the main thread
// is refused rather than waited for.
TEST_F(ExportImportAPITest, ExporterContract) {
  // The script returns true only if the write to the listed path succeeds, the write to the
  // unlisted one fails, and the frame index is the 2 given to ProcessedImage below.
  ext.run(
      "var plain = {}; var writes = {override_export: function (d) {"
      " var ok = d.write_file(d.export_paths[0], d.processed_images[0].image.to_png());"
      " var outside = d.write_file(d.export_paths[0] + '.evil', 'x');"
      " return ok && !outside && d.processed_images[0].frame_index === 2; }};");
  const int plain =
      ext.run("api.export.add_export_option({extension: '.a', description: 'plain'}, plain)").toInt();
  const int writes =
      ext.run("api.export.add_export_option({extension: '.b', description: 'writes'}, writes)").toInt();
  ids << plain << writes;
  Export& e = Export::instance();
  // value() gives a default pair for an unknown id, so a failed registration shows up as a null
  // adapter in the assertion.
  QObject* plain_adapter = e.custom_exporter_generators.value(plain).first;
  QObject* writes_adapter = e.custom_exporter_generators.value(writes).first;
  ASSERT_TRUE(plain_adapter && writes_adapter);
  // indexOfMethod() returns -1 when no method has exactly this normalized signature.
  EXPECT_LT(plain_adapter->metaObject()->indexOfMethod("override_export(QVariantMap)"), 0);
  EXPECT_GE(writes_adapter->metaObject()->indexOfMethod("override_export(QVariantMap)"), 0);

  QImage image(3, 2, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  const QString path = ext.dir.filePath("out.b");
  const QVariantMap details{{"processed_images", QVariantList{QVariant::fromValue(ProcessedImage(image, 2))}},
                            {"export_paths", QStringList{path}},
                            {"export_dialog", QVariant::fromValue<QObject*>(nullptr)},
                            {"project", QVariant::fromValue<QObject*>(nullptr)}};
  // Starts as false, so a true afterwards can only come from the script's return value.
  bool result = false;
  {
    ConsoleCapture console;
    ASSERT_TRUE(QMetaObject::invokeMethod(writes_adapter, "override_export", Q_RETURN_ARG(bool, result),
                                          Q_ARG(QVariantMap, details)));
    EXPECT_TRUE(ConsoleCapture::has("is not a path of this export"));
  }
  EXPECT_TRUE(result);
  // The suffix .b names no image format, so Qt has to recognise the PNG by its content; the uneven
  // 3x2 size would reveal swapped sides.
  EXPECT_EQ(QImage(path).size(), QSize(3, 2));
  EXPECT_FALSE(QFile::exists(path + ".evil"));

  ConsoleCapture console;
  auto* adapter = static_cast<ScriptOverridingExporter*>(writes_adapter);
  // result() blocks the main thread until the worker is done. An adapter that waited for the main
  // thread here would never return and the test would hang.
  const bool off_thread =
      QtConcurrent::run([adapter, details] { return adapter->override_export(details); }).result();
  EXPECT_FALSE(off_thread);
  EXPECT_TRUE(ConsoleCapture::has("off the main thread"));
}

// An import option's scene is made per dialog from the extension's own file; confirming hands
// it the path and the image.
TEST_F(ExportImportAPITest, ImportOptions) {
  OpenSave& open_save = OpenSave::instance();
  {
    ConsoleCapture console;
    // Neither path stays in porter's folder: the first names another extension, the second starts
    // there but leaves through "..". Both give -1.
    EXPECT_EQ(ext.run("api.import.add_import_option('Mine', 'src/Extensions/other/Importer.js')").toInt(),
              -1);
    EXPECT_EQ(
        ext.run("api.import.add_import_option('Mine', 'src/Extensions/porter/../x/Importer.js')").toInt(),
        -1);
  }
  const int id =
      ext.run("api.import.add_import_option('Mine', 'res://src/Extensions/porter/Importer.js')").toInt();
  ASSERT_TRUE(open_save.custom_importer_scenes.contains(id));
  EXPECT_EQ(history(), QStringList{"ImportAPI/add_import_option"});
  // value() returns an empty function if the variant holds another type, which the next assertion
  // catches.
  const auto factory = open_save.custom_importer_scenes.value(id).value<ImportSceneFactory>();
  ASSERT_TRUE(factory);
  // The caller owns the widget the factory returns.
  std::unique_ptr<QWidget> scene(factory());
  ASSERT_TRUE(scene);
  ASSERT_GE(scene->metaObject()->indexOfMethod("initiate_import(QString,QImage)"), 0);
  // The 4x5 image reaches the script as an object whose get_size() has x and y, hence the text
  // "4x5" below.
  QMetaObject::invokeMethod(scene.get(), "initiate_import", Q_ARG(QString, "/tmp/a.png"),
                            Q_ARG(QImage, QImage(4, 5, QImage::Format_RGBA8888)));
  EXPECT_EQ(ext.run("imported").toString(), "/tmp/a.png 4x5");
  ext.run("api.import.remove_import_option(" + QString::number(id) + ")");
  EXPECT_FALSE(open_save.custom_importer_scenes.contains(id));
  EXPECT_TRUE(history().isEmpty());
}
