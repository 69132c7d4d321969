/*
 * Runs script extensions inside the real main window and checks that what they add appears, works
 * and disappears again. Fixture folders are zipped, installed and enabled through the extension
 * manager, while the panel tests skip the manager and evaluate script against an API handle in an
 * engine of their own. Both ways leave traces in the shared action history, which pairs additions
 * with removals and is how leftovers are noticed. Additions and removals can be deferred, so the
 * tests drain pending work before they look at the window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QTabWidget>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "HandleExtensions/Extensions.h"
#include "HandleExtensions/ExtensionsTestSupport.h"
#include "Main/MainTestFixture.h"
#include "Main/WindowCommands.h"
#include "Platform/UndoRedo.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Platform/ZipWriter.h"
#include "Services/Export.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/PanelAPI.h"
#include "Services/OpenSave.h"
#include "TestSupport/Screenshots.h"
#include "TestSupport/TestPaths.h"
#include "Tools/Tools.h"

using extensions_test::ConsoleCapture;

namespace {

// The real main window with the extension manager, as the program starts them.
class ExtensionServicesEndToEndTest : public main_test::MainFixture {
 protected:
  // The order matters. The menu hook and the action history are shared state that outlives a test,
  // so both are reset here, and the manager, which holds the window's pointer, is destroyed and
  // its pending work drained before the base class takes the window down.
  void TearDown() override {
    PanelAPI::connect_window_menu(nullptr);
    manager.reset();
    drain();
    ExtensionsApi::instance()._action_history.clear();
    MainFixture::TearDown();
  }
  // Packs a fixture folder of tests/data/extensions and installs it, enabled.
  Extensions::Extension* install(const QString& name) {
    const QString zip = QDir(data_dir.path()).filePath("downloads/" + name + ".zip");
    QDir().mkpath(QFileInfo(zip).absolutePath());
    ZipWriter writer(zip);
    const QDir source(kavlen_test::data_path("extensions/" + name));
    for (const QString& file : source.entryList(QDir::Files)) {
      QFile f(source.filePath(file));
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      writer.add_entry("src/Extensions/" + name + "/" + file, f.readAll());
    }
    // The archive has to be committed before the manager opens it.
    EXPECT_TRUE(writer.commit());
    manager->install_extension(zip);
    Extensions::Extension* e = manager->extension(name + ".zip");
    // Null means the package was not accepted. Callers assert on it, as everything after needs the
    // extension.
    if (!e) return nullptr;
    // The flag only records the wish; enable_extension() acts on it. Disabling uses the same pair
    // of calls with false.
    e->set_enabled(true);
    manager->enable_extension(e);
    // Several rounds, because work run in a frame can post events and those can in turn ask for
    // another frame.
    for (int i = 0; i < 3; ++i) {
      FrameScheduler::instance()->process_frame();
      QCoreApplication::processEvents();
    }
    return e;
  }
  // The window as the program starts it: its Window menu hears the panels extensions add.
  Main* window_with_menu() {
    Main* w = shown_window();
    // Sets a hook that is shared by the whole process, so it has to be cleared with nullptr before
    // the window goes.
    if (w) PanelAPI::connect_window_menu(w->findChild<WindowCommands*>());
    return w;
  }
  static QStringList labels(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out.append(a->text());
    return out;
  }
  // Returns null when no item has this text, which the tests also use as proof that an item was
  // removed.
  static QAction* action(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
    }
    return nullptr;
  }
  std::unique_ptr<Extensions> manager;
};

}  // namespace

TEST_F(ExtensionServicesEndToEndTest, FixtureAddsItsPartsAndRemovesThemAll) {
  Main* w = window_with_menu();
  ASSERT_NE(w, nullptr);
  // The window run of the suite asks for the X11 platform: make sure it got it.
  if (qEnvironmentVariable("QT_QPA_PLATFORM") == "xcb") EXPECT_EQ(QGuiApplication::platformName(), "xcb");
  manager = std::make_unique<Extensions>(w);
  manager->ready();
  drain();
  // Captures from before the install, so that the extension's own messages can be printed when an
  // assertion below fails.
  ConsoleCapture console;
  Extensions::Extension* painter = install("painter");
  ASSERT_NE(painter, nullptr) << ConsoleCapture::lines().join('\n').toStdString();

  QMenu* file = Global::instance().top_menu_container->findChild<QMenu*>("FileMenu");
  ASSERT_NE(file, nullptr);
  QAction* item = action(file, "Paint Red");
  ASSERT_NE(item, nullptr) << ConsoleCapture::lines().join('\n').toStdString();
  EXPECT_TRUE(Tools::instance().find_tool("Stamp"));
  // The extension's format gets its number at run time, so it is looked up by name, with -1
  // standing for not registered. The same number selects the format for the export below.
  const int format = Export::instance().custom_file_formats.value("RED_PNG", -1);
  ASSERT_GE(format, 0);
  auto* window = static_cast<Main*>(w);
  const QList<QTabWidget*> stacks = window->main_ui->get_tab_stacks();
  ASSERT_FALSE(stacks.isEmpty());
  EXPECT_EQ(stacks.first()->widget(0)->objectName(), "RedPanel") << "first tab of the first panel";
  EXPECT_TRUE(stacks.first()->widget(0)->isVisible());
  // The Panels submenu lists the new panel, and still not the tiles panel that the window has.
  QMenu* panels = w->findChild<WindowCommands*>()->panels_submenu();
  ASSERT_NE(window->main_ui->get_panel("Tiles"), nullptr);
  EXPECT_TRUE(labels(panels).contains("RedPanel")) << labels(panels).join(',').toStdString();
  EXPECT_FALSE(labels(panels).contains("Tiles"));
  bool has_import = false;
  for (const auto& [name, id] : OpenSave::instance().custom_import_names) has_import |= name == "Red import";
  EXPECT_TRUE(has_import);

  // Picking the item runs the handler: the current cel turns red in one undo step.
  Project* project = Global::instance().current_project();
  ASSERT_NE(project, nullptr);
  const int steps = project->undo_redo->get_history_count();
  item->trigger();
  // Exactly one more step: a handler that recorded each change separately would leave the user
  // several undos for one command.
  EXPECT_EQ(project->undo_redo->get_history_count(), steps + 1);
  const QImage pixels = project->get_current_cel()->get_image()->image;
  // Opposite corners are sampled, so a fill that stopped short of the full size would be noticed.
  EXPECT_EQ(pixels.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(pixels.pixelColor(pixels.width() - 1, pixels.height() - 1), QColor(255, 0, 0));

  // The screenshot: the File menu open over the window.
  stacks.first()->setCurrentIndex(0);
  // popup() returns at once, whereas exec() would block the test until the menu closed.
  file->popup(w->mapToGlobal(QPoint(10, 30)));
  QCoreApplication::processEvents();
  const QString shots = kavlen_test::screenshot_dir(QDir::temp().filePath("kavlen-screens"));
  QDir().mkpath(shots);
  QImage shot = w->grab().toImage();
  {
    // The open menu is a window of its own and is missing from the grab, so it is painted in at
    // its place. The inner scope ends the painter before the image is saved.
    QPainter painter(&shot);
    painter.drawPixmap(w->mapFromGlobal(file->pos()), file->grab());
  }
  kavlen_test::save_screenshot(shot, "extension-menu", shots);
  file->hide();

  // Exporting in its format writes a file that identify reads.
  const QString out_dir = QDir(data_dir.path()).filePath("out");
  QDir().mkpath(out_dir);
  project->export_directory_path = out_dir;
  project->file_name = "red";
  project->file_format = format;
  EXPECT_TRUE(Export::instance().external_export(project));
  const QString written = QDir(out_dir).filePath("red.red");
  ASSERT_TRUE(QFile::exists(written)) << QDir(out_dir).entryList().join(',').toStdString();
  // The suffix is the extension's own, so an independent program checks the content. For a project
  // of 64 by 64 pixels it has to print "PNG 64 64".
  QProcess identify;
  identify.start("identify", {"-format", "%m %w %h", written});
  ASSERT_TRUE(identify.waitForFinished(20000));
  EXPECT_EQ(identify.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(),
            QString("PNG %1 %2").arg(project->size().width()).arg(project->size().height()));

  // Disabling removes everything it added and warns about nothing.
  console.lines().clear();
  painter->set_enabled(false);
  manager->enable_extension(painter);
  drain();
  // Objects given to deleteLater() wait for this event type, which is sent here explicitly so that
  // they are really gone before the lookups.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ConsoleCapture::has("which are not removed properly"));
  EXPECT_EQ(action(file, "Paint Red"), nullptr);
  EXPECT_FALSE(Tools::instance().find_tool("Stamp"));
  EXPECT_EQ(window->main_ui->get_panel("RedPanel"), nullptr);
  EXPECT_FALSE(labels(panels).contains("RedPanel"));
  EXPECT_FALSE(Export::instance().custom_file_formats.contains("RED_PNG"));

  // A fixture that leaves its item behind is named.
  Extensions::Extension* leaky = install("leaky");
  ASSERT_NE(leaky, nullptr);
  leaky->set_enabled(false);
  manager->enable_extension(leaky);
  // The history still holds the add_menu call with no matching removal, and the warning names both
  // the extension and that call.
  EXPECT_TRUE(ConsoleCapture::has(
      "Extension: leaky contains actons: [\"MenuAPI/add_menu\"] which are not removed properly"));
}

// A node never added gives both errors; a layout whose root is one tab panel has no place.
TEST_F(ExtensionServicesEndToEndTest, PanelErrors) {
  Main* w = shown_window();
  ASSERT_NE(w, nullptr);
  QJSEngine engine;
  auto* handle = new ExtensionApiHandle("panels", &engine, &engine);
  QJSValue api = engine.newQObject(handle);
  handle->add_sub_interfaces(api);
  engine.globalObject().setProperty("api", api);
  {
    ConsoleCapture console;
    // "s" becomes a global of the engine, so the later script can add the very same slider.
    engine.evaluate(
        "var s = api.general.create_value_slider(); s.objectName = 'Loose';"
        "api.panel.remove_node_from_tab(s);");
    EXPECT_EQ(ConsoleCapture::lines(),
              (QStringList{"Tab containing node: Loose not found", "Tab not found"}));
  }
  DockableContainer* container = static_cast<Main*>(w)->main_ui;
  const QStringList names = container->get_panel_names();
  // All panels sit in one tab panel at the root, so there is no split whose first side could take
  // the node.
  container->set_layout(
      QJsonObject{{"root", QJsonObject{{"type", "tabs"}, {"panels", QJsonArray::fromStringList(names)}}}});
  ConsoleCapture console;
  engine.evaluate("api.panel.add_node_as_tab(s);");
  EXPECT_TRUE(ConsoleCapture::has("No suitable tab found for node placement."));
  EXPECT_EQ(container->get_panel("Loose"), nullptr);
  // A refused addition must not be recorded, or disabling the extension would warn about a panel
  // that was not added.
  EXPECT_TRUE(ExtensionsApi::instance()._action_history.value("panels").isEmpty());
  PanelAPI::connect_window_menu(nullptr);
  EXPECT_FALSE(PanelAPI::panels_changed);
}

// In a layout whose root splits into a split and a tab panel, the node goes first into the tab
// panel reached by first children only (not the shallower one on the root's right), and stays
// there when the layout is applied again.
TEST_F(ExtensionServicesEndToEndTest, PanelGoesToTheTopLeftTabPanelOfASplitLayout) {
  Main* w = window_with_menu();
  ASSERT_NE(w, nullptr);
  DockableContainer* container = w->main_ui;
  const QStringList names = container->get_panel_names();
  // Each of the three tab panels needs at least one panel: the first name, the second, and all the
  // rest.
  ASSERT_GE(names.size(), 3);
  auto tabs = [](const QStringList& panels) {
    return QJsonObject{{"type", "tabs"}, {"panels", QJsonArray::fromStringList(panels)}};
  };
  // The layout bound to the window takes the arrangement, so the re-apply keeps it.
  container->set_layout(QJsonObject{{"root", QJsonObject{{"type", "split"},
                                                         {"orientation", "horizontal"},
                                                         {"ratio", 0.6},
                                                         {"first", QJsonObject{{"type", "split"},
                                                                               {"orientation", "vertical"},
                                                                               {"ratio", 0.5},
                                                                               {"first", tabs({names[0]})},
                                                                               {"second", tabs({names[1]})}}},
                                                         {"second", tabs(names.mid(2))}}}});
  drain();
  QJSEngine engine;
  auto* handle = new ExtensionApiHandle("panels", &engine, &engine);
  QJSValue api = engine.newQObject(handle);
  handle->add_sub_interfaces(api);
  engine.globalObject().setProperty("api", api);
  const QJSValue result = engine.evaluate(
      "var p = api.general.create_value_slider(); p.objectName = 'Placed'; api.panel.add_node_as_tab(p);");
  ASSERT_FALSE(result.isError()) << result.toString().toStdString();
  drain();
  QWidget* placed = container->get_panel("Placed");
  ASSERT_NE(placed, nullptr);
  QTabWidget* holder = nullptr;
  // indexOf() gives -1 for a widget that a stack does not hold, so this finds the one tab panel
  // the node ended up in.
  for (QTabWidget* stack : container->get_tab_stacks()) {
    if (stack->indexOf(placed) >= 0) holder = stack;
  }
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->indexOf(placed), 0);
  EXPECT_GE(holder->indexOf(container->get_panel(names[0])), 0) << "the top-left tab panel";
  // The third name lives in the tab panel to the right of the root. That one is less deep, so a
  // search by depth would have picked it.
  EXPECT_EQ(holder->indexOf(container->get_panel(names[2])), -1);
  EXPECT_FALSE(container->is_panel_hidden("Placed"));
  engine.evaluate("api.panel.remove_node_from_tab(p);");
  drain();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(container->get_panel("Placed"), nullptr);
  // The removal has to cancel the entry made by the addition, leaving nothing recorded for this
  // extension name.
  EXPECT_TRUE(ExtensionsApi::instance()._action_history.value("panels").isEmpty());
  PanelAPI::connect_window_menu(nullptr);
  EXPECT_FALSE(PanelAPI::panels_changed);
}
