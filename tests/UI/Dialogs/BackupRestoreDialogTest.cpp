/*
 * Checks how backup sessions are named, ordered and opened. Folder names of six numbers become
 * dates, and the folder of the running session gets its own label. The fixture points the OpenSave
 * singleton at a temporary folder, in which each test creates its sessions before showing the
 * dialog, since showing reads the folders. Selecting a session then lists its projects.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

#include "Services/OpenSave.h"
#include "TestSupport/Screenshots.h"
#include "UI/Dialogs/BackupRestoreDialog.h"

namespace {

TEST(BackupRestoreDialogTest, SessionNamesAreHumanised) {
  // A fixed time keeps the ages stable. Ages come from the clock fields, not from full elapsed
  // units: 10:59:00 to 11:30:20 is just 31 minutes, but the hours differ by 11 - 10 and it reads
  // "1 hr ago". With equal hours the minutes count, 30 - 5 = 25, and then the seconds, 20 - 5 =
  // 15. A session from another day gets no age.
  const QDateTime now(QDate(2026, 12, 24), QTime(11, 30, 20));
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"2019_12_24_08_05_09", "24 December 2019    "},
      {"2026_12_24_08_05_09", "24 December 2026    (3 hr ago)"},
      {"2026_12_24_10_59_00", "24 December 2026    (1 hr ago)"},
      {"2026_12_24_11_05_09", "24 December 2026    (25 min ago)"},
      {"2026_12_24_11_30_05", "24 December 2026    (15 sec ago)"},
      {"2026_03_05_09_07_02", "5 March 2026    "},
      // Months out of range are clamped.
      {"2020_13_01_00_00_00", "1 December 2020    "},
      {"2020_00_01_00_00_00", "1 January 2020    "},
      // Without six numeric parts the name is listed as it stands.
      {"my backups", "my backups"},
      {"2026_12_24_08_05", "2026_12_24_08_05"},
      {"2026_12_xx_08_05_09", "2026_12_xx_08_05_09"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackupRestoreDialog::humanize_session_name(c.name, now), QString::fromUtf8(c.expected))
        << c.name;
  }
}

// Both replaced values belong to the singleton and have to be restored, or later tests would look
// into a folder that was deleted with temp.
class BackupRestoreFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenSave& os = OpenSave::instance();
    saved_dir = os.BACKUPS_DIRECTORY;
    saved_current = os.current_session_backup;
    os.BACKUPS_DIRECTORY = temp.path();
  }
  void TearDown() override {
    OpenSave& os = OpenSave::instance();
    os.BACKUPS_DIRECTORY = saved_dir;
    os.current_session_backup = saved_current;
  }
  // Creates empty files, as the lists depend on names alone. A failed ASSERT leaves this helper
  // but not the test that called it.
  void folder(const QString& name, const QStringList& files = {}) {
    QDir(temp.path()).mkpath(name);
    for (const QString& f : files) {
      QFile file(QDir(temp.path()).filePath(name + "/" + f));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  QStringList rows(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
    return out;
  }
  QTemporaryDir temp;
  QString saved_dir, saved_current;
};

TEST_F(BackupRestoreFolders, CurrentSessionIsThisRunsFolderNotTheFirstByName) {
  folder("2026_05_01_10_00_00");
  folder("2030_01_01_00_00_00");  // named later, e.g. a clock that was wrong
  folder("2025_02_03_04_05_06", {"(sky backup)-1735689600.125-0", "(sea backup)-1735689601.500-1"});
  // Matched by path. By name this folder is the middle one of three, so taking the first or the
  // last row for the current session would fail.
  OpenSave::instance().current_session_backup = QDir(temp.path()).filePath("2026_05_01_10_00_00");
  BackupRestoreDialog dialog;
  dialog.show();
  const QStringList sessions = rows(dialog.sessions_list());
  ASSERT_EQ(sessions.size(), 3);
  EXPECT_TRUE(sessions[0].startsWith("1 January 2030")) << sessions[0].toStdString();
  EXPECT_EQ(sessions[1], "(Current Session)");
  EXPECT_TRUE(sessions[2].startsWith("3 February 2025"));
  EXPECT_FALSE(dialog.projects_list()->isVisible());
  EXPECT_FALSE(dialog.projects_label()->isVisible());
  // No session is selected after opening, so the projects stay hidden until a row is chosen. Row 2
  // is the 2025 folder, as the newest name comes first.
  dialog.sessions_list()->setCurrentRow(2);
  EXPECT_TRUE(dialog.projects_list()->isVisible());
  EXPECT_TRUE(dialog.projects_label()->isVisible());
  // The autosave's time fraction and index go with the last full stop.
  EXPECT_EQ(rows(dialog.projects_list()),
            QStringList({"(sea backup)-1735689601", "(sky backup)-1735689600"}));
  // Opening again rebuilds the lists and hides the projects.
  dialog.hide();
  dialog.show();
  EXPECT_EQ(dialog.projects_list()->count(), 0);
  EXPECT_FALSE(dialog.projects_list()->isVisible());
}

TEST_F(BackupRestoreFolders, Screenshot) {
  folder("2026_05_01_10_00_00");
  folder("2025_02_03_04_05_06", {"(sky backup)-1735689600.125-0", "(sea backup)-1735689601.500-1"});
  OpenSave::instance().current_session_backup = QDir(temp.path()).filePath("2026_05_01_10_00_00");
  BackupRestoreDialog dialog;
  dialog.show();
  // Row 0 is the current session here, so row 1 brings up the one that has projects.
  dialog.sessions_list()->setCurrentRow(1);
  QTemporaryDir out;
  const QImage image = dialog.grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(kavlen_test::screenshot_dir(out.path()) + "/backup_restore.png"));
}

}  // namespace
