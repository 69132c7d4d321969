/*
 * Checks the Project menu from its place in the menu bar down to the effect of its commands. The
 * first test compares the order of the items and what happens when a command is withdrawn and
 * registered again, the second opens dialogs by command name, and the third takes one command
 * through dialog, save, a separate run of the program and undo. All three begin with a shown and
 * active window, and reach menus and dialogs as children of that window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Main/Main.h"
#include "MainTestFixture.h"
#include "Platform/ShortcutManager.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Dialogs/ImageEffects/FlipImageDialog.h"
#include "UI/Dialogs/ImageEffects/OffsetScaleImage.h"
#include "UI/Dialogs/ImageEffects/RotateImage.h"
#include "UI/Dialogs/ImageEffects/ScaleImage.h"
#include "UI/Dialogs/ProjectProperties.h"

namespace {

class MainProjectMenuTest : public main_test::MainFixture {
 protected:
  // Shows the window and waits until it is active, since the undo key sent in the last test is
  // meant for an active window. The wait is checked with EXPECT because ASSERT returns without a
  // value and cannot be used in a function that returns a reference.
  Main& start_active() {
    Main& w = start();
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }
  static QMenu* project_menu(Main& w) { return w.findChild<QMenu*>(QStringLiteral("ProjectMenu")); }
  static QAction* action(const char* name) { return Global::instance().shortcuts->get_qaction(name); }
};

}  // namespace

// Compares action pointers and not texts, so both the identity and the order of the entries are
// fixed.
TEST_F(MainProjectMenuTest, FollowsSelectAndListsItsItemsInOrder) {
  Main& w = start_active();
  QMenu* menu = project_menu(w);
  ASSERT_TRUE(menu);
  const QList<QAction*> bar = w.findChild<QMenuBar*>(QStringLiteral("TopMenuContainer"))->actions();
  const qsizetype select = bar.indexOf(w.findChild<QMenu*>(QStringLiteral("SelectMenu"))->menuAction());
  // indexOf gives -1 for a missing entry, and select + 1 would then quietly compare the first menu
  // of the bar.
  ASSERT_GE(select, 0);
  EXPECT_EQ(bar.value(select + 1), menu->menuAction());
  QMenu* color_mode = menu->findChild<QMenu*>(QStringLiteral("color_mode_submenu"));
  ASSERT_TRUE(color_mode);
  // A submenu appears in its parent's list as its menuAction(), so that is what stands in second
  // place here.
  const QList<QAction*> full{action("project_properties"), color_mode->menuAction(), action("resize_canvas"),
                             action("scale_image"),        action("crop_to_selection"),
                             action("crop_to_content")};
  EXPECT_EQ(menu->actions(), full);
  // A command that goes away leaves its place; registered again, it takes it back.
  Commands::instance().unregister_command(QStringLiteral("scale_image"));
  EXPECT_FALSE(menu->actions().contains(action("scale_image")));
  EXPECT_EQ(menu->actions().size(), full.size() - 1);
  // An empty handler is enough, because only the presence and place of the entry are checked.
  Commands::instance().register_command(QStringLiteral("scale_image"), [] {});
  EXPECT_EQ(menu->actions(), full);
}

// Triggers each command by name and expects its dialog to be visible as soon as the call returns.
TEST_F(MainProjectMenuTest, TransformCommandsOpenTheirDialogs) {
  Main& w = start_active();
  struct Case {
    const char* command;
    // A plain function pointer, so the table's lambdas capture nothing and spell out QDialog* as
    // return type; left to deduce it, each would return its own dialog class and not convert.
    QDialog* (*find)(Main&);
  };
  const Case cases[] = {
      {"mirror_image", [](Main& m) -> QDialog* { return m.findChild<FlipImageDialog*>(); }},
      {"offset_image", [](Main& m) -> QDialog* { return m.findChild<OffsetScaleImage*>(); }},
      {"rotate_image", [](Main& m) -> QDialog* { return m.findChild<RotateImage*>(); }},
      {"project_properties", [](Main& m) -> QDialog* { return m.findChild<ProjectProperties*>(); }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Commands::instance().trigger(c.command)) << c.command;
    // The lookup comes after the trigger, so it also finds a dialog that is created only on
    // demand.
    QDialog* dialog = c.find(w);
    ASSERT_TRUE(dialog) << c.command;
    EXPECT_TRUE(dialog->isVisible()) << c.command;
    // Each dialog is closed before the next command runs, so no two of them are open together.
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
  }
}

// As a user: a project file opened, Project > Scale Image at 200 %, File > Save; the program
// then reads the doubled size from the saved file, and the undo key brings the old size back.
TEST_F(MainProjectMenuTest, ScaleImageFromTheMenuThenSaveAndUndo) {
  Main& w = start_active();
  QTemporaryDir dir;
  const QString fixture = QDir(dir.path()).filePath("fixture.kvl");
  {
    // The block ends the local project's life before the file is opened, so what follows works on
    // the loaded project alone.
    auto project = model_test::make_project(1, "p", QSize(8, 6));
    project->frames[0]->cels[0]->get_image()->image.fill(QColor(10, 200, 30, 255));
    ASSERT_TRUE(OpenSave::instance().save_kvl_file(fixture, false, false, project.get()));
  }
  OpenSave::instance().open_kvl_file(fixture);
  drain();
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project);
  ASSERT_EQ(project->size(), QSize(8, 6));

  QMenu* menu = project_menu(w);
  ASSERT_TRUE(menu);
  QAction* scale = nullptr;
  // The action is taken from the menu's own list, so the test stops if the command exists but is
  // not offered there.
  for (QAction* a : menu->actions())
    if (a == action("scale_image")) scale = a;
  ASSERT_TRUE(scale);
  scale->trigger();
  auto* dialog = w.findChild<ScaleImage*>();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->isVisible());
  // Only the width is set: 200 % takes 8 to 16, and the height must follow from 6 to 12 by itself.
  dialog->width_percent()->setValue(200);
  EXPECT_EQ(dialog->height_value()->value(), 12);
  dialog->accept();
  ASSERT_EQ(project->size(), QSize(16, 12));

  const QString saved = QDir(dir.path()).filePath("saved.kvl");
  // The project has a file already: Save as asks where.
  QAction* save = action("save_file_as");
  ASSERT_TRUE(w.findChild<QMenu*>(QStringLiteral("FileMenu"))->actions().contains(save));
  ASSERT_TRUE(save);
  save->trigger();
  ASSERT_TRUE(w.save_sprite_dialog->isVisible());
  w.save_sprite_dialog->selectFile(saved);
  // accept() is protected in QFileDialog, so it is called by name through the meta-object, which
  // does not apply C++ access rules.
  QMetaObject::invokeMethod(w.save_sprite_dialog, "accept");
  drain();
  ASSERT_TRUE(QFileInfo::exists(saved));

  const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("../kavlen");
  if (QFileInfo(program).isExecutable()) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child process is handed the fixture's own data directory through its environment.
    env.insert("KAVLEN_USER_DATA_DIR", data_dir.path());
    process.setProcessEnvironment(env);
    process.start(program, {"--headless", "--quit", saved, "--size"});
    ASSERT_TRUE(process.waitForFinished(30000));
    // The match is exact, newline included, so anything else the program printed to standard
    // output would fail it.
    EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardOutput()), "(16, 12)\n");
  } else {
    // A missing program counts as a failure and not as a skip, but the test still goes on to the
    // undo step.
    ADD_FAILURE() << "kavlen is not built";
  }

  // One undo must restore both dimensions, and it must still work after the project has been saved
  // under another name.
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(project->size(), QSize(8, 6));
}
