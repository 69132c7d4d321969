/*
 * Checks the extension manager from package file to running script: reading zip packages at start,
 * instancing their scenes, installing, uninstalling, and blaming packages after a crash. Tests
 * mostly write zips into the fixture's folder, set the stored enabled flag, call start() and then
 * let frames pass, because scenes appear only after the manager has listed the package. Results
 * are read back through the manager, the ExtensionsApi singleton, the config file, the captured
 * console and the collected error dialogs. ExtensionsApi and Global are shared by the whole
 * process, so order matters: loops destroy the manager and remove or overwrite the package before
 * the next case starts.
 */
#include <QJSEngine>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QCheckBox>
#include <QListWidget>

#include "HandleExtensions/ExtensionRuntime.h"
#include "HandleExtensions/ExtensionsTestSupport.h"
#include "Platform/VariantText.h"
#include "Preferences/ExtensionsPreferences.h"
#include "Preferences/PreferencesDialog.h"
#include "TestSupport/TestPaths.h"

using namespace extensions_test;

namespace {

// The smallest script that makes a live scene. It has no layout file beside it and no leftover
// actions, so tests using it see only the effect of loading.
const QByteArray kReadyScene = "function _ready() { scene.objectName = 'ready'; }\n";

// Adds nothing to the shared fixture; it gives these tests their own suite name in googletest.
class ExtensionsTest : public ExtensionsFixture {};

}  // namespace

// What the start makes of each package in the folder; none leaves a suspect behind.
TEST_F(ExtensionsTest, PackagesOfTheFolderAtStart) {
  // One package and what a start makes of it. A case with no files stands for a file that is no
  // archive at all.
  struct Case {
    const char* what;
    QString file_name;
    Files files;
    // Versions put into legacy_api_versions before ready(); a package that names only an older
    // version is listed when that version is in here.
    QList<int> legacy;
    bool listed;
    QString error;  // part of the error dialog's text, empty for none
  };
  // Taken from the program so that the cases move with it: were it 7, "old version" would ask for
  // [6] and be refused, while "legacy version" asks for [6] with 6 accepted as legacy and is
  // listed.
  const int v = ExtensionsApi::get_api_version();
  const QString any = QStringLiteral("any");
  const Case cases[] = {
      {"capital extension", "Upper.ZIP", package("Upper", manifest("Upper")), {}, true, ""},
      {"no versions", "any.zip", package(any, manifest(any)), {}, true, ""},
      {"current version",
       "cur.zip",
       package("cur", manifest("cur", QStringLiteral("\"supported_api_versions\": [%1]").arg(v))),
       {},
       true,
       ""},
      {"empty versions",
       "none.zip",
       package("none", manifest("none", "\"supported_api_versions\": []")),
       {},
       false,
       "Extension works on API versions: []"},
      {"old version",
       "old.zip",
       package("old", manifest("old", QStringLiteral("\"supported_api_versions\": [%1]").arg(v - 1))),
       {},
       false,
       QStringLiteral("But Kavlen's API version is: %1").arg(v)},
      {"legacy version",
       "leg.zip",
       package("leg", manifest("leg", QStringLiteral("\"supported_api_versions\": [%1]").arg(v - 1))),
       {v - 1},
       true,
       ""},
      {"versions not a list",
       "num.zip",
       package("num", manifest("num", QStringLiteral("\"supported_api_versions\": %1").arg(v))),
       {},
       false,
       "will not work on this version"},
      {"no manifest",
       "bare.zip",
       Files{{"src/Extensions/bare/Main.js", "x"}},
       {},
       false,
       "Error loading extension config file"},
      {"manifest in another folder",
       "moved.zip",
       package("other", manifest("moved")),
       {},
       false,
       "Error loading extension config file"},
      {"empty manifest",
       "empty.zip",
       package("empty", ""),
       {},
       false,
       "No JSON data found in the extension."},
      {"manifest not an object",
       "list.zip",
       package("list", "[1, 2]"),
       {},
       false,
       "No JSON data found in the extension."},
      {"empty object", "obj.zip", package("obj", "{}"), {}, false, "No JSON data found in the extension."},
      {"not a zip", "junk.zip", Files{}, {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = QDir(folder()).filePath(c.file_name);
    // The folder has to be made by hand here, since the raw text is written straight to the path
    // rather than through write_package.
    if (c.files.isEmpty()) {
      QDir().mkpath(folder());
      kavlen_test::write_file(path, "not an archive");
    } else {
      write_package(path, c.files);
    }
    errors.clear();
    // This is built step by step instead of with start(), because the legacy versions must be in
    // place before ready() goes through the folder.
    manager = std::make_unique<Extensions>();
    manager->legacy_api_versions = c.legacy;
    manager->ready();
    EXPECT_EQ(manager->extension(c.file_name) != nullptr, c.listed);
    if (c.error.isEmpty()) {
      // The "not a zip" case passes here too: the file is not listed, yet no error dialog is
      // raised for it.
      EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    } else {
      // ASSERT rather than EXPECT, as first() on an empty list is not allowed; a missing error
      // must end the test before the next line.
      ASSERT_EQ(errors.size(), 1);
      EXPECT_TRUE(errors.first().contains(c.error)) << errors.first().toStdString();
    }
    // A refused package must not stay recorded, or a later crash would be put down to a package
    // that never ran.
    EXPECT_TRUE(manager->damaged_extensions.isEmpty());
    EXPECT_FALSE(QFile::exists(Extensions::MONITORING_PATH()));
    EXPECT_TRUE(QFile::exists(path)) << "a refused package stays in the folder";
    // The manager goes before its package is deleted, and the deletion leaves the next case with a
    // folder that holds only its own file.
    manager.reset();
    QFile::remove(path);
  }
}

TEST_F(ExtensionsTest, FolderNamedLikeAPackageIsSkippedAndManifestFieldsAreRead) {
  // A directory whose name ends in .zip; only the real package may show up in the keys below.
  QDir().mkpath(QDir(folder()).filePath("x.zip"));
  // The name on disk is percent-escaped while the folder inside the archive and the manifest use a
  // plain space, so the two forms can be told apart below. The extra "unknown" key must raise no
  // error.
  write_package(QDir(folder()).filePath("pkg%20one.zip"),
                package("pkg one",
                        "{\"name\": \"pkg one\", \"display_name\": \"Shown\", \"author\": \"A\", "
                        "\"version\": 1.5, \"license\": \"MIT\", \"description\": \"D\", "
                        "\"nodes\": [\"Main.js\"], \"unknown\": 3}"));
  Extensions& m = start();
  // The key is the file name exactly as it lies on disk, escape included; lookups with "pkg
  // one.zip" are not what callers use.
  EXPECT_EQ(m.extension_keys(), QStringList{"pkg%20one.zip"});
  const Extensions::Extension* e = m.extension("pkg%20one.zip");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->file_name, "pkg one");
  EXPECT_EQ(e->display_name, "Shown");
  // The manifest holds the number 1.5, and the field holds it as text without added digits.
  EXPECT_EQ(e->version, "1.5");
  EXPECT_EQ(e->nodes, QStringList{"Main.js"});
  EXPECT_FALSE(e->enabled()) << "a package starts disabled";
  EXPECT_TRUE(errors.isEmpty());
}

// Enabled at start: the scene is instanced one frame later, with its widget tree, in its group;
// disabling frees it, calls _exit_tree and writes the state.
TEST_F(ExtensionsTest, EnabledExtensionRunsItsScenesAndDisablingFreesThem) {
  const QByteArray ui = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>Panel</class><widget class="QWidget" name="Panel">
<layout class="QVBoxLayout" name="layout"><item><widget class="QPushButton" name="Button">
<property name="text"><string>Go</string></property></widget></item></layout></widget></ui>)";
  // The two functions leave a trace in the action history: _ready adds "Scene/ready", _exit_tree
  // takes that away and adds "Scene/exit". Whatever stands in the history afterwards tells which
  // of them ran. Setting the button's text shows that the script can reach the widgets of its
  // layout.
  const QByteArray script =
      "function _ready() { api.add_action('Scene', 'ready'); api.find_node(scene, 'Button').text = 'Ready ' "
      "+ api.extension_name; }\n"
      "function _exit_tree() { api.remove_action('Scene', 'ready'); api.add_action('Scene', 'exit'); }\n";
  // Missing.js is listed in the manifest but not packed, so one scene loads and one fails in the
  // same extension.
  write_package(QDir(folder()).filePath("run.zip"),
                package("run", manifest("run", "\"nodes\": [\"Panel.js\", \"Missing.js\"]"),
                        {{"Panel.js", script}, {"Panel.ui", ui}}));
  // Has to be stored before start(), which reads the flag; without it the package would be listed
  // but run nothing.
  set_enabled_in_config("run", true);
  ConsoleCapture console;
  Extensions& m = start();
  ASSERT_NE(m.extension("run.zip"), nullptr);
  EXPECT_TRUE(ExtensionsApi::instance().get_main_nodes("run").isEmpty()) << "scenes come one frame later";
  frames(1);
  const QList<QObject*> nodes = ExtensionsApi::instance().get_main_nodes("run");
  // The missing scene is reported but does not take the working one down with it.
  ASSERT_EQ(nodes.size(), 1);
  auto* panel = qobject_cast<QWidget*>(nodes.first());
  ASSERT_NE(panel, nullptr);
  // Live scenes are direct children of the manager. Other tests rely on this when they look for
  // direct widget children to prove that no scene was made.
  EXPECT_EQ(panel->parent(), &m);
  auto* button = panel->findChild<QWidget*>("Button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->property("text").toString(), "Ready run");
  EXPECT_TRUE(ConsoleCapture::has("Failed to load extension run")) << "the missing scene";
  EXPECT_EQ(m.damaged_extensions, QStringList{"run.zip"}) << "a live scene is a suspect";

  // QPointer turns null when the widget is destroyed, so the deletion can be checked without
  // touching freed memory.
  QPointer<QWidget> gone(panel);
  // Two steps are needed: the flag is set on the entry, then enable_extension acts on it, here by
  // freeing the scenes and storing the state.
  m.extension("run.zip")->set_enabled(false);
  m.enable_extension(m.extension("run.zip"));
  EXPECT_TRUE(ExtensionsApi::instance().get_main_nodes("run").isEmpty());
  EXPECT_TRUE(m.damaged_extensions.isEmpty());
  EXPECT_FALSE(QFile::exists(Extensions::MONITORING_PATH()));
  // "Scene/ready" was removed by _exit_tree and "Scene/exit" was added and never removed, which
  // leaves exactly one entry and brings the leftover message checked next.
  EXPECT_EQ(ExtensionsApi::instance()._action_history.value("run"), QStringList{"Scene/exit"});
  EXPECT_TRUE(
      ConsoleCapture::has("Extension: run contains actons: [\"Scene/exit\"] which are not removed properly"));
  // The scene has left the list of main nodes at once, but the widget itself is only certain to be
  // gone after pending work has run.
  drain();
  EXPECT_TRUE(gone.isNull());
  // Read through a fresh ConfigFile, so the check sees what reached the disk and not a value still
  // held in memory.
  ConfigFile saved;
  ASSERT_TRUE(saved.load(Global::CONFIG_PATH()));
  EXPECT_EQ(saved.get_value(Extensions::CONFIG_SECTION, "run"), QVariant(false));
}

TEST_F(ExtensionsTest, ScriptErrorsNameTheirFileAndLineAndFailTheScene) {
  struct Case {
    const char* what;
    QByteArray script;
    QString printed;
  };
  const Case cases[] = {
      {"syntax", "function _ready() {\n  nope(;\n}\n", "src/Extensions/err/Main.js:2"},
      {"thrown in _ready", "var a = 1;\nfunction _ready() {\n  throw new Error('boom');\n}\n",
       "src/Extensions/err/Main.js:3"},
      {"thrown at the top", "\n\nundefined_function();\n", "src/Extensions/err/Main.js:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same archive name is overwritten on each pass; the manager that had it mounted is
    // destroyed at the end of the pass before.
    write_package(QDir(folder()).filePath("err.zip"),
                  package("err", manifest("err", "\"nodes\": [\"Main.js\"]"), {{"Main.js", c.script}}));
    set_enabled_in_config("err", true);
    ConsoleCapture console;
    start();
    frames(1);
    EXPECT_TRUE(ConsoleCapture::has(c.printed)) << ConsoleCapture::lines().join('\n').toStdString();
    EXPECT_TRUE(ConsoleCapture::has("Failed to load extension err"));
    EXPECT_TRUE(ExtensionsApi::instance().get_main_nodes("err").isEmpty());
    // A scene that failed in _ready is not live, so it must not be left on the list that a crash
    // would be judged by.
    EXPECT_TRUE(manager->damaged_extensions.isEmpty()) << "no live scene, no suspect";
    manager.reset();
  }
}

// A package's layout reaches no file of the machine: such a scene does not load.
TEST_F(ExtensionsTest, LayoutsNamingFilesOfTheMachineFail) {
  // The file really exists, so the layout cannot fail merely because the picture is missing; the
  // message checked below shows that its path was the reason.
  const QString secret = kavlen_test::write_file(QDir(data_dir.path()).filePath("secret.png"), "png");
  const QByteArray ui = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>P</class><widget class="QLabel" name="P">
<property name="pixmap"><pixmap>%1</pixmap></property></widget></ui>)")
                            .arg(secret)
                            .toUtf8();
  write_package(QDir(folder()).filePath("pix.zip"), package("pix", manifest("pix", "\"nodes\": [\"P.js\"]"),
                                                            {{"P.js", kReadyScene}, {"P.ui", ui}}));
  set_enabled_in_config("pix", true);
  ConsoleCapture console;
  start();
  frames(1);
  EXPECT_TRUE(ConsoleCapture::has("the layout names a file outside the program: " + secret));
  EXPECT_TRUE(ConsoleCapture::has("Failed to load extension pix"));
  EXPECT_TRUE(ExtensionsApi::instance().get_main_nodes("pix").isEmpty());
}

// The scene lookup uses the manifest's name, and entries that leave the folder are no scenes.
TEST_F(ExtensionsTest, ScenesOutsideTheExtensionsFolderFail) {
  // One package whose scene must not load. The name field is the manifest's name, which serves
  // both as the config key and in the failure message, and can differ from the file name.
  struct Case {
    const char* what;
    QString file_name;
    Files files;
    QString name;
  };
  // In the first case the files lie under "pkg" but the manifest says "other", so the lookup goes
  // to a folder with no Main.js. In the second, "../victim/Main.js" seen from src/Extensions/climb
  // gives src/Extensions/victim/Main.js.
  const Case cases[] = {
      {"name differs from the package", "pkg.zip",
       package("pkg", manifest("other", "\"nodes\": [\"Main.js\"]"), {{"Main.js", kReadyScene}}), "other"},
      {"entry climbs out", "climb.zip",
       [] {
         Files f = package("climb", manifest("climb", "\"nodes\": [\"../victim/Main.js\"]"));
         // The target of the climbing entry is packed under its resolved name, so the scene does
         // not fail just because the archive lacks such a file.
         f.insert("src/Extensions/victim/Main.js", kReadyScene);
         return f;
       }(),
       "climb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_package(QDir(folder()).filePath(c.file_name), c.files);
    set_enabled_in_config(c.name, true);
    ConsoleCapture console;
    Extensions& m = start();
    EXPECT_NE(m.extension(c.file_name), nullptr) << "listed all the same";
    frames(1);
    EXPECT_TRUE(ConsoleCapture::has("Failed to load extension " + c.name));
    // The console message alone would not rule out a half-made scene; no direct widget child means
    // none was attached to the manager.
    EXPECT_TRUE(m.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    manager.reset();
    QFile::remove(QDir(folder()).filePath(c.file_name));
  }
}

// Packages from outside are refused whole, with the mount failure, and an installed one also
// with the error dialog.
TEST_F(ExtensionsTest, UnsafeAndOversizedPackagesAreRefused) {
  // Each case brings its own writer, since one of them cannot be produced with ZipWriter.
  struct Case {
    const char* what;
    std::function<void(const QString& path)> make;
  };
  // 2 << 20 is 2097152 bytes, twice the limit of 1 << 20 set below, and equal bytes compress to
  // very little. The size that has to be judged is the unpacked one.
  const auto zeros = QByteArray(2 << 20, '\0');
  const Case cases[] = {
      {"zip slip",
       [](const QString& path) {
         // ZipWriter refuses such names; the entry is written by hand (stored, no descriptor).
         const QByteArray name = "src/Extensions/bad/../../../evil.txt";
         const QByteArray data = "x";
         QByteArray local, central;
         // Zip numbers are little-endian: the low byte goes first, so 0x0201 is written as 01 02.
         auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
         // Built from two 16-bit halves, low half first: 0x04034b50 becomes the bytes 50 4b 03 04,
         // the signature that opens a local file header.
         auto u32 = [&](QByteArray& b, quint32 v) {
           u16(b, quint16(v & 0xffff));
           u16(b, quint16(v >> 16));
         };
         // Checksum and sizes are correct, so the archive is well formed apart from the name, and
         // the refusal is not owed to a damaged entry.
         const quint32 crc = 0x8cdc1683;  // crc32("x")
         u32(local, 0x04034b50);
         u16(local, 20);
         u16(local, 0);
         u16(local, 0);
         u16(local, 0);
         u16(local, 0);
         u32(local, crc);
         u32(local, 1);
         u32(local, 1);
         u16(local, quint16(name.size()));
         u16(local, 0);
         // Name and data follow the header directly. The data is stored as it is, which is why
         // both sizes written above are 1.
         local += name + data;
         // The central directory repeats the entry's checksum, sizes and name; a reader may take
         // the name from either place, so both carry the same one.
         u32(central, 0x02014b50);
         u16(central, 20);
         u16(central, 20);
         u16(central, 0);
         u16(central, 0);
         u16(central, 0);
         u16(central, 0);
         u32(central, crc);
         u32(central, 1);
         u32(central, 1);
         u16(central, quint16(name.size()));
         u16(central, 0);
         u16(central, 0);
         u16(central, 0);
         u16(central, 0);
         u32(central, 0);
         // Offset of the local header. It is 0 because the only entry stands at the very start of
         // the file.
         u32(central, 0);
         central += name;
         QByteArray end;
         u32(end, 0x06054b50);
         u16(end, 0);
         u16(end, 0);
         u16(end, 1);
         u16(end, 1);
         // Size of the central directory, then its offset. The offset equals the length of the
         // local part because the file is put together as local, central, end; another order would
         // make the archive unreadable.
         u32(end, quint32(central.size()));
         u32(end, quint32(local.size()));
         u16(end, 0);
         kavlen_test::write_file(path, local + central + end);
       }},
      {"too many entries",
       [](const QString& path) {
         Files f = package("bad", manifest("bad"));
         // These 30 entries alone go over the limit of 20, whatever package() puts in besides.
         for (int i = 0; i < 30; ++i) f.insert(QStringLiteral("src/Extensions/bad/f%1").arg(i), "x");
         write_package(path, f);
       }},
      {"unpacks too large (bomb)",
       [zeros](const QString& path) {
         write_package(path, package("bad", manifest("bad"), {{"big.bin", zeros}}));
       }},
      {"manifest too large", [](const QString& path) {
         write_package(path, package("bad", "{\"name\": \"bad\", \"x\": \"" + QByteArray(4096, 'a') + "\"}"));
       }}};
  // Lies outside the extensions folder, so install_extension has to take the package in from
  // elsewhere. The folder is made first because the hand-written case writes directly to this
  // path.
  const QString outside = QDir(data_dir.path()).filePath("downloads/bad.zip");
  QDir().mkpath(QFileInfo(outside).absolutePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(outside);
    ConsoleCapture console;
    errors.clear();
    Extensions& m = start();
    // The limits belong to this manager's resources, so they are set anew on each pass, after
    // start() and before the install that they have to judge. The oversized manifest carries 4096
    // filler characters against 1 << 10, that is 1024.
    m.resources().limits.max_entries = 20;
    m.resources().limits.max_unpacked = 1 << 20;
    m.resources().limits.max_manifest = 1 << 10;
    m.install_extension(outside);
    EXPECT_EQ(m.extension("bad.zip"), nullptr);
    EXPECT_TRUE(ConsoleCapture::has("EXTENSION ERROR: Failed loading resource pack bad.zip."));
    EXPECT_TRUE(ConsoleCapture::has("There may be errors in extension code or extension is incompatible"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("Failed loading resource pack bad.zip"));
    // The refusal covers the whole package: even its harmless manifest entry must not be found
    // afterwards.
    EXPECT_FALSE(m.resources().contains("src/Extensions/bad/extension.json")) << "nothing of it is mounted";
    EXPECT_FALSE(QFile::exists(QDir(data_dir.path()).filePath("evil.txt")));
    EXPECT_TRUE(m.damaged_extensions.isEmpty());
    manager.reset();
    // The refused copy may remain in the folder, and the next pass would then meet it at start,
    // before its small limits are set.
    QFile::remove(QDir(folder()).filePath("bad.zip"));
  }
}

TEST_F(ExtensionsTest, ToolIconsAreTakenOnlyWhereNoBuiltInFileLies) {
  // The package is accepted as such; it is single entries that are passed over. Here the new icon
  // is taken, bucket.svg is not because the program has that file, and entries in another
  // extension's folder or elsewhere under src are left out.
  Files files = package("icons", manifest("icons"));
  files.insert("assets/graphics/tools/extension_tool.png", "new");
  files.insert("assets/graphics/tools/bucket.svg", "shadow");
  files.insert("src/Extensions/another/extension.json", manifest("another"));
  files.insert("src/Other/file.txt", "x");
  write_package(QDir(folder()).filePath("icons.zip"), files);
  Extensions& m = start();
  const ExtensionResources& r = m.resources();
  EXPECT_TRUE(r.contains("assets/graphics/tools/extension_tool.png"));
  EXPECT_FALSE(r.contains("assets/graphics/tools/bucket.svg"));
  EXPECT_FALSE(r.contains("src/Extensions/another/extension.json"));
  EXPECT_FALSE(r.contains("src/Other/file.txt"));
}

// A package installed during the run loads disabled and stores false; a reinstall frees the old
// scenes, announces the uninstall, and loads the new package two frames later, disabled.
TEST_F(ExtensionsTest, InstallAndReinstall) {
  const QString outside = QDir(data_dir.path()).filePath("downloads/re.zip");
  const Files files = package("re", manifest("re", "\"nodes\": [\"Main.js\"]"), {{"Main.js", kReadyScene}});
  write_package(outside, files);
  Extensions& m = start();
  // Both spies are attached before the first install and never cleared, so the counts below are
  // totals for the whole test.
  QSignalSpy loaded(&m, &ExtensionManager::extension_loaded);
  QSignalSpy uninstalled(&m, &ExtensionManager::extension_uninstalled);
  m.install_extension(outside);
  // A first install is loaded within the call itself, with no frame in between; only a reinstall
  // has to wait.
  ASSERT_NE(m.extension("re.zip"), nullptr);
  EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("re.zip")));
  EXPECT_FALSE(m.extension("re.zip")->enabled());
  EXPECT_EQ(enabled_in_config("re"), QVariant(false));
  EXPECT_EQ(loaded.size(), 1);

  // The old package needs a live scene before the reinstall, otherwise the freeing of old scenes
  // would not be tested.
  m.extension("re.zip")->set_enabled(true);
  m.enable_extension(m.extension("re.zip"));
  frames(1);
  ASSERT_EQ(ExtensionsApi::instance().get_main_nodes("re").size(), 1);

  // The changed display_name is what later tells the new package from the old one, since the file
  // name and key stay the same.
  write_package(outside, package("re", manifest("re", "\"display_name\": \"New\", \"nodes\": [\"Main.js\"]"),
                                 {{"Main.js", kReadyScene}}));
  m.install_extension(outside);
  EXPECT_TRUE(ExtensionsApi::instance().get_main_nodes("re").isEmpty()) << "old scenes freed";
  EXPECT_EQ(uninstalled.size(), 1);
  // Between the call and the second frame the extension is not listed at all, so code that holds
  // the old entry must look it up again by key.
  EXPECT_EQ(m.extension("re.zip"), nullptr);
  EXPECT_EQ(m.damaged_extensions, QStringList{"re.zip"}) << "suspect while mounting";
  frames(1);
  EXPECT_EQ(m.extension("re.zip"), nullptr) << "two frames between";
  frames(1);
  ASSERT_NE(m.extension("re.zip"), nullptr);
  EXPECT_EQ(m.extension("re.zip")->display_name, "New");
  // The extension was running before the reinstall, but that state is not carried over to the new
  // package.
  EXPECT_FALSE(m.extension("re.zip")->enabled());
  EXPECT_EQ(enabled_in_config("re"), QVariant(false));
  EXPECT_TRUE(m.damaged_extensions.isEmpty());

  // The package that already lies in the folder is loaded without a copy, and is kept.
  const QString inside = QDir(folder()).filePath("re.zip");
  // The bytes are kept for comparison: source and target are the same file here, and copying over
  // it or deleting it first would lose the package.
  const QByteArray before = kavlen_test::read_all(inside);
  m.install_extension(inside);
  frames(2);
  EXPECT_NE(m.extension("re.zip"), nullptr);
  EXPECT_EQ(kavlen_test::read_all(inside), before);

  // Install names become safe base names.
  write_package(QDir(data_dir.path()).filePath(".hidden.zip"), package("hidden", manifest("hidden")));
  // The leading dot is dropped, so ".hidden.zip" is stored and listed as "hidden.zip".
  m.install_extension(QDir(data_dir.path()).filePath(".hidden.zip"));
  EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("hidden.zip")));
  EXPECT_NE(m.extension("hidden.zip"), nullptr);
}

TEST_F(ExtensionsTest, InstallFailureIsReportedAndLoadsNothing) {
  Extensions& m = start();
  // The source does not exist, so the copy fails. The error must be shown once and no empty file
  // may be left in the folder.
  m.install_extension(QDir(data_dir.path()).filePath("missing.zip"));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().startsWith("Extension failed to install. Error code"))
      << errors.first().toStdString();
  EXPECT_TRUE(m.extension_keys().isEmpty());
  EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("missing.zip")));

  // A path with no usable file name is refused before anything is copied.
  errors.clear();
  // The path ends in a slash, which leaves an empty file name; there is nothing to name the copy
  // after.
  m.install_extension(QDir(data_dir.path()).filePath("downloads/"));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().contains("cannot be used")) << errors.first().toStdString();
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{});
}

TEST_F(ExtensionsTest, UninstallModes) {
  // One way to uninstall and what remains. When the trash fails, both results stay true: the
  // extension is kept rather than dropped from the list while its file still lies there.
  struct Case {
    ExtensionManager::UninstallMode mode;
    bool trash_works;
    bool listed_after;
    bool file_after;
  };
  const Case cases[] = {
      {ExtensionManager::REMOVE_PERMANENT, true, false, false},
      {ExtensionManager::KEEP_FILE, true, false, true},
      {ExtensionManager::FILE_TO_BIN, true, false, false},
      {ExtensionManager::FILE_TO_BIN, false, true, true},
  };
  for (const Case& c : cases) {
    // Folds both inputs into one number for the failure message; the last digit tells the two
    // FILE_TO_BIN cases apart.
    SCOPED_TRACE(int(c.mode) * 10 + c.trash_works);
    const QString path = write_package(QDir(folder()).filePath("u.zip"), package("u", manifest("u")));
    ConsoleCapture console;
    Extensions& m = start();
    QStringList trashed;
    // Stands in for the real trash, so the test does not depend on the desktop or fill its bin. It
    // returns false and sets the error code to report a failure. The code 13 has no meaning here
    // beyond being looked for on the console afterwards.
    m.move_to_trash = [&](const QString& p, int* error) {
      if (!c.trash_works) {
        *error = 13;
        return false;
      }
      trashed.append(p);
      return QFile::remove(p);
    };
    QSignalSpy uninstalled(&m, &ExtensionManager::extension_uninstalled);
    // Set to a valid index so that the change to -1 can be seen; after a failed uninstall the
    // selection must still be 0.
    m.extension_selected = 0;
    m.uninstall_extension("u.zip", c.mode);
    EXPECT_EQ(m.extension("u.zip") != nullptr, c.listed_after);
    EXPECT_EQ(QFile::exists(path), c.file_after);
    EXPECT_EQ(uninstalled.size(), c.listed_after ? 0 : 1);
    EXPECT_EQ(m.extension_selected, c.listed_after ? 0 : -1);
    if (!c.trash_works) {
      EXPECT_TRUE(ConsoleCapture::lines().contains("13"));
    }
    if (c.mode == ExtensionManager::FILE_TO_BIN && c.trash_works) {
      // The hook is given the absolute path, and is called once.
      EXPECT_EQ(trashed, QStringList{QDir(folder()).absoluteFilePath("u.zip")});
    }
    manager.reset();
    QFile::remove(path);
  }
}

// After an abnormal end: one suspect is moved aside and not loaded; several load disabled.
TEST_F(ExtensionsTest, CrashMonitorAfterAnAbnormalEnd) {
  // Writes the record that a crashed session would have left, as a text list such as ["a.zip"],
  // the form the manager itself writes.
  const auto write_monitor = [](const QStringList& names) {
    QDir().mkpath(folder());
    QVariantList list;
    for (const QString& n : names) list.append(n);
    kavlen_test::write_file(Extensions::MONITORING_PATH(),
                            (VariantText::to_text(QVariant(list)) + "\n").toUtf8());
  };
  for (const QString& name : QStringList{"a", "b"}) {
    write_package(QDir(folder()).filePath(name + ".zip"),
                  package(name, manifest(name, "\"nodes\": [\"Main.js\"]"), {{"Main.js", kReadyScene}}));
    // Both are enabled in the config, so a package that does not run in the blocks below was held
    // back by the crash handling and not by its own state.
    set_enabled_in_config(name, true);
  }

  {
    SCOPED_TRACE("one suspect");
    write_monitor({"a.zip"});
    // The record counts only together with the marker of a session that did not end normally. The
    // "normal end" block removes that marker and gets no error.
    leave_stale_marker();
    Extensions& m = start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(),
              QStringLiteral("A Faulty extension was found in previous session:\na.zip\nIt will be "
                             "moved to:\n%1")
                  .arg(QDir(Extensions::BUG_EXTENSIONS_PATH()).absolutePath()));
    EXPECT_TRUE(QFile::exists(QDir(Extensions::BUG_EXTENSIONS_PATH()).filePath("a.zip")));
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("a.zip")));
    EXPECT_EQ(m.extension("a.zip"), nullptr);
    // Only the named suspect is moved; the other package loads as usual.
    EXPECT_NE(m.extension("b.zip"), nullptr);
    EXPECT_FALSE(QFile::exists(Extensions::MONITORING_PATH())) << "read and deleted";
    manager.reset();
    // Puts the package back, as the next block needs both in the folder. The manager is destroyed
    // first so that it does not see the file return.
    QFile::rename(QDir(Extensions::BUG_EXTENSIONS_PATH()).filePath("a.zip"),
                  QDir(folder()).filePath("a.zip"));
  }
  {
    SCOPED_TRACE("two suspects");
    // All blocks run in one process and share Global, so the answer found for the last session has
    // to be dropped before a new marker can be judged.
    Global::instance().forget_session_crash_answer();
    errors.clear();
    write_monitor({"a.zip", "b.zip"});
    leave_stale_marker();
    Extensions& m = start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(),
              "Previous session crashed, extensions are automatically disabled as a precausion");
    // With two names the culprit is unknown, so neither file is moved. Both are switched off, and
    // the config is changed too, so they stay off at the next start.
    for (const QString& name : QStringList{"a", "b"}) {
      ASSERT_NE(m.extension(name + ".zip"), nullptr);
      EXPECT_FALSE(m.extension(name + ".zip")->enabled());
      EXPECT_EQ(enabled_in_config(name), QVariant(false));
    }
    // Scenes come one frame after the start; waiting two makes sure that a late one would have
    // shown up.
    frames(2);
    EXPECT_TRUE(m.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    manager.reset();
  }
  {
    SCOPED_TRACE("a name that climbs out");
    Global::instance().forget_session_crash_answer();
    errors.clear();
    const QString victim = QDir(data_dir.path()).filePath("victim.zip");
    kavlen_test::write_file(victim, "mine");
    // The record is a plain file, so a name in it may point out of the extensions folder. Only the
    // base name may be used when the suspect is moved.
    write_monitor({"../victim.zip"});
    leave_stale_marker();
    start();
    EXPECT_TRUE(QFile::exists(victim));
    ASSERT_EQ(errors.size(), 1);
    // The line break directly before the name shows that "../" was cut off before the name was
    // used in the message.
    EXPECT_TRUE(errors.first().contains("\nvictim.zip\n"));
    manager.reset();
  }
  {
    SCOPED_TRACE("normal end");
    Global::instance().forget_session_crash_answer();
    errors.clear();
    write_monitor({"b.zip"});
    // No marker means the last session ended properly, so the left-over record must neither blame
    // b.zip nor fill prev_damaged_extensions.
    QFile::remove(Global::RUNNING_FILE_PATH());
    set_enabled_in_config("b", false);
    Extensions& m = start();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_NE(m.extension("b.zip"), nullptr);
    EXPECT_TRUE(m.prev_damaged_extensions.isEmpty());
  }
}

// Only live scenes make a suspect: disabling never records one, and a normal end clears them.
TEST_F(ExtensionsTest, SuspectsAreTheLoadingAndTheRunning) {
  write_package(QDir(folder()).filePath("s.zip"),
                package("s", manifest("s", "\"nodes\": [\"Main.js\"]"), {{"Main.js", kReadyScene}}));
  Extensions& m = start();
  EXPECT_TRUE(m.damaged_extensions.isEmpty());
  Extensions::Extension* e = m.extension("s.zip");
  ASSERT_NE(e, nullptr);
  e->set_enabled(false);
  m.enable_extension(e);
  frames(2);
  EXPECT_TRUE(m.damaged_extensions.isEmpty()) << "a disabled extension is never blamed";
  e->set_enabled(true);
  m.enable_extension(e);
  frames(1);
  EXPECT_EQ(m.damaged_extensions, QStringList{"s.zip"});
  // The record on disk must match the list in memory while the scene lives, because after a crash
  // the file is all that the next start can read.
  EXPECT_EQ(kavlen_test::read_all(Extensions::MONITORING_PATH()).trimmed(), "[\"s.zip\"]");
  // Destroying the manager is the normal end: the record is deleted, and the references m and e
  // are no longer valid from here on.
  manager.reset();
  EXPECT_FALSE(QFile::exists(Extensions::MONITORING_PATH())) << "cleared at a normal end";

  // A scene freed while its extension runs (a panel the program takes away) leaves the tree: the
  // record goes with it. Scripts themselves cannot free it (the engine hides deleteLater).
  Extensions& again = start();
  again.extension("s.zip")->set_enabled(true);
  again.enable_extension(again.extension("s.zip"));
  frames(1);
  ASSERT_EQ(again.damaged_extensions, QStringList{"s.zip"});
  // The call must end in a script error, so the scene is still there for the lines below.
  EXPECT_TRUE(
      again.runtime("s.zip")->engine()->evaluate("api.get_main_nodes('s')[0].deleteLater()").isError());
  const QList<QObject*> scenes = ExtensionsApi::instance().get_main_nodes("s");
  ASSERT_EQ(scenes.size(), 1);
  // Deleted directly, so the scene leaves the tree at once and the record can be checked without
  // letting a frame pass.
  delete scenes.first();
  EXPECT_TRUE(again.damaged_extensions.isEmpty());
}

// wait_frame resolves two frames later; a handler left over after disabling does nothing and
// says so once; the engine goes at the end of the frame.
TEST_F(ExtensionsTest, FrameWaitsAndLeftoverHandlers) {
  // Two waits are started in the same _ready to show that both are resolved in the same frame and
  // in the order in which they were made.
  const QByteArray script =
      "function _ready() {\n"
      "  api.wait_frame().then(function () { api.add_action('Waited', 'two'); });\n"
      "  api.wait_frame().then(function () { api.add_action('Waited', 'again'); });\n"
      "}\n";
  write_package(QDir(folder()).filePath("w.zip"),
                package("w", manifest("w", "\"nodes\": [\"Main.js\"]"), {{"Main.js", script}}));
  set_enabled_in_config("w", true);
  ConsoleCapture console;
  Extensions& m = start();
  // The first frame instances the scene and runs _ready, which starts the waits. The second frame
  // is only one later, so the history is still empty; the third is two later and brings both
  // entries.
  frames(1);
  ASSERT_NE(m.runtime("w.zip"), nullptr);
  frames(1);
  EXPECT_TRUE(ExtensionsApi::instance()._action_history.value("w").isEmpty());
  frames(1);
  EXPECT_EQ(ExtensionsApi::instance()._action_history.value("w"),
            (QStringList{"Waited/two", "Waited/again"}));

  // Waiting again and keeping a handler, then disabled before the frames pass.
  QPointer<ExtensionRuntime> runtime = m.runtime("w.zip");
  QJSValue wait =
      runtime->engine()->evaluate("api.wait_frame().then(function () { api.add_action('Late', 'x'); })");
  ASSERT_FALSE(wait.isError());
  // A function kept on the C++ side, like a handler that a signal might still call after its
  // extension was disabled.
  const QJSValue handler = runtime->engine()->evaluate("(function () { api.add_action('Handler', 'x'); })");
  ASSERT_TRUE(handler.isCallable());
  // Called once while the extension is enabled, to prove that the handler works; otherwise its
  // silence after disabling would show nothing.
  runtime->call(handler);
  EXPECT_TRUE(ExtensionsApi::instance()._action_history.value("w").contains("Handler/x"));
  m.extension("w.zip")->set_enabled(false);
  m.enable_extension(m.extension("w.zip"));
  ASSERT_FALSE(runtime.isNull()) << "the engine stays until the end of the frame";
  // Drops what was recorded so far, so that the empty history below can only mean that the two
  // late calls did nothing.
  ExtensionsApi::instance().clear_history("w");
  runtime->call(handler);
  runtime->call(handler);
  EXPECT_TRUE(ExtensionsApi::instance()._action_history.value("w").isEmpty());
  EXPECT_EQ(ConsoleCapture::count("Extension w is disabled"), 1);
  // Three frames are more than the two that wait_frame needs, so the pending wait would have added
  // "Late/x" by now if it had outlived the disabling.
  frames(3);
  EXPECT_TRUE(runtime.isNull());
  EXPECT_FALSE(ExtensionsApi::instance()._action_history.value("w").contains("Late/x"));
}

// A bare engine: no file, network or process objects.
TEST_F(ExtensionsTest, TheEngineIsBare) {
  // The runtime works without a manager or a package; an empty resource set and a name are enough.
  ExtensionResources resources;
  ExtensionRuntime runtime("bare", resources);
  for (const char* name : {"XMLHttpRequest", "Qt", "require", "process", "fetch", "importScripts"}) {
    // typeof gives "undefined" for a name that does not exist instead of throwing, so each name
    // can be asked for directly.
    EXPECT_EQ(runtime.engine()->evaluate(QStringLiteral("typeof ") + name).toString(), "undefined") << name;
  }
  EXPECT_EQ(runtime.engine()->evaluate("api.extension_name").toString(), "bare");
  EXPECT_EQ(runtime.engine()->evaluate("api.get_api_version()").toInt(), ExtensionsApi::get_api_version());
}

// Opening or dropping a package asks first; accepted, it installs disabled.
TEST_F(ExtensionsTest, OpenedPackageAsksBeforeInstalling) {
  QWidget window;
  // Built by hand because start() takes no window, and the question box is looked up as a child of
  // this one.
  manager = std::make_unique<Extensions>(&window);
  manager->ready();
  const QString outside = write_package(
      QDir(data_dir.path()).filePath("downloads/opened.zip"),
      package("opened", manifest("opened", "\"nodes\": [\"Main.js\"]"), {{"Main.js", kReadyScene}}));
  // The config already says true, as it might after an earlier install. The package must still
  // come in disabled and the stored value must be overwritten.
  set_enabled_in_config("opened", true);
  // Refusal comes first: the folder is still empty then, so the check after Cancel really shows
  // that nothing was installed.
  for (const bool accept : {false, true}) {
    manager->ask_to_install(outside);
    auto* box = window.findChild<QMessageBox*>("InstallExtensionConfirmation");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("opened.zip"));
    EXPECT_TRUE(box->text().contains("It stays disabled until you enable it"));
    QTest::mouseClick(box->button(accept ? QMessageBox::Ok : QMessageBox::Cancel), Qt::LeftButton);
    // Lets the answer take effect and the closed box go away before the next pass searches for a
    // box of the same name.
    drain();
    EXPECT_EQ(manager->extension("opened.zip") != nullptr, accept);
  }
  EXPECT_FALSE(manager->extension("opened.zip")->enabled()) << "stored true, but installed now";
  EXPECT_EQ(enabled_in_config("opened"), QVariant(false));
  frames(2);
  EXPECT_TRUE(ExtensionsApi::instance().get_main_nodes("opened").isEmpty());
  // The manager would otherwise outlive the window it was given, which is a local of this test and
  // goes at its end.
  manager.reset();
}

// The preferences window lies below the manager and reaches it only through the hooks the
// manager sets: its page lists the packages, and the reset removes every one of them.
TEST_F(ExtensionsTest, PreferencesWindowHostsThePageAndItsResetRemovesEveryPackage) {
  write_package(QDir(folder()).filePath("one.zip"), package("one", manifest("one")));
  write_package(QDir(folder()).filePath("two.zip"), package("two", manifest("two")));
  Extensions& m = start();
  ASSERT_EQ(m.extension_keys().size(), 2);
  // Must come before the dialog is built, as the dialog has the extensions page only when the
  // hooks are set; the last check shows the other case.
  Extensions::connect_preferences_window(&m);
  {
    PreferencesDialog dialog;
    auto* content = dialog.page("Extensions")->findChild<ExtensionsPreferences*>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->installed_extensions()->count(), 2);
    // Every other reset option is switched off, so the reset touches the packages alone.
    for (QCheckBox* box : dialog.page("Reset")->findChildren<QCheckBox*>())
      box->setChecked(box->objectName() == QLatin1String("RemoveAllExtensions"));
    // Called directly, as if the user had confirmed, so no question box has to be answered.
    dialog._on_reset_options_confirmation_confirmed();
    drain();
    EXPECT_TRUE(m.extension_keys().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("one.zip")));
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("two.zip")));
    // The page that is already open must follow the removal, not just the manager.
    EXPECT_EQ(content->installed_extensions()->count(), 0);
  }
  // The hooks refer to this manager and are not bound to the test, so they are cleared before it
  // goes; a later window would otherwise reach a destroyed object.
  Extensions::connect_preferences_window(nullptr);
  PreferencesDialog without;
  EXPECT_EQ(without.page("Extensions")->findChild<ExtensionsPreferences*>(), nullptr);
}
