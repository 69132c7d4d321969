/*
 * Runs the File menu's commands and the dialogs behind them as a user would: a new project, an
 * export, a repeated export, brush loading at start-up and the sheet import. Exported files are
 * measured by an external program, so the result does not rest on the code that wrote them. The
 * first test is one chain, in which the project made by New is exported and the remembered path
 * then serves the next export. The picture test always runs its checks but saves images only when
 * a folder is given.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Main/FileCommands.h"
#include "MainTestFixture.h"
#include "Services/Global.h"
#include "Services/Import.h"
#include "UI/Dialogs/CreateNewImage.h"
#include "UI/Dialogs/ExportDialog.h"
#include "UI/Dialogs/ImportPreviewDialog.h"
#include "UI/Dialogs/RowColumnLines.h"
#include "UI/Dialogs/SmartSlicePreview.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

class MainFileCommandsTest : public main_test::MainFixture {
 protected:
  // Matches by the start of the text, and the first entry in menu order wins. "Export " with its
  // blank fits both "Export art.png" and "Export as...", so the calls that use it rely on the
  // plain export entry standing first. Returns null when nothing matches.
  QAction* file_action(Main& w, const QString& text_start) {
    auto* menu = w.findChild<QMenu*>("FileMenu");
    for (QAction* a : menu->actions())
      if (a->text().startsWith(text_start)) return a;
    return nullptr;
  }
  // What `identify` says of an image file: "WIDTHxHEIGHT".
  static QString identify(const QString& path) {
    // A program that is absent, too slow or unsuccessful yields an empty string, which then fails
    // the comparison with the expected size.
    QProcess p;
    p.start("identify", {"-format", "%wx%h", path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
};

TEST_F(MainFileCommandsTest, NewExportAsAndReExportFromTheFileMenu) {
  Main& w = start();
  w.show();
  ASSERT_NE(file_action(w, "New"), nullptr);
  // File > New makes a 32 x 32 project.
  file_action(w, "New")->trigger();
  auto* create = w.findChild<CreateNewImage*>("CreateNewImage");
  ASSERT_NE(create, nullptr);
  ASSERT_TRUE(create->isVisible());
  create->width_value->setValue(32);
  create->height_value->setValue(32);
  create->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  Global& g = Global::instance();
  // The project that was there from the start, plus the new one.
  ASSERT_EQ(g.projects.size(), 2);
  Project* p = g.current_project();
  EXPECT_EQ(p->size(), QSize(32, 32));
  auto* cel = static_cast<PixelCel*>(p->frames[0]->cels[0].get());
  cel->image()->image.fill(QColor(200, 0, 0, 255));
  cel->image()->mark_changed();

  // File > Export before any export opens the dialog; the path typed there is exported.
  QTemporaryDir out;
  file_action(w, "Export")->trigger();
  auto* dialog = w.findChild<ExportDialog*>("ExportDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(g.export_dialog, dialog);
  ASSERT_TRUE(dialog->isVisible());
  // Hidden by hand, so that the next check proves that "Export as..." opens the dialog itself.
  dialog->hide();
  file_action(w, "Export as...")->trigger();
  ASSERT_TRUE(dialog->isVisible());
  const QString path = QDir(out.path()).filePath("art.png");
  dialog->path_line_edit->setText(path);
  dialog->export_button->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(identify(path), "32x32");
  EXPECT_TRUE(p->was_exported);
  EXPECT_EQ(file_action(w, "Export ")->text(), "Export art.png");

  // File > Export now writes again at once, without the dialog and without asking.
  QFile::remove(path);
  cel->image()->image = QImage(32, 32, QImage::Format_RGBA8888);
  cel->image()->image.fill(QColor(0, 0, 200, 255));
  cel->image()->mark_changed();
  // The earlier file has been removed, so a size from `identify` proves a fresh write, and the
  // blue pixel proves that the new picture was used.
  file_action(w, "Export ")->trigger();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(identify(path), "32x32");
  EXPECT_EQ(QImage(path).pixelColor(3, 3), QColor(0, 0, 200, 255));
}

TEST_F(MainFileCommandsTest, StartUpLoadsBrushesIntoTheImportTargets) {
  // The brush has to be on disk before `start`, as this test is about what start-up loads.
  QDir home(data_dir.path());
  home.mkpath("Brushes");
  QImage image(2, 2, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(home.filePath("Brushes/pen.png")));
  start();
  EXPECT_NE(Import::instance().brushes_target, nullptr);
  window.reset();
  // The target must be cleared along with the window, or Import would keep a pointer to something
  // that is gone.
  EXPECT_EQ(Import::instance().brushes_target, nullptr);
}

// The file dialogs as a user opens them: each is shown and draws what was just chosen in it.
// KAVLEN_SCREENSHOT_DIR=/some/dir keeps the pictures to look at.
TEST_F(MainFileCommandsTest, Screenshots) {
  const QString dir = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR");
  // Returns the picture so that callers can compare two states of a dialog; the checks run even
  // when no folder is set.
  auto shot = [&dir](QWidget* widget, const QString& name) {
    EXPECT_TRUE(widget->isVisible()) << name.toStdString();
    const QImage image = widget->grab().toImage();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    if (!dir.isEmpty()) image.save(dir + "/" + name);
    return image;
  };
  Main& w = start();
  w.resize(1400, 1000);
  w.show();
  Global& g = Global::instance();
  auto shared = model_test::make_project(4, "p", QSize(16, 16));
  g.projects.append(shared);
  g.set_current_project_index(int(g.projects.size()) - 1);
  Project* p = shared.get();
  // Each frame gets a bar of its own place, width and hue: frame 0 covers columns 2 to 7 in hue 0,
  // frame 3 columns 5 to 13 in hue 240. This makes the frames easy to tell apart in the previews.
  for (int f = 0; f < 4; ++f) {
    auto* cel = static_cast<PixelCel*>(p->frames[f]->cels[0].get());
    cel->image()->image = QImage(16, 16, QImage::Format_RGBA8888);
    cel->image()->image.fill(Qt::transparent);
    for (int y = 2; y < 14; ++y)
      for (int x = 2 + f; x < 8 + f * 2; ++x)
        cel->image()->image.setPixelColor(x, y, QColor::fromHsv(f * 80, 200, 230));
    cel->image()->mark_changed();
  }
  w.file_commands()->show_export_dialog();
  ExportDialog* e = w.file_commands()->export_dialog();
  QTest::qWait(50);
  const QImage image_tab = shot(e, "export_dialog_image.png");
  // Changing the current tab in code does not emit `tabBarClicked`, so the click is signalled by
  // hand.
  emit e->tab_bar->tabBarClicked(Export::SPRITESHEET);
  QTest::qWait(50);
  EXPECT_EQ(Export::instance().current_tab, Export::SPRITESHEET);
  EXPECT_NE(shot(e, "export_dialog_spritesheet.png"), image_tab) << "the sheet's options and preview show";
  e->hide();

  // Six sprites in three columns and two rows.
  QImage sheet(96, 64, QImage::Format_RGBA8888);
  sheet.fill(Qt::transparent);
  // Every sprite stays inside its own 32 x 32 cell with empty space around it, so that slicing can
  // separate all six. Sprite 5, for example, is in column 2 and row 1 and covers x 68 to 91 and y
  // 38 to 57.
  for (int i = 0; i < 6; ++i)
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 18 + (i % 3) * 3; ++x)
        sheet.setPixelColor((i % 3) * 32 + 4 + x % 24, (i / 3) * 32 + 6 + y,
                            QColor::fromHsv(i * 50, 220, 220));
  auto* grid = ImportPreviewDialog::open_for(QDir(dir).filePath("sheet.png"), sheet, &w);
  const int index = grid->import_option->findData(OpenSave::SPRITESHEET_TAB);
  grid->import_option->setCurrentIndex(index);
  // QComboBox emits `activated` only for a user's choice, not for `setCurrentIndex`, so it is sent
  // by hand.
  emit grid->import_option->activated(index);
  grid->frames_divider->set_value(QVector2D(3, 2));
  drain();
  QTest::qWait(50);
  drain();
  EXPECT_EQ(grid->row_column_lines->columns(), 3);
  EXPECT_EQ(grid->row_column_lines->rows(), 2);
  const QImage lines = shot(grid, "import_dialog_grid.png");
  grid->smart_slice_toggle->click();
  drain();
  QTest::qWait(50);
  drain();
  EXPECT_EQ(grid->smart_slice_preview->rects().size(), 6) << "one rectangle per sprite";
  EXPECT_NE(shot(grid, "import_dialog_smart.png"), lines);
  grid->cancel_button->click();

  w.file_commands()->show_new_image_dialog();
  QTest::qWait(50);
  shot(w.file_commands()->new_image_dialog(), "new_project_dialog.png");
}

}  // namespace
