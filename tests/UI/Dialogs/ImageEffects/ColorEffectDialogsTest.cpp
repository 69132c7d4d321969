/*
 * Exercises the image effect dialogs from their controls down to the pixels they write. The
 * fixture makes a 16 x 16 project with a colour ramp current in Global, and the dialogs read the
 * project, its selection and the current palette from shared state. Some tests only call
 * gather_params and compare the values meant for the shader program; the others run reapply,
 * accept or a live preview and compare images, and these require GL first. Palette and Global
 * outlive a test, so the fixture restores them afterwards.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVector2D>
#include <functional>

#include "../../../Classes/ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "TestSupport/GlTestHelper.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Dialogs/ImageEffects/BrightnessContrastDialog.h"
#include "UI/Dialogs/ImageEffects/ColorCurvesDialog.h"
#include "UI/Dialogs/ImageEffects/DropShadowDialog.h"
#include "UI/Dialogs/ImageEffects/GaussianBlur.h"
#include "UI/Dialogs/ImageEffects/GradientDialog.h"
#include "UI/Dialogs/ImageEffects/GradientMapDialog.h"
#include "UI/Dialogs/ImageEffects/HSVDialog.h"
#include "UI/Dialogs/ImageEffects/InvertColorsDialog.h"
#include "UI/Dialogs/ImageEffects/OutlineDialog.h"
#include "UI/Dialogs/ImageEffects/PalettizeDialog.h"
#include "UI/Dialogs/ImageEffects/PixelizeDialog.h"
#include "UI/Dialogs/ImageEffects/Posterize.h"
#include "UI/Dialogs/ImageEffects/ShaderEffect.h"
#include "UI/Nodes/CurveEdit.h"
#include "UI/Nodes/GradientEditNode.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

class ColorEffectDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    project = model_test::make_project(1, "p", QSize(16, 16));
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
    // A reference into the project's cel, so this fills the model itself. Red follows x and green
    // follows y, up to 15 * 16 = 240, so no two pixels are alike and a misplaced result shows.
    QImage& img = image();
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) img.setPixelColor(x, y, QColor(x * 16, y * 16, 90, 255));
    }
  }
  void TearDown() override {
    Palettes::instance().current_palette = saved_palette;
    model_test::reset_global();
  }
  // Refers to the live image that the effects change; a test that compares before and after must
  // take a copy() first.
  QImage& image() { return project->frames[0]->cels[0]->get_image()->image; }
  std::shared_ptr<Project> project;
  // Initialised when the fixture is constructed, before SetUp and the test body, so it holds the
  // palette from before any change the test makes.
  std::shared_ptr<Palette> saved_palette = Palettes::instance().current_palette;
};

// Largest difference of a single channel byte. Both images must have the same size and four bytes
// per pixel, since the loop walks width * 4 bytes of each row.
int max_difference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * 4; ++x) {
      worst = std::max(worst, std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]));
    }
  return worst;
}

// Gives an empty list both for a dialog without an animate panel and for a panel with nothing
// registered, so {} in the case table covers either.
QStringList animate_labels(ImageEffect& dialog) {
  QStringList names;
  if (dialog.animate_panel)
    for (const auto& p : dialog.animate_panel->properties) names << p.name;
  return names;
}

}  // namespace

// Names, titles and the animatable parameters of every dialog, in registration order.
TEST_F(ColorEffectDialogsTest, EachDialogNamesItsAnimatableParametersInOrder) {
  // Holds a factory rather than a dialog, so each dialog is built inside the loop and destroyed
  // before the next one.
  struct Case {
    std::function<ImageEffect*()> make;
    const char* object_name;
    QStringList labels;
  };
  const QList<Case> cases = {
      {[] { return new BrightnessContrastDialog; },
       "BrightnessContrastDialog",
       {"Red shift", "Green shift", "Blue shift", "Brightness", "Contrast", "Saturation", "Red contribution",
        "Green contribution", "Blue contribution", "Tint effect factor"}},
      {[] { return new HSVDialog; }, "HSVDialog", {"Hue", "Saturation", "Value"}},
      {[] { return new DropShadowDialog; }, "DropShadowDialog", {"Offset X", "Offset Y"}},
      {[] { return new OutlineDialog; }, "OutlineDialog", {"Thickness"}},
      {[] { return new GradientDialog; },
       "GradientDialog",
       {"Position", "Size", "Angle", "Center X", "Center Y", "Radius X", "Radius Y"}},
      {[] { return new ColorCurvesDialog; }, "ColorCurvesDialog", {}},
      {[] { return new GaussianBlur; }, "GaussianBlur", {}},
      {[] { return new GradientMapDialog; }, "GradientMapDialog", {}},
      {[] { return new PalettizeDialog; }, "PalettizeDialog", {}},
      {[] { return new PixelizeDialog; }, "PixelizeDialog", {}},
      {[] { return new Posterize; }, "Posterize", {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ImageEffect> dialog(c.make());
    EXPECT_EQ(dialog->objectName(), c.object_name);
    EXPECT_EQ(animate_labels(*dialog), c.labels) << c.object_name;
    // The preview is the dialog's own, not a "Preview" inside a colour picker of its options.
    ASSERT_TRUE(dialog->preview && dialog->aspect_ratio_container) << c.object_name;
    // findChild by name could also match a nested widget, so the preview's place in the dialog's
    // own container is checked as well.
    EXPECT_TRUE(dialog->aspect_ratio_container->isAncestorOf(dialog->preview.data())) << c.object_name;
  }
}

// The values each dialog hands its program: the scaling of the controls and the fields' defaults.
TEST_F(ColorEffectDialogsTest, ControlsBecomeTheProgramsParameters) {
  {
    BrightnessContrastDialog d;
    d.show();
    // Shifts are divided by 255 and contrast by 100: 51 / 255 = 0.2 and 150 / 100 = 1.5. The
    // untouched brightness comes out as the neutral 1.0.
    d.sliders[BrightnessContrastDialog::RED]->set_value(51);
    d.sliders[BrightnessContrastDialog::CONTRAST]->set_value(150);
    QVariantMap v;
    ASSERT_TRUE(d.gather_params(project.get(), v));
    EXPECT_NEAR(v["red_shift"].toDouble(), 0.2, 1e-9);
    EXPECT_NEAR(v["contrast"].toDouble(), 1.5, 1e-9);
    EXPECT_NEAR(v["brightness"].toDouble(), 1.0, 1e-9);
    // For these only the presence of the key is checked, not the value.
    for (const char* n : {"green_shift", "blue_shift", "saturation", "red_value", "green_value", "blue_value",
                          "tint_color", "tint_effect_factor", "wrap_overflowing"})
      EXPECT_TRUE(v.contains(n)) << n;
  }
  {
    Posterize d;
    QVariantMap v;
    d.gather_params(project.get(), v);
    EXPECT_DOUBLE_EQ(v["colors"].toDouble(), 2.0);  // before any change
    // A moved slider hands over one less than it shows, so 5 becomes 4.
    d.levels_slider->set_value(5);
    d.gather_params(project.get(), v);
    EXPECT_DOUBLE_EQ(v["colors"].toDouble(), 4.0);
  }
  {
    GradientDialog d;
    d.show();
    QVariantMap v;
    d.gather_params(project.get(), v);
    EXPECT_DOUBLE_EQ(v["position"].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(v["size"].toDouble(), 1.0);
    EXPECT_EQ(v["center"].value<QVector2D>(), QVector2D(0.5, 0.5));
    // The ends of the slider, 0 and 100, become -0.5 and 0.5, so the range is centred on zero.
    d.position_slider->set_value(0);
    d.gather_params(project.get(), v);
    EXPECT_DOUBLE_EQ(v["position"].toDouble(), -0.5);
    d.position_slider->set_value(100);
    d.gather_params(project.get(), v);
    EXPECT_DOUBLE_EQ(v["position"].toDouble(), 0.5);
  }
  {
    PixelizeDialog d;
    // Fractions are cut off, not rounded: 3.7 gives 3, where rounding would give 4.
    d.pixel_size_sliders->set_value(QVector2D(3.7f, 2.2f));
    QVariantMap v;
    d.gather_params(project.get(), v);
    EXPECT_EQ(v["pixel_size"].value<QVector2D>(), QVector2D(3, 2));
  }
  {
    GaussianBlur d;
    // The defaults are read straight from the fields; no control has been touched yet.
    EXPECT_EQ(d.blur_type, 0);
    EXPECT_EQ(d.blur_amount, 16);
    EXPECT_DOUBLE_EQ(d.blur_radius, 1.0);
    EXPECT_EQ(d.blur_direction, QVector2D(1, 1));
  }
}

// Dithering item i picks matrix i - 1; item 0 turns dithering off and keeps that matrix.
// Switching the shape shows the shape's rows and keeps the common ones.
TEST_F(ColorEffectDialogsTest, GradientDitheringAndShapeRows) {
  GradientDialog d;
  d.show();
  // Item 3 picks matrix 2, the 8x8 one.
  d.dithering_option->setCurrentIndex(3);
  EXPECT_EQ(d.selected_dither_matrix.name, "Bayer 8x8");
  d.dithering_option->setCurrentIndex(0);
  QVariantMap v;
  d.gather_params(project.get(), v);
  EXPECT_FALSE(v["use_dithering"].toBool());
  EXPECT_EQ(d.selected_dither_matrix.name, "Bayer 8x8");
  // Looks up the row by the control's name plus "Row". isVisibleTo asks whether the row would show
  // along with the dialog, so the answer doesn't depend on the window being on screen.
  const auto row_visible = [&d](const char* control) {
    return d.findChild<QWidget*>(QString(control) + "Row")->isVisibleTo(&d);
  };
  d.shape_option->setCurrentIndex(GradientDialog::RADIAL);
  EXPECT_TRUE(row_visible("CenterSlider"));
  EXPECT_FALSE(row_visible("AngleSlider"));
  EXPECT_TRUE(row_visible("RepeatOptionButton"));
  d.shape_option->setCurrentIndex(GradientDialog::LINEAR);
  EXPECT_FALSE(row_visible("RadiusSlider"));
  EXPECT_TRUE(row_visible("PositionSlider"));
  EXPECT_TRUE(row_visible("DitheringOptionButton"));
}

// A selection that reaches past the canvas (a bigger mask with a negative offset) still limits
// the effect to the selected pixels.
TEST_F(ColorEffectDialogsTest, AMaskPastTheCanvasLimitsInvert) {
  KAVLEN_REQUIRE_GL();
  // The mask is 20 x 20 at (-4, -4): canvas pixel (x, y) is mask pixel (x + 4, y + 4).
  auto map = std::make_shared<SelectionMap>(QSize(20, 20));
  QImage mask(20, 20, QImage::Format_Grayscale8);
  mask.fill(0);
  // Mask pixels 0 to 6 lie at canvas -4 to 2, so only 0 to 2 fall on the canvas in each direction.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) mask.scanLine(y)[x] = 255;  // canvas (0..2, 0..2) and off-canvas
  map->set_image(mask);
  project->selection_map = map;
  project->set_selection_offset(QPoint(-4, -4));
  project->has_selection = true;
  const QImage before = image().copy();
  InvertColorsDialog dialog;
  dialog.reapply();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool selected = x < 3 && y < 3;
      // Inversion is sure to change a selected pixel, as no whole number v equals 255 - v. An
      // unselected pixel must stay exactly as it was.
      EXPECT_EQ(image().pixel(x, y) != before.pixel(x, y), selected) << x << "," << y;
    }
  }
}

// All projects: each project's cels with that project's own selection.
TEST_F(ColorEffectDialogsTest, AllProjectsUseEachProjectsOwnSelection) {
  KAVLEN_REQUIRE_GL();
  auto other = model_test::make_project(1, "p", QSize(8, 8));
  other->frames[0]->cels[0]->get_image()->image.fill(QColor(20, 40, 60));
  Global::instance().projects.append(other);
  other->selection_map = std::make_shared<SelectionMap>(other->size());
  QImage mask(other->size(), QImage::Format_Grayscale8);
  mask.fill(0);
  // Selects the last pixel alone, so applying the wrong project's selection would change the wrong
  // set of pixels.
  mask.scanLine(7)[7] = 255;
  other->selection_map->set_image(mask);
  other->has_selection = true;
  InvertColorsDialog dialog;
  dialog.affect = ImageEffect::ALL_PROJECTS;
  dialog.reapply();
  const QImage& o = other->frames[0]->cels[0]->get_image()->image;
  // Inverted from (20, 40, 60): 255 - 20 = 235, 255 - 40 = 215, 255 - 60 = 195.
  EXPECT_EQ(o.pixelColor(7, 7), QColor(235, 215, 195));
  EXPECT_EQ(o.pixelColor(0, 0), QColor(20, 40, 60));
  EXPECT_EQ(image().pixelColor(15, 15), QColor(255 - 240, 255 - 240, 255 - 90));  // no selection: all
}

// A gradient edited in the editor changes the preview at once.
TEST_F(ColorEffectDialogsTest, AnEditedGradientChangesThePreview) {
  KAVLEN_REQUIRE_GL();
  // Each lambda has its own type, so both are wrapped in the same std::function type to share one
  // list.
  for (auto make : {std::function<ShaderEffectDialog*()>([] { return new GradientDialog; }),
                    std::function<ShaderEffectDialog*()>([] { return new GradientMapDialog; })}) {
    std::unique_ptr<ShaderEffectDialog> d(make());
    d->show();
    const QImage first = d->preview_image.image.copy();
    auto* editor = d->findChild<GradientEditNode*>("GradientEdit");
    ASSERT_TRUE(editor);
    // Stops here on an empty list, because first() below needs at least one cursor.
    ASSERT_FALSE(editor->cursors().isEmpty());
    editor->set_active_cursor(editor->cursors().first());
    // Calls the handler directly with a colour, as the picker's signal would. The test never asks
    // for a preview update, so the edit itself has to cause it.
    editor->_on_ColorPicker_color_changed(QColor(255, 0, 0));
    EXPECT_NE(d->preview_image.image, first) << d->objectName().toStdString();
  }
}

// Neutral values, applied for real, keep every pixel within 1; HSV starts neutral at each opening.
TEST_F(ColorEffectDialogsTest, NeutralDialogsKeepThePixelsAndHsvReopensAtZero) {
  KAVLEN_REQUIRE_GL();
  const QImage before = image().copy();
  {
    HSVDialog d;
    d.show();
    // Leaves a non-neutral hue behind, so the zero after the second show proves a reset rather
    // than an untouched slider.
    d.hue_slider->set_value(120);
    d.hide();
    d.show();
    EXPECT_EQ(d.hue_slider->value(), 0.0);
    d.accept();
  }
  EXPECT_LE(max_difference(image(), before), 1) << "hsv";
  // Each application on its own: a second one may add its own rounding.
  for (ImageEffect* d :
       std::initializer_list<ImageEffect*>{new ColorCurvesDialog, new BrightnessContrastDialog}) {
    const QImage start = image().copy();
    d->reapply();
    EXPECT_LE(max_difference(image(), start), 1) << d->objectName().toStdString();
    delete d;
  }
}

// Without a current palette Palettize changes nothing and says nothing.
TEST_F(ColorEffectDialogsTest, PalettizeWithoutPaletteDoesNothingSilently) {
  KAVLEN_REQUIRE_GL();
  Palettes::instance().current_palette = nullptr;
  const QImage before = image().copy();
  // Connected before the dialog exists, so an error raised while opening or previewing would be
  // counted too.
  QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
  PalettizeDialog d;
  d.show();
  EXPECT_TRUE(d.preview_error().isEmpty());
  d.accept();
  EXPECT_EQ(image(), before);
  EXPECT_EQ(errors.size(), 0);
  auto palette = std::make_shared<Palette>("Two", 2, 1);
  palette->add_color(Color(1, 0, 0, 1));
  palette->add_color(Color(0, 0, 1, 1));
  Palettes::instance().current_palette = palette;
  // The same dialog now works with the new palette, so the palette is looked up when the effect is
  // applied, not kept from construction.
  d.reapply();
  // This pixel was (240, 0, 90), which is in neither palette entry, so either palette colour
  // proves that it was replaced.
  const QColor c = image().pixelColor(15, 0);
  EXPECT_TRUE(c == QColor(255, 0, 0) || c == QColor(0, 0, 255)) << c.name().toStdString();
}

// An edit of the green curve changes the preview at once; the other channels stay identity.
TEST_F(ColorEffectDialogsTest, AGreenCurveEditChangesThePreview) {
  KAVLEN_REQUIRE_GL();
  ColorCurvesDialog d;
  d.show();
  const QImage neutral = d.preview_image.image.copy();
  // Choosing a channel loads that channel's curve into the editor, so the preset below changes
  // green only.
  d.channel_option->setCurrentIndex(ColorCurvesDialog::GREEN);
  EXPECT_EQ(d.curve_edit->curve(), d.curves[ColorCurvesDialog::GREEN]);
  d.curve_edit->choose_preset(1);
  const QImage edited = d.preview_image.image;
  ASSERT_FALSE(edited.isNull());
  EXPECT_NE(edited, neutral);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Red and blue may differ by 1 from rounding; a larger change would mean that the green
      // curve leaks into other channels.
      EXPECT_LE(std::abs(edited.pixelColor(x, y).red() - neutral.pixelColor(x, y).red()), 1);
      EXPECT_LE(std::abs(edited.pixelColor(x, y).blue() - neutral.pixelColor(x, y).blue()), 1);
    }
  }
  if (const QString dir = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR"); !dir.isEmpty()) {
    d.resize(460, 700);
    d.grab().save(dir + "/effects_color_curves_dialog.png");
  }
}

// The user-shader dialog: controls from the program, textures within the image limits, the
// selected cels processed whole even when a selection exists.
TEST_F(ColorEffectDialogsTest, UserShaderDialog) {
  KAVLEN_REQUIRE_GL();
  ShaderEffect d;
  EXPECT_EQ(d.objectName(), "ShaderEffect");
  // The uniforms drive the dialog: amount brings its default 0.5 into params and gets a slider of
  // the same name, while tex waits for load_texture.
  d.change_shader(
      "shader_type canvas_item;\nuniform float amount = 0.5;\nuniform sampler2D tex;\n"
      "void fragment() { COLOR = vec4(amount, 0.0, 0.0, 1.0); }\n",
      "Reddish");
  EXPECT_EQ(d.windowTitle(), "Reddish");
  EXPECT_DOUBLE_EQ(d.params.value("amount").toDouble(), 0.5);
  ASSERT_TRUE(d.shader_params->findChild<ValueSlider*>("amount"));
  QTemporaryDir dir;
  const QString broken = dir.filePath("broken.png");
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The name says PNG but the content is text, so the load must fail on decoding and leave no tex
  // entry in params.
  f.write("not an image");
  f.close();
  EXPECT_FALSE(d.load_texture(broken, "tex"));
  EXPECT_FALSE(d.params.contains("tex"));
  QImage small(2, 2, QImage::Format_RGBA8888);
  small.fill(Qt::green);
  ASSERT_TRUE(small.save(dir.filePath("ok.png")));
  EXPECT_TRUE(d.load_texture(dir.filePath("ok.png"), "tex"));
  EXPECT_EQ(d.params.value("tex").value<QImage>().size(), QSize(2, 2));

  project->selection_map = std::make_shared<SelectionMap>(project->size());
  QImage mask(project->size(), QImage::Format_Grayscale8);
  mask.fill(0);
  // Only pixel (0, 0) is selected, yet (9, 9) below must change.
  mask.scanLine(0)[0] = 255;
  project->selection_map->set_image(mask);
  project->has_selection = true;
  d.show();
  // Set through the generated slider, so the value has to travel from the control into the
  // program: amount 1.0 gives vec4(1, 0, 0, 1), which is (255, 0, 0).
  d.shader_params->findChild<ValueSlider*>("amount")->set_value(1.0);
  d.accept();
  EXPECT_EQ(image().pixelColor(9, 9), QColor(255, 0, 0));
  // Accepting leaves exactly one entry in the undo history.
  EXPECT_EQ(project->undo_redo->get_history_count(), 1);
}

// Screenshots of each dialog over the fixture (KAVLEN_SCREENSHOT_DIR=/some/dir).
TEST_F(ColorEffectDialogsTest, Screenshots) {
  const QString dir = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR");
  // GTEST_SKIP returns from the test, so without a folder no dialog is built.
  if (dir.isEmpty()) GTEST_SKIP() << "KAVLEN_SCREENSHOT_DIR not set";
  KAVLEN_REQUIRE_GL();
  const QList<std::function<ImageEffect*()>> makers = {
      [] { return new BrightnessContrastDialog; }, [] { return new HSVDialog; },
      [] { return new DropShadowDialog; },         [] { return new OutlineDialog; },
      [] { return new GradientDialog; },           [] { return new GaussianBlur; },
      [] { return new GradientMapDialog; },        [] { return new PalettizeDialog; },
      [] { return new PixelizeDialog; },           [] { return new Posterize; },
  };
  for (const auto& make : makers) {
    std::unique_ptr<ImageEffect> d(make());
    d->show();
    d->resize(460, d->sizeHint().height() + 200);
    // Lets the pending resize and layout events run, so the preview and the grabbed picture use
    // the new size.
    QCoreApplication::processEvents();
    d->update_preview();
    // The object name keeps the files apart, for example effects_HSVDialog.png.
    d->grab().save(dir + "/effects_" + d->objectName() + ".png");
  }
}
