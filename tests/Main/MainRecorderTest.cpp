/*
 * Records a small project through the recorder panel and checks the finished GIF with ffprobe. The
 * test configures the panel, presses its start button, commits undoable edits and presses the same
 * button again. That second press ends the recording and has the GIF made in the folder the
 * recording chose. The ffmpeg path, the project list and the current project live in the Global
 * singleton, so they must be set before the recording starts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include "Classes/AnimationExporters/Ffmpeg.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "MainTestFixture.h"
#include "Platform/Widgets/DockableContainer.h"
#include "UI/Recorder/RecorderPanel.h"
#include "UI/Tabs.h"
#include "UI/UI.h"

namespace {

class MainRecorderTest : public main_test::MainFixture {};

// Start, five edits, Stop with the GIF on: Debian's encoder makes the GIF from a folder whose
// name holds "%d", for a project named with a "%".
TEST_F(MainRecorderTest, RecordsFiveEditsIntoAGifWithTheRealEncoder) {
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  // Both programs are needed: one encodes the GIF, the other measures it. Without them the test is
  // skipped, not failed.
  if (ffmpeg.isEmpty() || ffprobe.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
  Main* w = shown_window();
  ASSERT_TRUE(w);
  Global& g = Global::instance();
  g.ffmpeg_path = ffmpeg;
  auto* panel = qobject_cast<RecorderPanel*>(w->ui->dockable_container->get_panel("Recorder"));
  ASSERT_TRUE(panel);
  auto project = model_test::make_project(1, "p", QSize(16, 16));
  project->set_name("50%");
  g.projects.append(project);
  w->tabs->sync_with_projects();
  g.set_current_project_index(int(g.projects.size()) - 1);
  ASSERT_EQ(g.current_project(), project.get());
  QTemporaryDir tmp;
  const QString folder = QDir(tmp.path()).filePath("x%d");
  ASSERT_TRUE(QDir().mkpath(folder));
  // The path arrives with a trailing slash, and the panel must keep it without one.
  panel->_on_path_dialog_dir_selected(folder + "/");
  EXPECT_EQ(panel->chosen_dir(), folder);
  panel->capture_method = RecorderPanel::ACTIONS;
  // One action per capture: five commits must give five frames.
  panel->action_interval = 1;
  panel->record_type = RecorderPanel::CANVAS;
  panel->scaling_enabled = true;
  panel->scale_percent = 200;
  panel->should_export_gif = true;
  panel->update_config();
  QTest::mouseClick(panel->start_button, Qt::LeftButton);
  ASSERT_EQ(panel->recorded_projects.size(), 1);
  // Read now, because the second press empties recorded_projects and the folder would be lost with
  // it.
  const QString dir = panel->recorded_projects.value(project.get())->save_directory;
  auto cel = std::static_pointer_cast<PixelCel>(project->frames[0]->cels[0]);
  for (int i = 0; i < 5; ++i) {
    PropertyEdit edit(*project, "Draw", Project::PROJECT_PROPERTIES);
    // The steps hold the cel and i by value, so a later undo or redo does not depend on this loop.
    // Each pass colours another pixel of the diagonal, from (255, 0, 0) to (255, 160, 0), so the
    // captured pictures differ.
    edit.add_step([cel, i] { cel->image()->image.setPixelColor(i, i, QColor(255, 40 * i, 0)); },
                  [cel, i] { cel->image()->image.setPixelColor(i, i, Qt::transparent); });
    edit.commit();
  }
  QStringList errors;
  QObject::connect(panel, &RecorderPanel::error_reported, [&errors](const QString& e) { errors.append(e); });
  QTest::mouseClick(panel->start_button, Qt::LeftButton);
  EXPECT_TRUE(panel->recorded_projects.isEmpty());
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_TRUE(Ffmpeg::is_installed(g.ffmpeg_path));
  const QString gif = QDir(dir).filePath("50%.gif");
  ASSERT_TRUE(QFileInfo::exists(gif)) << QDir(dir).entryList().join(", ").toStdString();
  // The palette is a by-product of the GIF encoding and must not stay behind.
  EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath("palette.png")));
  QProcess probe;
  // With -count_frames ffprobe decodes the stream and reports the frames it really read. The
  // "file:" prefix makes it take the rest as a plain path.
  probe.start(ffprobe,
              {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
               "stream=width,height,nb_read_frames", "-of", "default=noprint_wrappers=1", "file:" + gif});
  ASSERT_TRUE(probe.waitForFinished(30000));
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  // 16 pixels at 200 percent are 32.
  EXPECT_TRUE(out.contains("width=32")) << out.toStdString();
  EXPECT_TRUE(out.contains("height=32")) << out.toStdString();
  EXPECT_TRUE(out.contains("nb_read_frames=5")) << out.toStdString();
}

}  // namespace
