/*
 * Drives image effects, layer effects, user shaders and resource textures through the real window
 * and compares pixels before and after. The tests paint a known picture straight into the first
 * cel, trigger a menu entry or button, change a control in the dialog that opens and then read the
 * cel or the blended frame. `drain` runs between an action and the check of its result where the
 * window has queued work. Since the dialogs act on the current project, the project pointer is
 * fetched only after the window has started.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/LayerEffect.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Main/Main.h"
#include "MainTestFixture.h"
#include "Platform/Curve.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/Html5FileExchange.h"
#include "Services/Model/DrawingAlgos.h"
#include "Services/OpenSave.h"
#include "TestSupport/GlTestHelper.h"
#include "UI/Dialogs/ImageEffects/HSVDialog.h"
#include "UI/Dialogs/ImageEffects/ShaderEffect.h"
#include "UI/Dialogs/ImageEffects/ShaderLoaderControls.h"
#include "UI/Nodes/CurveEdit.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/LayerEffects/LayerEffectsSettings.h"

namespace {

class MainEffectsTest : public main_test::MainFixture {
 protected:
  Main& start_active() {
    Main& w = start();
    w.resize(1200, 800);
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    drain();
    return w;
  }
  // Blends the first frame only, at the project's size. The image is filled first because a new
  // QImage holds undefined pixels, and leftovers would show through wherever the layers are
  // transparent.
  static QImage composite(Project& project) {
    QImage out(project.size(), QImage::Format_RGBA8888);
    out.fill(Qt::transparent);
    DrawingAlgos::blend_layers(out, project.frames[0].get(), QPoint(0, 0), &project);
    return out;
  }
  // Gives neighbouring pixels different colours, so that a hue shift or a curve has something to
  // change: pixel (40, 10) gets red 280 % 256 = 24, green 50 and blue 60. The pixels are written
  // past the image's own setters, hence the `mark_changed` at the end.
  static void paint_ramp(Project& project) {
    QImage& img = project.frames[0]->cels[0]->get_image()->image;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, 60));
    project.frames[0]->cels[0]->get_image()->mark_changed();
  }
};

// Submenus included.
QAction* find_action(QMenu* menu, const QString& text) {
  // Searches depth first and returns the first exact match in menu order; a submenu's own title is
  // tested before its contents. The result is null when no entry matches, so callers assert on it
  // before triggering.
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
    if (a->menu())
      if (QAction* inner = find_action(a->menu(), text)) return inner;
  }
  return nullptr;
}

}  // namespace

// The Effects menu sits between Select and View; Adjust Hue/Saturation/Value, a slider moved and
// OK, changes the cel as the preview showed, in one step that the undo key reverts.
TEST_F(MainEffectsTest, HsvFromTheEffectsMenuIsOneUndoableStep) {
  KAVLEN_REQUIRE_GL();
  Main& w = start_active();
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project);
  paint_ramp(*project);
  auto* bar = w.findChild<QMenuBar*>(QStringLiteral("TopMenuContainer"));
  ASSERT_TRUE(bar);
  QStringList titles;
  for (QAction* a : bar->actions()) titles << a->text();
  const int select = int(titles.indexOf("Select"));
  ASSERT_GE(select, 0);
  // The menu bar's order: Select, Project, Effects, View.
  EXPECT_EQ(titles.mid(select, 4), (QStringList{"Select", "Project", "Effects", "View"}));
  auto* effects = w.findChild<QMenu*>(QStringLiteral("EffectsMenu"));
  ASSERT_TRUE(effects);
  for (const char* text : {"Invert Colors", "Desaturation", "Outline", "Drop Shadow", "Gaussian Blur",
                           "Gradient", "Gradient Map", "Palettize", "Pixelize", "Posterize", "Color Curves"})
    EXPECT_TRUE(find_action(effects, text)) << text;
  QAction* hsv = find_action(effects, "Adjust Hue/Saturation/Value");
  ASSERT_TRUE(hsv);
  // A copy of its own, kept to compare with the cel again after the undo.
  const QImage before = project->frames[0]->cels[0]->get_image()->image.copy();
  const int steps = project->undo_redo->get_history_count();
  hsv->trigger();
  auto* dialog = w.findChild<HSVDialog*>();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->isVisible());
  dialog->hue_slider->set_value(90);
  // Taken before OK is clicked, while the dialog still shows the result for a hue of 90; the cel
  // is compared with it afterwards.
  const QImage preview = dialog->preview_image.image.copy();
  ASSERT_EQ(preview.size(), before.size());
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  drain();
  const QImage after =
      project->frames[0]->cels[0]->get_image()->image.convertToFormat(QImage::Format_RGBA8888);
  EXPECT_NE(after, before);
  // Both sides are brought to one format first, because QImages of different formats compare as
  // unequal even when their colours match.
  EXPECT_EQ(after, preview.convertToFormat(QImage::Format_RGBA8888));
  EXPECT_EQ(project->undo_redo->get_history_count(), steps + 1);
  // The menu's first entry now re-applies this effect.
  EXPECT_TRUE(find_action(effects, "Re-apply HSV"));
  // The dialog may have taken the activation, and a menu shortcut fires only in an active window.
  w.activateWindow();
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  drain();
  EXPECT_EQ(project->frames[0]->cels[0]->get_image()->image, before);
}

// The timeline's layer-effects button opens the dialog; Color Curves added there, its curve
// edited, changes the composite; saved and opened again, the layer composites the same.
TEST_F(MainEffectsTest, LayerEffectsButtonColorCurvesSurvivesSaving) {
  KAVLEN_REQUIRE_GL();
  Main& w = start_active();
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project);
  paint_ramp(*project);
  const QImage plain = composite(*project);
  auto* timeline = w.findChild<AnimationTimeline*>();
  ASSERT_TRUE(timeline && timeline->layer_fx);
  QTest::mouseClick(timeline->layer_fx, Qt::LeftButton);
  drain();
  auto* dialog = w.findChild<LayerEffectsSettings*>(QStringLiteral("LayerEffectsSettings"));
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->isVisible());
  QMenu* color = dialog->add_menu->findChild<QMenu*>("Color");
  ASSERT_TRUE(color);
  QAction* curves = find_action(color, "Color Curves");
  ASSERT_TRUE(curves);
  curves->trigger();
  ASSERT_EQ(dialog->row_count(), 1);
  dialog->set_row_expanded(0, true);
  auto* editor = dialog->row(0)->findChild<CurveEdit*>();
  ASSERT_TRUE(editor);
  EXPECT_EQ(composite(*project), plain);  // identity curves
  editor->invert();
  drain();
  // The reference for the reopened file: it must differ from `plain`, or a file that lost its
  // effect would pass as well.
  const QImage edited = composite(*project);
  EXPECT_NE(edited, plain);
  EXPECT_TRUE(project->has_changed());
  dialog->accept();

  QTemporaryDir temp;
  const QString path = temp.filePath("curves.kvl");
  ASSERT_TRUE(OpenSave::instance().save_kvl_file(path, false, false, project));
  OpenSave::instance().open_kvl_file(path);
  drain();
  Project* reopened = Global::instance().current_project();
  // Makes sure that the opened copy is current; otherwise the last comparison would only match the
  // live project with itself.
  ASSERT_NE(reopened, project);
  ASSERT_EQ(reopened->layers[0]->effects.size(), 1);
  EXPECT_EQ(composite(*reopened), edited);
}

// One entry per shader file of the per-user "shaders" folder, each with its own user-shader
// dialog; a shader picked through the browser bridge goes to a user-shader dialog too.
TEST_F(MainEffectsTest, UserShaderEntriesAndThePickedShader) {
  // The shader file is written and closed before the window starts, so that its text is on disk
  // when the Effects menu is filled.
  ASSERT_TRUE(QDir(data_dir.path()).mkpath("shaders"));
  QFile file(data_dir.filePath("shaders/Reddish.shader"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "shader_type canvas_item;\nuniform float amount = 0.5;\nvoid fragment() { COLOR.r = amount; }\n");
  file.close();
  Main& w = start_active();
  auto* effects = w.findChild<QMenu*>(QStringLiteral("EffectsMenu"));
  ASSERT_TRUE(effects);
  QAction* entry = find_action(effects, "Reddish");
  ASSERT_TRUE(entry);
  entry->trigger();
  ShaderEffect* reddish = nullptr;
  // Several dialogs can share this object name, so the window title tells which one belongs to the
  // entry.
  for (ShaderEffect* d : w.findChildren<ShaderEffect*>(QStringLiteral("ShaderEffect")))
    if (d->windowTitle() == "Reddish") reddish = d;
  ASSERT_TRUE(reddish);
  EXPECT_TRUE(reddish->isVisible());
  // The value comes from the uniform's default in the shader text, 0.5, since no control was
  // touched.
  EXPECT_DOUBLE_EQ(reddish->params.value("amount").toDouble(), 0.5);
  reddish->reject();

  emit Html5FileExchange::instance().shader_picked("shader_type canvas_item;\nvoid fragment() {}\n",
                                                   "Picked");
  bool shown = false;
  for (ShaderEffect* d : w.findChildren<ShaderEffect*>(QStringLiteral("ShaderEffect")))
    shown = shown || (d->windowTitle() == "Picked" && d->isVisible());
  EXPECT_TRUE(shown);
}

// "Modify" of a texture parameter opens it as a resource tab; saving that tab hands the first
// frame back to the parameter, with the message about extra layers.
TEST_F(MainEffectsTest, ModifiedTextureComesBackOnSave) {
  Main& w = start_active();
  QImage texture(4, 3, QImage::Format_RGBA8888);
  texture.fill(QColor(1, 2, 3, 255));
  QList<std::pair<QVariant, QString>> sent;
  // The callback only records, so the size of `sent` counts how often a texture was handed back.
  ShaderLoaderControls::modify_texture("tex", texture, [&sent](const QVariant& v, const QString& name) {
    sent.append({v, name});
  });
  Project* resource = Global::instance().current_project();
  ASSERT_TRUE(resource && resource->inherits("ResourceProject"));
  EXPECT_EQ(resource->size(), QSize(4, 3));
  // The new colour differs from the texture's (1, 2, 3), so finding it in `sent` proves that the
  // edited pixels came back and not the input.
  resource->frames[0]->cels[0]->get_image()->image.fill(QColor(9, 8, 7, 255));
  QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
  // With a resource project current, saving calls the callback and leaves the file dialog closed,
  // as the checks below confirm.
  w.show_save_dialog();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].second, "tex");
  EXPECT_EQ(sent[0].first.value<QImage>().pixelColor(2, 2), QColor(9, 8, 7));
  EXPECT_EQ(errors.size(), 0);
  EXPECT_FALSE(w.save_sprite_dialog->isVisible());
  // A second frame and layer are left out, and the user is told.
  resource->layers.append(std::make_shared<PixelLayer>(resource));
  // Each existing frame needs a cel for the new layer, as a frame holds one cel per layer; this is
  // done before another frame is added.
  for (const auto& frame : resource->frames) frame->cels.append(resource->layers.last()->new_empty_cel());
  resource->frames.append(resource->new_empty_frame());
  w.show_save_dialog();
  // Both notices arrive in a single popup, joined by a line break, not as two signals.
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0][0].toString(),
            "This resource is intended to have 1 frame only. Extra frames will be ignored.\n"
            "This resource is intended to have 1 layer only. layers will be blended.");
  // The warning does not stop the save: the texture is handed back a second time.
  EXPECT_EQ(sent.size(), 2);
}
