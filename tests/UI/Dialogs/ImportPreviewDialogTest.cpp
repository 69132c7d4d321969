/*
 * Drives the image import dialog through its own controls and checks what ends up in projects,
 * cels, brush and pattern files and an extension's scene. The fixture gives each test a temporary
 * home folder and a five-frame project; `open` writes an image, opens a dialog for it and drains
 * the scheduler, so that work put off to a drawn frame is done. The choose helpers act as the
 * user's pick in a list, and `ok` clicks the button. Open dialogs are listed in the OpenSave
 * singleton, so opening order matters in the batch tests, and teardown deletes them before the
 * globals are reset.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "../../Services/RecordingImportTargets.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ModelTestUtil.h"
#include "Platform/FrameScheduler.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Dialogs/ImportPreviewDialog.h"
#include "UI/Dialogs/RowColumnLines.h"
#include "UI/Dialogs/SmartSlicePreview.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

// An extension's option scene: records what it was asked to import.
class RecordingScene : public QWidget {
  Q_OBJECT
 public:
  // One entry per call, file name and image width, such as "two.png 6".
  QStringList imported;
  // Q_INVOKABLE makes this callable by name through the meta-object, so a caller needs to hold no
  // more than a QWidget.
  Q_INVOKABLE void initiate_import(const QString& path, const QImage& image) {
    imported.append(QStringLiteral("%1 %2").arg(QFileInfo(path).fileName()).arg(image.width()));
  }
};

namespace {

QImage solid(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}

class ImportPreviewDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The singletons outlive a test, so whatever the previous one left has to go first.
    model_test::reset_global();
    // A fatal failure in SetUp skips the test body, so no test writes files without a valid
    // temporary home.
    ASSERT_TRUE(home.isValid());
    Global::instance().home_data_directory = home.path();
    // A new dialog starts on the option chosen last, so a value left over here would change what
    // the first dialog shows.
    OpenSave::instance().last_dialog_option = 0;
    OpenSave::instance().preview_dialogs.clear();
    window.resize(900, 900);
    // A 5-frame project on frame 3, one pixel layer.
    project = model_test::make_project(5, "p", QSize(8, 8));
    // Counted from zero, while the dialog's frame box counts from one: 2 here is shown as 3 there.
    project->current_frame = 2;
    Global::instance().projects.append(project);
    Global::instance().set_current_project_index(0);
  }
  void TearDown() override {
    // Works on a copy, so the loop stays valid even if deleting a dialog changes the shared list.
    // A QPointer gives null for a dialog that is already gone, and deleting null does nothing.
    const QList<QPointer<QObject>> open = OpenSave::instance().preview_dialogs;
    for (const auto& d : open) delete d.data();
    OpenSave::instance().preview_dialogs.clear();
    OpenSave::instance().last_dialog_option = 0;
    model_test::reset_global();
  }
  // The image is written in the format that the suffix of `name` asks for. The caller must not
  // delete the result: TearDown deletes the dialogs that are still listed.
  ImportPreviewDialog* open(const QImage& image, const QString& name = "sprite.png") {
    const QString path = sources.filePath(name);
    image.save(path);
    auto* d = ImportPreviewDialog::open_for(path, image, &window);
    scheduler.drain();
    return d;
  }
  // Picks the entry whose item data is `id`, wherever it stands in the list. QComboBox emits
  // activated() only for a user's choice and not for setCurrentIndex(), so the signal is emitted
  // by hand.
  static void choose(QComboBox* list, int id) {
    const int index = list->findData(id);
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  // For lists addressed by position instead of item data, such as brush_type_option.
  static void choose_position(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  // click() does nothing on a disabled button, so an import that is not allowed does not start.
  static void ok(ImportPreviewDialog* d) { d->ok_button->click(); }
  static QStringList items(QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->itemText(i));
    return out;
  }
  QString home_file(const QString& relative) const { return QDir(home.path()).filePath(relative); }
  // Reads one pixel, which is enough because the images imported into cels here have a single
  // colour. Both indices count from zero, and the unchecked cast needs `layer` to be a pixel
  // layer.
  QColor cel_colour(int frame, int layer = 0) const {
    auto* cel = static_cast<PixelCel*>(project->frames[frame]->cels[layer].get());
    return cel->image()->image.pixelColor(0, 0);
  }

  // sources_dir has to be declared before `sources`, whose initialiser asks it for its path.
  QTemporaryDir home, sources_dir;
  QDir sources{sources_dir.path()};
  FrameScheduler scheduler;
  QWidget window;
  std::shared_ptr<Project> project;
};

// Presets are squares that divide both sides, without the full size: 64×64 goes from 32 down to 4,
// and 6×6 leaves only 3. 7×5 and 1×9 share no divisor but 1, so "Custom" stands alone. The
// divider's maximum is the image size, at which a frame is one pixel.
TEST_F(ImportPreviewDialogTest, FrameSizePresetsAndDividerLimits) {
  struct Case {
    QSize size;
    QStringList presets;
    QVector2D max;
  } cases[] = {
      {{64, 64}, {"Custom", "4px X 4px", "8px X 8px", "16px X 16px", "32px X 32px"}, {64, 64}},
      {{6, 6}, {"Custom", "3px X 3px"}, {6, 6}},
      {{7, 5}, {"Custom"}, {7, 5}},
      {{1, 9}, {"Custom"}, {1, 9}},
  };
  for (const Case& c : cases) {
    ImportPreviewDialog* d = open(solid(c.size, Qt::red));
    EXPECT_EQ(d->frame_size_presets(), c.presets) << c.size.width();
    EXPECT_EQ(d->frames_divider->max_value(), c.max);
    EXPECT_EQ(d->image_size_label->text(),
              QString("Image Size: %1×%2").arg(c.size.width()).arg(c.size.height()));
    // Closed inside the loop so that the next case opens a dialog on its own and not a batch.
    d->cancel_button->click();
  }
}

TEST_F(ImportPreviewDialogTest, GridSlicingPresetsLabelAndLines) {
  ImportPreviewDialog* d = open(solid({64, 32}, Qt::red));
  choose(d->import_option, OpenSave::SPRITESHEET_TAB);
  EXPECT_TRUE(d->frame_size_label->isVisible());
  d->frames_divider->set_value(QVector2D(3, 1));
  // Whole-pixel division drops the remainder: 64 / 3 = 21 and 32 / 1 = 32.
  EXPECT_EQ(d->frame_size_label->text(), "Frame Size: 21×32");
  // A 1 x 1 grid draws nothing; 4 columns by 2 rows one horizontal and three vertical lines, a
  // drawn frame later.
  EXPECT_TRUE(d->row_column_lines->lines().isEmpty());
  d->frames_divider->set_value(QVector2D(4, 2));
  // Read before the drain: the overlay reports 1 although the divider already asks for 2 rows.
  // After the drain there are (2 - 1) + (4 - 1) = 4 lines, the horizontal one first.
  EXPECT_EQ(d->row_column_lines->rows(), 1);
  scheduler.drain();
  const QList<QLineF> lines = d->row_column_lines->lines();
  ASSERT_EQ(lines.size(), 4);
  EXPECT_DOUBLE_EQ(lines[0].dy(), 0.0);
  for (int i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(lines[i].dx(), 0.0);
  // A preset sets the divider quietly; "Custom" changes nothing; editing shows "Custom" again.
  choose(d->frame_size_option_button, 8);
  // Frames of 8 px on a 64×32 sheet give 64 / 8 = 8 columns and 32 / 8 = 4 rows.
  EXPECT_EQ(d->frames_divider->value(), QVector2D(8, 4));
  EXPECT_EQ(d->spritesheet_horizontal, 8);
  choose(d->frame_size_option_button, 0);
  EXPECT_EQ(d->frames_divider->value(), QVector2D(8, 4));
  d->frames_divider->set_value(QVector2D(2, 2));
  EXPECT_EQ(d->frame_size_option_button->currentIndex(), 0);
  EXPECT_EQ(d->frame_size_label->text(), "Frame Size: 32×16");
  // The grid import takes the columns and rows.
  ok(d);
  // The import opens a project of its own beside the fixture's. A 2×2 grid over 64×32 makes 4
  // frames of 32×16.
  ASSERT_EQ(Global::instance().projects.size(), 2);
  EXPECT_EQ(Global::instance().current_project()->size(), QSize(32, 16));
  EXPECT_EQ(Global::instance().current_project()->frames.size(), 4);
}

TEST_F(ImportPreviewDialogTest, SmartSlicingNumbersTheSpritesAndImportsThem) {
  // Two sprites of 3×3 and 4×5, kept apart by the transparent columns 4 to 9.
  QImage sheet = solid({20, 10}, Qt::transparent);
  for (QRect r : {QRect(1, 1, 3, 3), QRect(10, 2, 4, 5)})
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) sheet.setPixelColor(x, y, Qt::red);
  ImportPreviewDialog* d = open(sheet);
  choose(d->import_option, OpenSave::SPRITESHEET_TAB);
  d->smart_slice_toggle->click();
  EXPECT_TRUE(d->smart->isVisible());
  EXPECT_FALSE(d->include_empty_area->isVisible());
  // The frame must hold the largest sprite in each direction: max(3, 4) = 4 wide and max(3, 5) = 5
  // high.
  EXPECT_EQ(d->frame_size_label->text(), "Frame Size: 4×5");
  scheduler.drain();
  EXPECT_EQ(d->smart_slice_preview->rects(), (QList<QRect>{{1, 1, 3, 3}, {10, 2, 4, 5}}));
  // A changed merge distance is applied on OK.
  d->merge_dist->set_value(10);
  // The slices found earlier no longer fit the new distance, so OK has to slice again instead of
  // reusing them.
  EXPECT_FALSE(d->recycle_last_slice_result);
  ok(d);
  Project* made = Global::instance().current_project();
  // Stops here if the fixture's project is still current, since the checks below are meant for the
  // imported one.
  ASSERT_NE(made, project.get());
  EXPECT_EQ(made->frames.size(), 1);
  // At distance 10 the gap between the sprites is bridged. The joint rectangle runs from (1, 1) to
  // (13, 6), both included, so it is 13 wide and 6 high.
  EXPECT_EQ(made->size(), QSize(13, 6));
}

TEST_F(ImportPreviewDialogTest, FrameAndLayerControls) {
  ImportPreviewDialog* d = open(solid({8, 8}, Qt::red));
  choose(d->import_option, OpenSave::REPLACE_CEL);
  EXPECT_EQ(d->at_frame_spinbox->value(), 3);
  // A cel can be replaced only in a frame that exists, so the limit is the project's 5 frames and
  // the spin box cuts 9 down to 5.
  EXPECT_EQ(d->at_frame_spinbox->maximum(), 5);
  d->at_frame_spinbox->setValue(9);
  EXPECT_EQ(d->at_frame_spinbox->value(), 5);
  // A sheet placed as a layer may start beyond the last frame, so the limit of 5 no longer holds.
  choose(d->import_option, OpenSave::SPRITESHEET_LAYER);
  d->at_frame_spinbox->setValue(9);
  EXPECT_EQ(d->at_frame_spinbox->value(), 9);
  // The option chosen last opens the next dialog.
  choose(d->import_option, OpenSave::NEW_LAYER);
  d->cancel_button->click();
  // The dialog before was cancelled, so the option is remembered when it is chosen and not when an
  // import succeeds.
  ImportPreviewDialog* next = open(solid({8, 8}, Qt::blue));
  EXPECT_EQ(next->current_import_option, OpenSave::NEW_LAYER);
  EXPECT_EQ(next->import_option->currentText(), "New layer");
  EXPECT_TRUE(next->at_frame->isVisible());
}

TEST_F(ImportPreviewDialogTest, WithoutAPixelLayerNewFrameAndReplaceCelCannotImport) {
  // The layout "g" has no pixel layer, unlike the fixture's "p".
  auto groups = model_test::make_project(1, "g");
  Global::instance().projects.append(groups);
  Global::instance().set_current_project_index(1);
  ImportPreviewDialog* d = open(solid({8, 8}, Qt::red));
  for (int option : {int(OpenSave::NEW_FRAME), int(OpenSave::REPLACE_CEL)}) {
    choose(d->import_option, option);
    EXPECT_FALSE(d->ok_button->isEnabled());
  }
  // A new layer needs no existing pixel layer. The button coming back also shows that its state is
  // worked out again at each choice.
  choose(d->import_option, OpenSave::NEW_LAYER);
  EXPECT_TRUE(d->ok_button->isEnabled());
}

TEST_F(ImportPreviewDialogTest, FileBrushesAndPatternsTakeAFreeNameAsPng) {
  // Notes each import as text, such as "file:brush (3):1". It has to live as long as the dialogs
  // that import into it.
  import_test::InstalledTargets installed;
  QDir().mkpath(home_file("Brushes"));
  // With both names taken, the next free one is "brush (3)".
  for (const char* taken : {"Brushes/brush.png", "Brushes/brush (2).png"})
    solid({1, 1}, Qt::green).save(home_file(taken));
  ImportPreviewDialog* d = open(solid({2, 2}, Qt::red), "brush.bmp");
  choose(d->import_option, OpenSave::BRUSH);
  ok(d);
  EXPECT_EQ(installed.targets.summary(), QStringList{"file:brush (3):1"});
  QImageReader stored(home_file("Brushes/brush (3).png"));
  // The reader judges the file's data, so BMP bytes merely renamed to .png would fail here.
  EXPECT_EQ(stored.format(), "png");
  EXPECT_EQ(stored.read().size(), QSize(2, 2));
  // A pattern makes its folder.
  d = open(solid({2, 2}, Qt::red), "dots.png");
  choose(d->import_option, OpenSave::PATTERN);
  ok(d);
  EXPECT_EQ(installed.targets.summary().last(), "pattern:dots:1");
  EXPECT_TRUE(QFile::exists(home_file("Patterns/dots.png")));
  // A project brush belongs to the project and marks it changed.
  d = open(solid({2, 2}, Qt::red), "stamp.png");
  choose(d->import_option, OpenSave::BRUSH);
  choose_position(d->brush_type_option, ImportPreviewDialog::PROJECT);
  ok(d);
  EXPECT_EQ(installed.targets.summary().last(), "project:stamp:1");
  EXPECT_EQ(project->brushes.size(), 1);
  EXPECT_TRUE(project->has_changed());
}

TEST_F(ImportPreviewDialogTest, RandomBrushGroups) {
  // The group folder is the typed name in lower case, and the new file gets a number after the
  // highest one: with 1 and 3 present it becomes 4, and the gap at 2 stays. Refused are an empty
  // name and names with a leading blank, a leading dot, a slash or a control character.
  struct Case {
    const char* typed;
    QStringList existing;
    const char* stored;  // empty: refused
  } cases[] = {
      {"Trees", {"~trees1.png", "~trees2.png"}, "~trees3.png"},
      {"trees", {"~trees1.png", "~trees3.png"}, "~trees4.png"},
      {"bush", {}, "~bush1.png"},
      {" trees", {}, ""},
      {"a/b", {}, ""},
      {"", {}, ""},
      {"..", {}, ""},
      {".hidden", {}, ""},
      {"a\x01z", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case starts without the folder, so files from the case before can neither shift the
    // numbering nor spoil the check for refused names.
    QDir(home_file("Brushes")).removeRecursively();
    const QString group = QString(c.typed).toLower();
    for (const QString& f : c.existing) {
      QDir().mkpath(home_file("Brushes/" + group));
      // Existing files are 1×1 and the imported leaf is 3×3, so the size tells later whether one
      // was overwritten.
      solid({1, 1}, Qt::green).save(home_file("Brushes/" + group + "/" + f));
    }
    ImportPreviewDialog* d = open(solid({3, 3}, Qt::red), "leaf.png");
    choose(d->import_option, OpenSave::BRUSH);
    choose_position(d->brush_type_option, ImportPreviewDialog::RANDOM);
    EXPECT_TRUE(d->brush_name->isVisible());
    d->brush_name_line_edit->setText(c.typed);
    ok(d);
    if (*c.stored) {
      const QImage stored(home_file("Brushes/" + group + "/" + c.stored));
      EXPECT_EQ(stored.size(), QSize(3, 3));
      // Existing files are never replaced.
      for (const QString& f : c.existing)
        EXPECT_EQ(QImage(home_file("Brushes/" + group + "/" + f)).size(), QSize(1, 1));
    } else {
      // A folder that does not exist also lists as empty, so a refusal passes whether or not
      // Brushes itself was created.
      const QStringList made = QDir(home_file("Brushes")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
      EXPECT_TRUE(made.isEmpty()) << made.join(",").toStdString();
    }
  }
}

TEST_F(ImportPreviewDialogTest, ApplyAllReplacesTheSameCelOncePerImageInOpeningOrder) {
  const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
  QList<ImportPreviewDialog*> dialogs;
  for (int i = 0; i < 3; ++i) dialogs.append(open(solid({8, 8}, colours[i]), QString("s%1.png").arg(i)));
  // The first dialog was alone when it opened, so it offers no batch button; the later ones do.
  EXPECT_FALSE(dialogs[0]->apply_all->isVisible());
  EXPECT_TRUE(dialogs[1]->apply_all->isVisible());
  EXPECT_TRUE(dialogs[2]->apply_all->isVisible());
  ImportPreviewDialog* main = dialogs[2];
  choose(main->import_option, OpenSave::REPLACE_CEL);
  main->at_frame_spinbox->setValue(2);
  main->apply_all->click();
  // Checking the button makes this dialog the main one: the others are hidden and take over its
  // option and frame number.
  EXPECT_TRUE(main->is_main);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(dialogs[0]->isVisible());
  EXPECT_TRUE(dialogs[0]->hiding);
  EXPECT_EQ(dialogs[0]->current_import_option, OpenSave::REPLACE_CEL);
  EXPECT_EQ(dialogs[0]->at_frame_spinbox->value(), 2);
  // Taken before OK, so the difference counts only the steps of the import.
  const int history = project->undo_redo->get_history_count();
  // Whatever was copied last is copied again on OK.
  main->at_frame_spinbox->setValue(4);
  ok(main);
  // Three images give three undo steps, although they all go to the same cel.
  EXPECT_EQ(project->undo_redo->get_history_count(), history + 3);
  // The main dialog's image came last.
  EXPECT_EQ(cel_colour(3), QColor(Qt::blue));
  // Frame 2 was copied first but then changed to 4 before OK, so its cel, at index 1, stays
  // transparent.
  EXPECT_EQ(cel_colour(1).alpha(), 0);
  EXPECT_TRUE(OpenSave::instance().preview_dialogs.isEmpty());
  // Takes back only the blue image of the third dialog and uncovers the green one that the second
  // dialog had placed.
  project->undo_redo->undo();
  EXPECT_EQ(cel_colour(3), QColor(Qt::green));
}

TEST_F(ImportPreviewDialogTest, SmartSlicingReleasesApplyAll) {
  ImportPreviewDialog* first = open(solid({8, 8}, Qt::red), "a.png");
  ImportPreviewDialog* main = open(solid({8, 8}, Qt::red), "b.png");
  choose(main->import_option, OpenSave::SPRITESHEET_TAB);
  main->apply_all->click();
  // Makes sure the other dialog really was hidden; otherwise its being visible below would prove
  // nothing.
  ASSERT_FALSE(first->isVisible());
  // Switching smart slicing on ends the batch: the button is unchecked and disabled, and the
  // hidden dialog comes back.
  main->smart_slice_toggle->click();
  EXPECT_FALSE(main->apply_all->isChecked());
  EXPECT_FALSE(main->apply_all->isEnabled());
  EXPECT_FALSE(main->is_main);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(first->hiding);
  // The second click switches smart slicing off, which makes the batch button available again.
  main->smart_slice_toggle->click();
  EXPECT_TRUE(main->apply_all->isEnabled());
}

TEST_F(ImportPreviewDialogTest, CancelClosesTheBatchOnlyFromTheMainDialog) {
  // QPointers turn null once a dialog is destroyed, which is how the test sees who was closed.
  QList<QPointer<ImportPreviewDialog>> dialogs;
  for (int i = 0; i < 3; ++i) dialogs.append(open(solid({8, 8}, Qt::red), QString("c%1.png").arg(i)));
  dialogs[0]->cancel_button->click();
  // Deletions asked for with deleteLater() wait for the event loop, which does not run here, so
  // they are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialogs[0].isNull());
  EXPECT_EQ(OpenSave::instance().preview_dialogs.size(), 2);
  // Makes the second dialog the main one, so its Cancel also closes the hidden third. Cancel in
  // the first, before there was a main dialog, closed that one alone.
  dialogs[1]->apply_all->click();
  choose(dialogs[1]->import_option, OpenSave::NEW_TAB);
  dialogs[1]->cancel_button->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialogs[1].isNull());
  EXPECT_TRUE(dialogs[2].isNull());
  EXPECT_TRUE(OpenSave::instance().preview_dialogs.isEmpty());
  EXPECT_EQ(Global::instance().projects.size(), 1);
}

TEST_F(ImportPreviewDialogTest, ExtensionOptionsGetTheirSceneAndImport) {
  OpenSave& os = OpenSave::instance();
  // The factory runs for each dialog that opens, so after two dialogs this points at the scene of
  // the second. The factory refers to this local variable, so the option must not outlive the
  // test.
  QPointer<RecordingScene> scene;
  const int id = os.add_import_option("Slice into tiles", QVariant::fromValue(ImportSceneFactory([&scene] {
                                        scene = new RecordingScene;
                                        return scene.data();
                                      })));
  ImportPreviewDialog* first = open(solid({5, 5}, Qt::red), "one.png");
  ImportPreviewDialog* d = open(solid({6, 6}, Qt::red), "two.png");
  // Removed as soon as both dialogs are open: they keep their entry and scene, and a failing
  // ASSERT below cannot leave the option in the singleton.
  os.remove_import_option(id);
  ASSERT_FALSE(scene.isNull());
  // The built-in options take positions 0 to 10, so the extension's entry comes next.
  EXPECT_EQ(d->import_option->itemText(11), "Slice into tiles");
  // The scene learns which dialog it belongs to through a dynamic property and needs no dialog
  // type for it.
  EXPECT_EQ(scene->property("import_preview_dialog").value<QObject*>(), d);
  EXPECT_EQ(scene->parentWidget(), d->import_options);
  EXPECT_FALSE(scene->isVisible());
  choose(d->import_option, id);
  EXPECT_TRUE(scene->isVisible());
  EXPECT_FALSE(d->apply_all->isEnabled());
  ok(d);
  EXPECT_EQ(scene->imported, QStringList{"two.png 6"});
  // The option is gone for new dialogs: the first entry is chosen instead.
  first->cancel_button->click();
  ImportPreviewDialog* later = open(solid({2, 2}, Qt::red));
  EXPECT_EQ(later->import_option->count(), 11);
  EXPECT_EQ(later->current_import_option, OpenSave::NEW_TAB);
}

TEST_F(ImportPreviewDialogTest, HandleLoadingImageGoesThroughTheDialog) {
  OpenSave& os = OpenSave::instance();
  // Captures the fixture, while the singleton outlives it, so the callback is cleared right after
  // the call.
  os.show_import_dialog = [this](const QString& path, const QImage& image) {
    ImportPreviewDialog::open_for(path, image, &window);
  };
  // No x.png is written here; the picture comes from the image argument alone.
  os.handle_loading_image(sources.filePath("x.png"), solid({4, 4}, Qt::red), true);
  os.show_import_dialog = nullptr;
  ASSERT_EQ(os.preview_dialogs.size(), 1);
  auto* d = qobject_cast<ImportPreviewDialog*>(os.preview_dialogs.first().data());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->import_option->count(), 11);
  EXPECT_EQ(d->image.size(), QSize(4, 4));
}

// The picture lies on the transparency checker, and the slice numbers, in the theme's font at a
// size of their own, read over light sprites at any scale.
TEST_F(ImportPreviewDialogTest, PreviewShowsTheCheckerAndLegibleSliceNumbers) {
  // The white sprite covers 2 to 13 in both directions, 12 pixels, and leaves a transparent border
  // two pixels wide.
  QImage sheet = solid({16, 16}, Qt::transparent);
  for (int y = 2; y <= 13; ++y)
    for (int x = 2; x <= 13; ++x) sheet.setPixelColor(x, y, Qt::white);
  ImportPreviewDialog* d = open(sheet);
  d->show();
  choose(d->import_option, OpenSave::SPRITESHEET_TAB);
  d->smart_slice_toggle->click();
  scheduler.drain();
  QApplication::processEvents();
  ASSERT_EQ(d->smart_slice_preview->rects(), (QList<QRect>{{2, 2, 12, 12}}));
  // RGB32 pixels read back with full alpha, so they compare equal to the values of QColor::rgb().
  const QImage shot = d->picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  // The corner above and left of the sprite is transparent: both checker colours show there.
  const Global& g = Global::instance();
  const double s = d->smart_slice_preview->scale();
  // The border is 2 image pixels, hence 2 * s on screen. Stopping two screen pixels earlier keeps
  // the sprite's edge out: at a scale of 20 the square is 38 wide.
  const int corner = int(2 * s) - 2;
  QSet<QRgb> behind;
  for (int y = 0; y < corner; ++y)
    for (int x = 0; x < corner; ++x) behind.insert(shot.pixel(x, y));
  EXPECT_TRUE(behind.contains(g.checker_color_1.to_qcolor().rgb()));
  EXPECT_TRUE(behind.contains(g.checker_color_2.to_qcolor().rgb()));
  // The number "0" over the white sprite: white strokes on a dark rim.
  const QFont font = SmartSlicePreview::number_font();
  EXPECT_EQ(font.family(), g.theme_font.family());
  EXPECT_EQ(font.pixelSize(), 16);
  const QPointF o = d->smart_slice_preview->offset();
  // The box starts at the sprite's top left corner on screen, where its number is drawn, and is as
  // high as one line of the font plus 2.
  const QRect number(int(o.x() + 2 * s), int(o.y() + 2 * s), 16, QFontMetrics(font).height() + 2);
  int white = 0, dark = 0;
  for (int y = number.top(); y <= number.bottom(); ++y) {
    for (int x = number.left(); x <= number.right(); ++x) {
      // Above 240 counts as white and below 80 as rim. The greys between them, as smoothing makes
      // them, count as neither.
      const int grey = qGray(shot.pixel(x, y));
      white += grey > 240;
      dark += grey < 80;
    }
  }
  EXPECT_GT(white, 10);
  EXPECT_GT(dark, 10);
}

}  // namespace

#include "ImportPreviewDialogTest.moc"
