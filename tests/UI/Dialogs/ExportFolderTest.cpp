/*
 * Checks which folder an export starts in when the configured, stored or home folder is missing,
 * and that an export really writes there. The fixture builds a throwaway root with its own HOME,
 * so the results don't depend on the machine. Each test creates a project, makes it current in
 * Global and then opens an ExportDialog, because the dialog works on the current project. Global,
 * Export, HOME and the encoder check are process-wide, so TearDown puts them back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "Classes/ModelTestUtil.h"
#include "Services/Export.h"
#include "Services/Global.h"
#include "UI/Dialogs/ExportDialog.h"

namespace {

// The folder a first export starts in, with the configured folder, the project's file and the
// home folder present or not.
class ExportFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    model_test::reset_global();
    Export::instance().reset_settings();
    // A static hook shared by the dialogs of the whole process; this stub reports an encoder
    // whatever the machine has.
    ExportDialog::encoder_check = [] { return true; };
    previous_home = qgetenv("HOME");
    // Only these three folders exist under the root. The cases rely on "gone", "missing" and a
    // desktop folder in this home being absent.
    QDir().mkpath(path("home"));
    QDir().mkpath(path("configured"));
    QDir().mkpath(path("files"));
    qputenv("HOME", path("home").toLocal8Bit());
  }
  void TearDown() override {
    // The dialog goes first, while the project it was opened on is still in Global.
    dialog.reset();
    qputenv("HOME", previous_home);
    Global::instance().config_cache.set_value("data", "current_dir", QVariant());
    ExportDialog::encoder_check = &ExportDialog::default_encoder_check;
    Export::instance().reset_settings();
    model_test::reset_global();
  }
  QString path(const QString& name) const { return QDir(root.path()).filePath(name); }
  void set_current_dir(const QString& folder) {
    // An empty name stores an invalid QVariant, which stands for no configured folder.
    Global::instance().config_cache.set_value("data", "current_dir",
                                              folder.isEmpty() ? QVariant() : QVariant(folder));
  }

  QTemporaryDir root;
  QByteArray previous_home;
  std::unique_ptr<ExportDialog> dialog;
};

}  // namespace

TEST_F(ExportFolderTest, NewProjectsAndTheDialogStartInAFolderThatExists) {
  struct Case {
    const char* current_dir;  // "" for none; names are inside the test's folder
    const char* made_with;    // the new project's folder; null: not checked
    const char* stored;       // the folder the project holds when the dialog opens; "" keeps it
    const char* project_file;
    const char* offered;      // what the dialog offers
  };
  const Case cases[] = {
      {"configured", "configured", "", "", "configured"},
      {"gone", "home", "", "", "home"},
      {"", nullptr, "", "", "home"},  // no key: the desktop, which this home lacks
      // A file opened from another machine keeps a folder that is not here.
      {"configured", "configured", "gone", "files/a.kvl", "files"},
      {"configured", "configured", "gone", "", "home"},
      {"configured", "configured", "files", "", "files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current_dir) + " / " + c.stored + " / " + c.project_file);
    model_test::reset_global();
    // Must come before make_project, since the folder a new project receives is checked against
    // this setting.
    set_current_dir(*c.current_dir ? path(c.current_dir) : QString());
    auto project = model_test::make_project(1, "p", QSize(2, 2));
    if (c.made_with) EXPECT_EQ(project->export_directory_path, path(c.made_with));
    // Replaces the folder given at creation, as loading a saved project would. In the fourth case
    // the project is made with "configured", then holds "gone", and the dialog falls back to
    // "files", where its project file lies.
    if (*c.stored) project->export_directory_path = path(c.stored);
    if (*c.project_file) project->save_path = path(c.project_file);
    Global::instance().projects.append(project);
    Global::instance().set_current_project_index(0);
    dialog = std::make_unique<ExportDialog>();
    dialog->popup();
    // Opening the dialog also updates the project itself, not just the text field.
    EXPECT_EQ(project->export_directory_path, path(c.offered));
    // The field holds a full file path, so absolutePath drops the file name before comparing.
    EXPECT_EQ(QFileInfo(dialog->path_line_edit->text()).absolutePath(), path(c.offered));
    dialog.reset();
  }
}

TEST_F(ExportFolderTest, AFreshHomeExportsAndATypedMissingFolderIsStillRefused) {
  auto project = model_test::make_project(1, "p", QSize(2, 2));
  project->file_name = "art";
  Global::instance().projects.append(project);
  Global::instance().set_current_project_index(0);
  dialog = std::make_unique<ExportDialog>();
  dialog->popup();
  QTest::mouseClick(dialog->export_button, Qt::LeftButton);
  EXPECT_FALSE(dialog->path_validation_alert->isVisible());
  EXPECT_TRUE(QFile::exists(QDir(path("home")).filePath("art.png")));

  dialog->popup();
  // A typed folder gets no fallback, unlike a stale stored one: the alert shows and no file is
  // written.
  dialog->path_line_edit->setText(QDir(path("home")).filePath("missing/art.png"));
  QTest::mouseClick(dialog->export_button, Qt::LeftButton);
  EXPECT_TRUE(dialog->path_validation_alert->isVisible());
  EXPECT_EQ(dialog->path_validation_alert->text(), "Directory path is not valid!");
  EXPECT_FALSE(QFile::exists(QDir(path("home")).filePath("missing/art.png")));
}
