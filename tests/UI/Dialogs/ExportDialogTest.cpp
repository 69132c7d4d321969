/*
 * Checks the export dialog against the Export singleton and the files it writes. The controls
 * change the current project's path and format or the settings in Export, which renders the images
 * that the preview shows and the export saves. The fixture resets both singletons around each
 * test, and start() makes a project, puts it in the global list and opens the dialog. Settings
 * survive closing the dialog, while the lists of formats, frames and layers have to follow the
 * state found at the next opening.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ModelTestUtil.h"
#include "Platform/BrowserBridge.h"
#include "Services/Export.h"
#include "Services/Global.h"
#include "UI/Dialogs/ExportDialog.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// Claims to run in a browser, which is what the format list asks about; the other calls are
// answered with empty values or success.
struct ActiveBridge final : BrowserBridge {
  bool is_active() const override { return true; }
  QVariant eval(const QString&) override { return {}; }
  QVariant get_page_variable(const QString&) override { return {}; }
  bool download_buffer(const QByteArray&, const QString&, const QString&) override { return true; }
};

class ExportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    Export::instance().reset_settings();
    // Reads the field at each call, so a test can take the encoder away while its dialog already
    // exists.
    ExportDialog::encoder_check = [this] { return encoder; };
    ASSERT_TRUE(out.isValid());
  }
  void TearDown() override {
    // The dialog goes first, while the hook and the project it uses are still there. The hook is
    // then replaced because it points into this fixture.
    dialog.reset();
    ExportDialog::encoder_check = &ExportDialog::default_encoder_check;
    BrowserBridge::set_instance(nullptr);
    Export::instance().reset_settings();
    model_test::reset_global();
  }
  // `frames` frames of 4 x 2, frame f filled with red f + 1; kinds as in make_project.
  Project* start(int frames, int format = Export::PNG, const char* kinds = "p") {
    // The frames differ in red and in duration, so that a test can tell them apart by picture and
    // by time.
    project = model_test::make_project(frames, kinds, QSize(4, 2));
    for (int f = 0; f < frames; ++f) {
      auto* cel = static_cast<PixelCel*>(project->frames[f]->cels[0].get());
      cel->image()->image.fill(QColor(f + 1, 20, 30, 255));
      // The pixels were changed directly on the image, so the change has to be announced.
      cel->image()->mark_changed();
      project->frames[f]->duration = f + 1;
    }
    project->set_fps(2);
    project->export_directory_path = out.path();
    project->file_name = "art";
    project->file_format = format;
    Global& g = Global::instance();
    g.projects.append(project);
    // Index 0 is the project just made when the list was empty before, as it is after a reset.
    g.set_current_project_index(0);
    // An existing dialog is used again; a test that needs a newly built one resets it first.
    if (!dialog) dialog = std::make_unique<ExportDialog>();
    dialog->popup();
    return project.get();
  }
  QStringList format_items() const {
    QStringList items;
    for (int i = 0; i < dialog->file_format->count(); ++i) items.append(dialog->file_format->itemText(i));
    return items;
  }
  // A choice made in code does not send activated(), so the signal a user's click would cause is
  // sent by hand.
  void choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  // Looks the format up by its id, because its position depends on which formats are offered.
  void choose_format(int id) { choose(dialog->file_format, dialog->file_format->findData(id)); }
  // Taken from the items that are there, as a QGridLayout does not reduce columnCount() when items
  // are removed.
  int preview_columns() const {
    auto* grid = static_cast<QGridLayout*>(dialog->previews->layout());
    int columns = 0;
    for (int i = 0; i < grid->count(); ++i) {
      int row, column, rs, cs;
      grid->getItemPosition(i, &row, &column, &rs, &cs);
      columns = std::max(columns, column + 1);
    }
    return columns;
  }
  QString written(const QString& name) const { return QDir(out.path()).filePath(name); }

  bool encoder = true;
  QTemporaryDir out;
  std::shared_ptr<Project> project;
  std::unique_ptr<ExportDialog> dialog;
};

TEST_F(ExportDialogTest, FormatListFollowsTheEncoderAndTheBuild) {
  struct Case {
    const char* what;
    bool encoder, browser;
    QStringList missing;
    int count;
  } cases[] = {
      {"everything", true, false, {}, 11},
      {"no encoder: no video", false, false, {".mp4", ".avi", ".ogv", ".mkv", ".webm"}, 6},
      {"browser: no EXR", true, true, {".exr"}, 10},
  };
  // Of 11 formats the five videos need the encoder, which leaves 6 without it. The browser lacks
  // EXR alone, which leaves 10.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    encoder = c.encoder;
    ActiveBridge bridge;
    BrowserBridge::set_instance(c.browser ? &bridge : nullptr);
    // The dialog is built again for each row, after the encoder and the bridge are set.
    dialog.reset();
    model_test::reset_global();
    start(1);
    EXPECT_EQ(dialog->file_format->count(), c.count);
    for (const QString& item : format_items())
      for (const QString& m : c.missing) EXPECT_FALSE(item.startsWith(m + ";")) << item.toStdString();
    EXPECT_EQ(dialog->file_format->itemText(0), ".png; PNG Image");
    dialog->hide();
    // The bridge is a local of this round and has to be unregistered before it is destroyed.
    BrowserBridge::set_instance(nullptr);
  }
}

TEST_F(ExportDialogTest, FormatsNotOfferedFallBackToTheFirst) {
  // Another tab's format: the path field keeps its extension.
  Project* p = start(2, Export::GIF);
  ASSERT_TRUE(dialog->path_line_edit->text().endsWith(".gif"));
  // The signal a click on the tab sends. GIF is not offered for spritesheets, so the project moves
  // to PNG while the typed path is left as it is.
  emit dialog->tab_bar->tabBarClicked(Export::SPRITESHEET);
  EXPECT_EQ(p->file_format, Export::PNG);
  EXPECT_TRUE(dialog->path_line_edit->text().endsWith(".gif"));
  EXPECT_EQ(dialog->file_format->currentData().toInt(), Export::PNG);
  dialog->hide();
  // A video format without its encoder: the path follows, so what is shown is what is written.
  encoder = false;
  p->file_format = Export::MP4;
  emit dialog->tab_bar->tabBarClicked(Export::IMAGE);
  // Opening asks for the encoder again. MP4 is no longer in the list, and this time the path is
  // rewritten along with the format.
  dialog->popup();
  EXPECT_EQ(p->file_format, Export::PNG);
  EXPECT_EQ(dialog->path_line_edit->text(), written("art.png"));
  EXPECT_EQ(dialog->file_format->currentData().toInt(), Export::PNG);
}

TEST_F(ExportDialogTest, ChoosingAFormatSetsTheExtensionAndTheQualitySlider) {
  Project* p = start(1);
  struct Case {
    int format;
    const char* path;
    bool quality;
  } cases[] = {{Export::JPEG, "art.jpg", true},
               {Export::WEBP, "art.webp", false},
               {Export::GIF, "art.gif", false},
               {Export::PNG, "art.png", false}};
  for (const Case& c : cases) {
    choose_format(c.format);
    EXPECT_EQ(dialog->path_line_edit->text(), written(c.path));
    EXPECT_EQ(p->file_format, c.format);
    EXPECT_EQ(dialog->quality->isVisible(), c.quality) << c.path;
    EXPECT_EQ(dialog->quality_label->isVisible(), c.quality);
  }
  // A typed path is applied as it changes: folder, name and format.
  QTemporaryDir other;
  // The name is split at the last full stop, so "hero.sheet" stays whole and just "webp" decides
  // the format.
  dialog->path_line_edit->setText(QDir(other.path()).filePath("hero.sheet.webp"));
  EXPECT_EQ(p->export_directory_path, other.path());
  EXPECT_EQ(p->file_name, "hero.sheet");
  EXPECT_EQ(p->file_format, Export::WEBP);
  // No extension yet: the chosen one is added.
  dialog->path_line_edit->setText(QDir(other.path()).filePath("plain"));
  choose_format(Export::PNG);
  EXPECT_EQ(dialog->path_line_edit->text(), QDir(other.path()).filePath("plain.png"));
}

TEST_F(ExportDialogTest, PreviewGridAndAnimatedPreview) {
  struct Case {
    int frames;
    int format;
    int columns;
    bool animated;
  } cases[] = {{1, Export::PNG, 1, false},
               {3, Export::PNG, 2, false},
               {10, Export::PNG, 4, false},
               {3, Export::GIF, 1, true}};
  // The columns grow with the square root of the number of images, rounded up: 3 gives 2, and 10
  // gives 4. An animated format shows one container and runs the timer instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    dialog.reset();
    model_test::reset_global();
    start(c.frames, c.format);
    // The dialog points at Export's own list and holds no copy, so the preview shows the images
    // that will be saved.
    EXPECT_EQ(dialog->_preview_images, &Export::instance().processed_images);
    EXPECT_EQ(preview_columns(), c.columns);
    EXPECT_EQ(dialog->previews->findChild<QWidget*>("PreviewContainer") != nullptr, c.animated);
    EXPECT_EQ(dialog->frame_timer->isActive(), c.animated);
  }
  // Each image stays for its own duration (frame f lasts f + 1 frames at 2 fps).
  EXPECT_EQ(dialog->frame_timer->interval(), 500);
  // The GIF row came last, so its three frames are still playing. Calling the slot directly spares
  // the waiting. At 2 fps a frame unit is 500 ms, so the images last 500, 1000 and 1500 ms, and
  // the fourth step has wrapped round to the second image.
  QList<int> intervals;
  for (int i = 0; i < 4; ++i) {
    dialog->_on_frame_timer_timeout();
    intervals.append(dialog->frame_timer->interval());
  }
  EXPECT_EQ(intervals, (QList<int>{1000, 1500, 500, 1000}));
  // A still format stops it.
  choose_format(Export::PNG);
  EXPECT_FALSE(dialog->frame_timer->isActive());
}

TEST_F(ExportDialogTest, FramesAndLayersListsFollowTheProject) {
  // The kinds give a pixel layer, a group and a pixel layer. Two fixed entries come before the
  // layers in the list, so layer n is entry n + 2.
  Project* p = start(3, Export::PNG, "pgp");
  p->layers[1]->set_name("body");
  p->layers[2]->set_name("arm");
  // With a parent, the entry shows the path through the group, "body/arm", and not the bare name.
  p->layers[2]->parent = p->layers[1].get();
  dialog->hide();
  p->set_animation_tags({std::make_shared<AnimationTag>("walk", Color(1, 0, 0, 1), 1, 2)});
  dialog->popup();
  ASSERT_EQ(dialog->frames->count(), 3);
  EXPECT_EQ(dialog->frames->itemText(2), "walk");
  EXPECT_EQ(dialog->layers->itemText(2), "Pixel layer: " + p->layers[0]->name());
  EXPECT_EQ(dialog->layers->itemText(3), "Group layer: body");
  EXPECT_EQ(dialog->layers->itemText(4), "Pixel layer: body/arm");
  // The tag covers two of the three frames, so two images are rendered.
  choose(dialog->frames, 2);
  EXPECT_EQ(Export::instance().frame_current_tag, 2);
  EXPECT_EQ(Export::instance().processed_images.size(), 2);
  dialog->hide();
  // The chosen index 2 now refers to a tag that is gone. Opening has to fall back to all frames,
  // or the index would point past the list.
  p->set_animation_tags({});
  dialog->popup();
  EXPECT_EQ(Export::instance().frame_current_tag, Export::ALL_FRAMES);
  EXPECT_EQ(dialog->frames->currentIndex(), 0);
  EXPECT_EQ(Export::instance().processed_images.size(), 3);
}

TEST_F(ExportDialogTest, OptionsWriteTheExportSettings) {
  start(2);
  Export& e = Export::instance();
  dialog->split_layers->click();
  EXPECT_TRUE(e.split_layers);
  dialog->trim_images->click();
  EXPECT_TRUE(e.trim_images);
  dialog->clip_to_selection->click();
  EXPECT_TRUE(e.erase_unselected_area);
  dialog->export_json->click();
  EXPECT_TRUE(e.export_json);
  dialog->include_tag_in_filename->click();
  EXPECT_TRUE(e.include_tag_in_filename);
  dialog->new_dir_for_each_frame_tag->click();
  EXPECT_TRUE(e.new_dir_for_each_frame_tag);
  dialog->separator_character->setText("-");
  EXPECT_EQ(e.separator_character, "-");
  choose(dialog->interpolation, 4);
  EXPECT_EQ(e.interpolation, ImageOps::Interpolation::LANCZOS);
  choose(dialog->direction, 1);
  EXPECT_EQ(e.direction, Export::BACKWARDS);
  // Backwards, the second of the two frames, index 1, comes first. This also shows that a new
  // direction renders the images again at once.
  EXPECT_EQ(e.processed_images.first().frame_index, 1);
  dialog->quality->set_value(40);
  // The slider counts in percent and Export in fractions: 40 becomes 0.4.
  EXPECT_DOUBLE_EQ(e.save_quality, 0.4);
  dialog->resize_slider->set_value(50);
  EXPECT_EQ(e.resize, 50);
  // Half of the 4 x 2 frame.
  EXPECT_EQ(dialog->dimension_label->text(), "2×1");
  // The settings stay for the next opening.
  dialog->hide();
  // The values come back from Export and not from the controls, so the dialog has to set its
  // controls from there when it opens.
  dialog->popup();
  EXPECT_TRUE(dialog->split_layers->isChecked());
  EXPECT_EQ(dialog->resize_slider->value(), 50);
  EXPECT_EQ(dialog->direction->currentIndex(), 1);
}

TEST_F(ExportDialogTest, SpritesheetLayoutControls) {
  start(6);
  emit dialog->tab_bar->tabBarClicked(Export::SPRITESHEET);
  Export& e = Export::instance();
  // There can be no more lines than frames.
  EXPECT_EQ(dialog->lines_count->maximum(), 6);
  EXPECT_TRUE(dialog->orientation->isVisible());
  EXPECT_FALSE(dialog->direction->isVisible());
  dialog->lines_count->setValue(2);
  EXPECT_EQ(e.lines_count, 2);
  // Six frames in two rows make three columns: 3 * 4 = 12 wide and 2 * 2 = 4 high.
  EXPECT_EQ(dialog->dimension_label->text(), "12×4");
  // The count now means columns, so 2 has to become 3 for the same sheet.
  choose(dialog->orientation, Export::ROWS);
  EXPECT_EQ(dialog->lines_count_label->text(), "Columns:");
  // Between the two line layouts the grid keeps its shape.
  EXPECT_EQ(e.lines_count, 3);
  EXPECT_EQ(dialog->dimension_label->text(), "12×4");
  choose(dialog->orientation, Export::TAGS_BY_ROW);
  EXPECT_FALSE(dialog->lines_count->isVisible());
  // Separate files per layer make sense just while the layers are split, so the box follows
  // split_layers.
  EXPECT_FALSE(dialog->layers_as_separate_files->isEnabled());
  dialog->split_layers->click();
  EXPECT_TRUE(dialog->layers_as_separate_files->isEnabled());
}

TEST_F(ExportDialogTest, AListenerChangingThePreviewChangesWhatIsExported) {
  start(1);
  // The map carries a pointer to the live list, so the listener changes the images in place. The
  // ASSERT leaves the lambda but not the test.
  QObject::connect(dialog.get(), &ExportDialog::about_to_preview, dialog.get(), [](const QVariantMap& d) {
    auto* images = d.value("preview_images").value<QList<ProcessedImage>*>();
    ASSERT_NE(images, nullptr);
    for (ProcessedImage& p : *images) {
      p.image = QImage(3, 3, QImage::Format_RGBA8888);
      p.image.fill(QColor(0, 0, 255, 255));
    }
  });
  // The dialog was already open when the listener was connected; choosing the format once more
  // makes a new preview that reaches it.
  choose_format(Export::PNG);
  QTest::mouseClick(dialog->export_button, Qt::LeftButton);
  const QImage image(written("art.png"));
  ASSERT_FALSE(image.isNull());
  // The project's frames are 4 x 2, so 3 x 3 can come from the listener alone.
  EXPECT_EQ(image.size(), QSize(3, 3));
  EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 255, 255));
  EXPECT_FALSE(dialog->isVisible());
  // After a successful export the rendered images are released, so the pointer the dialog holds
  // leads to an empty list.
  EXPECT_TRUE(Export::instance().processed_images.isEmpty());
  EXPECT_TRUE(Export::instance().blended_frames.isEmpty());
}

TEST_F(ExportDialogTest, OverwriteAlertAnswers) {
  struct Case {
    const char* what;
    std::function<void(ExportDialog&)> answer;
    bool written, dialog_open;
  } cases[] = {
      {"Cancel Export", [](ExportDialog& d) { d.findChild<QPushButton*>("CancelExportButton")->click(); },
       false, true},
      {"closed by Escape", [](ExportDialog& d) { QTest::keyClick(d.file_exists_alert, Qt::Key_Escape); },
       false, true},
      {"closed by its window", [](ExportDialog& d) { d.file_exists_alert->close(); }, false, true},
      {"export dialog closed meanwhile", [](ExportDialog& d) { d.hide(); }, false, false},
      {"confirmed", [](ExportDialog& d) { d.findChild<QPushButton*>("ConfirmButton")->click(); }, true,
       false},
  };

  // The old file is 1 x 1 and the export 4 x 2, so the size on disk tells whether it was
  // overwritten. Anything but the confirm button has to count as a no, including the export dialog
  // being hidden while the question is open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialog.reset();
    model_test::reset_global();
    QFile::remove(written("art.png"));
    QImage old(1, 1, QImage::Format_RGBA8888);
    old.fill(Qt::green);
    ASSERT_TRUE(old.save(written("art.png")));
    start(1);
    QString asked;
    // Set up before the click, because the click does not return until the alert is answered; the
    // timer fires while the alert is waiting. The label is read there since its text no longer
    // holds the path afterwards.
    QTimer::singleShot(0, dialog.get(), [&] {
      asked = dialog->file_exists_label->text();
      EXPECT_TRUE(dialog->file_exists_alert->isVisible());
      c.answer(*dialog);
    });
    QTest::mouseClick(dialog->export_button, Qt::LeftButton);
    EXPECT_TRUE(asked.contains(written("art.png")));
    EXPECT_EQ(QImage(written("art.png")).size(), c.written ? QSize(4, 2) : QSize(1, 1));
    EXPECT_EQ(dialog->isVisible(), c.dialog_open);
    EXPECT_FALSE(dialog->file_exists_alert->isVisible());
    EXPECT_FALSE(dialog->file_exists_label->text().contains(written("art.png")));
  }
}

TEST_F(ExportDialogTest, AFailedExportKeepsTheDialogOpenWithTheAlert) {
  Project* p = start(1);
  // The missing folder is taken into the project as typed and refused at the export; it is not
  // created on the way.
  dialog->path_line_edit->setText(QDir(out.path()).filePath("missing/art.png"));
  EXPECT_EQ(p->export_directory_path, QDir(out.path()).filePath("missing"));
  QTest::mouseClick(dialog->export_button, Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->path_validation_alert->isVisible());
  EXPECT_EQ(dialog->path_validation_alert->text(), "Directory path is not valid!");
  EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath("missing/art.png")));
  dialog->path_validation_alert->hide();
  // The progress popup Export drives.
  dialog->toggle_export_progress_popup(true);
  dialog->set_export_progress_bar(42.4);
  EXPECT_TRUE(dialog->export_progress_bar->isVisible());
  // The bar holds whole numbers, so 42.4 shows as 42.
  EXPECT_EQ(dialog->progress_bar->value(), 42);
  dialog->toggle_export_progress_popup(false);
  EXPECT_FALSE(dialog->export_progress_bar->isVisible());
}

// A name of dots or a separator that climbs is refused with the invalid-name alert; nothing is written
// in the folder or above it.
TEST_F(ExportDialogTest, NamesThatWouldLeaveTheFolderShowTheInvalidNameAlert) {
  QTemporaryDir parent;
  // The export folder sits inside another temporary one, so that a file written one level up would
  // be found.
  const QString folder = QDir(parent.path()).filePath("exports");
  ASSERT_TRUE(QDir().mkpath(folder));
  struct Case {
    const char* what;
    QString file, separator;
  };
  // In "...png" the last full stop starts the extension, which leaves ".." as the name. In the
  // second row the name itself is fine and the separator brings in the path parts, so the composed
  // name has to be checked as well as the typed one.
  const QList<Case> cases{{"dots alone", "...png", "_"}, {"a climbing separator", "art.png", "/../"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(2);
    dialog->path_line_edit->setText(QDir(folder).filePath(c.file));
    dialog->separator_character->setText(c.separator);
    QTest::mouseClick(dialog->export_button, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->path_validation_alert->isVisible());
    EXPECT_EQ(dialog->path_validation_alert->text(), "File name is not valid!");
    dialog->path_validation_alert->hide();
    // Hidden entries are listed too, because a name that begins with a full stop is hidden on
    // Unix.
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"exports"});
    EXPECT_TRUE(QDir(folder).isEmpty());
  }
}

}  // namespace
