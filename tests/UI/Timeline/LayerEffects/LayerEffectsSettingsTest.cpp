/*
 * Drives the layer effects dialog through its public methods, widget clicks and synthetic drag
 * events, then checks the outcome on the project: the layer's effect list, the undo history, the
 * changed flag and the baked pixels. The dialog is never handed a project; it works on the current
 * project and layer held by the Global singleton, so these must be set before it is built or
 * shown. Effects are picked by template index, looked up by name, so the tests don't depend on
 * exact menu positions.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>

#include "../../../Classes/ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/LayerEffect.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/TileSetCustom.h"
#include "Classes/Project.h"
#include "Platform/Curve.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "TestSupport/GlTestHelper.h"
#include "UI/Nodes/CurveEdit.h"
#include "UI/Timeline/LayerEffects/LayerEffectButton.h"
#include "UI/Timeline/LayerEffects/LayerEffectsSettings.h"

namespace {

// Each test starts with a two-frame 8x8 project as the current one. Layer 0 holds pixel cels;
// layers 1 and 2 are the group and audio layers used to check rows without Apply.
class LayerEffectsSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Global outlives a single test, so it is reset here and again in TearDown; otherwise projects
    // appended by one test would still be listed in the next.
    model_test::reset_global();
    project = model_test::make_project(2, "pga", QSize(8, 8));
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
    project->current_layer = 0;
    // The frames differ only in red, 10 and 11. The baking test relies on frame 0 being exactly
    // (10, 100, 200).
    for (int f = 0; f < 2; ++f) image(f).fill(QColor(10 + f, 100, 200, 255));
  }
  void TearDown() override { model_test::reset_global(); }
  // Returns a reference into the cel of layer 0, so a fill writes to the project itself rather
  // than to a copy.
  QImage& image(int frame) { return project->frames[frame]->cels[0]->get_image()->image; }
  BaseLayer& layer() { return *project->layers[0]; }
  std::shared_ptr<Project> project;
};

// Submenus are put in brackets so that one comparison of texts also checks which entries are
// submenus and which are plain items.
QStringList item_texts(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->menu() ? "[" + a->text() + "]" : a->text());
  return out;
}

}  // namespace

// The add menu: plain items at the top level, one submenu per category in order of first use.
TEST_F(LayerEffectsSettingsTest, TemplatesAndTheAddMenu) {
  LayerEffectsSettings dialog;
  ASSERT_GE(dialog.template_index("Color Curves"), 0);
  EXPECT_LT(dialog.template_index("Convolution Matrix"), dialog.template_index("Gaussian Blur"));
  QStringList top = item_texts(dialog.add_menu);
  // removeAll does nothing when the entry is absent, so the comparison below holds with or without
  // it.
  top.removeAll("Offset & Scale");  // its program comes with the transform dialogs
  EXPECT_EQ(top, (QStringList{"[Color]", "[Blur]", "[Procedural]"}));
  // findChild matches the object name, not the visible title, so each category submenu must carry
  // its category as its object name.
  QMenu* blur = dialog.add_menu->findChild<QMenu*>("Blur");
  ASSERT_TRUE(blur);
  EXPECT_EQ(item_texts(blur), (QStringList{"Gaussian Blur", "Pixelize"}));
  QMenu* color = dialog.add_menu->findChild<QMenu*>("Color");
  ASSERT_TRUE(color);
  EXPECT_EQ(item_texts(color).first(), "Convolution Matrix");
  EXPECT_EQ(item_texts(color).last(), "Index Map");
}

// Drop index and highlight band of the drag.
TEST_F(LayerEffectsSettingsTest, DropIndexAndBand) {
  // The expected value is the row's final index, counted after the dragged row has been taken out
  // of the list.
  struct Case {
    int from, target;
    bool upper;
    int expected;
  };
  // Dragging down shifts the target: with row 0 removed, row 2 sits at 1, so its upper half gives
  // 1 and its lower half 2. Dragging up shifts nothing above the source: row 3 dropped on row 0
  // gives 0 or 1.
  const Case cases[] = {
      {2, 1, false, 2},  // lower half of the row just above: unchanged
      {0, 1, false, 1},  // lower half of the row just below: unchanged
      {0, 2, true, 1},   // from above, onto the upper half
      {0, 2, false, 2}, {3, 0, true, 0}, {3, 0, false, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LayerEffectButton::drop_index(c.from, c.target, c.upper), c.expected)
        << c.from << "->" << c.target << (c.upper ? " upper" : " lower");
  // The band is 10 pixels high and straddles the edge where the row would land, 6 pixels inside
  // the header and 4 outside. For a height of 40 the lower band therefore starts at 40 - 6 = 34.
  EXPECT_EQ(LayerEffectButton::drop_band(100, 40, true), QRect(0, -4, 100, 10));
  EXPECT_EQ(LayerEffectButton::drop_band(100, 40, false), QRect(0, 34, 100, 10));
}

// Add, re-arrange and delete are undoable steps; switches and parameters are changes without
// history that still mark the project changed.
TEST_F(LayerEffectsSettingsTest, AddRearrangeDeleteAndSwitches) {
  LayerEffectsSettings dialog;
  dialog.show();
  dialog.add_effect(dialog.template_index("Invert Colors"));
  dialog.add_effect(dialog.template_index("Color Curves"));
  dialog.add_effect(dialog.template_index("Pixelize"));
  ASSERT_EQ(layer().effects.size(), 3);
  EXPECT_EQ(dialog.row_count(), 3);
  EXPECT_EQ(project->undo_redo->get_history_count(), 3);
  dialog.rearrange_effect(2, 2);  // a drop that keeps the order still records its step
  EXPECT_EQ(project->undo_redo->get_history_count(), 4);
  // The order becomes Color Curves, Pixelize, Invert Colors; undo must bring Invert Colors back to
  // index 0, which makes index 1 Color Curves again for the deletion below.
  dialog.rearrange_effect(0, 2);
  EXPECT_EQ(layer().effects[2]->name, "Invert Colors");
  project->undo_redo->undo();
  EXPECT_EQ(layer().effects[0]->name, "Invert Colors");
  dialog.delete_effect(1);
  EXPECT_EQ(layer().effects.size(), 2);
  project->undo_redo->undo();
  EXPECT_EQ(layer().effects[1]->name, "Color Curves");

  // The flag is cleared before each change, so that a true value afterwards can only come from
  // that change.
  project->set_has_changed(false);
  const int steps = project->undo_redo->get_history_count();
  dialog.row(0)->findChild<QCheckBox*>("EffectEnabled")->click();
  EXPECT_FALSE(layer().effects[0]->enabled);
  EXPECT_TRUE(project->has_changed());
  project->set_has_changed(false);
  // This switch belongs to the whole layer, while the check box in a row turns off a single
  // effect.
  dialog.enabled_switch->click();
  EXPECT_FALSE(layer().effects_enabled);
  EXPECT_TRUE(project->has_changed());
  EXPECT_EQ(project->undo_redo->get_history_count(), steps);

  // The curve editor of the Color Curves row edits that effect's curve.
  project->set_has_changed(false);
  dialog.set_row_expanded(1, true);
  auto* curves = dialog.row(1)->findChild<CurveEdit*>();
  ASSERT_TRUE(curves);
  curves->invert();
  EXPECT_TRUE(project->has_changed());
  // The parameter is a shared pointer inside a QVariant. If the stored type differed, value()
  // would give a null pointer, which the next check catches.
  const auto rgb = layer().effects[1]->params.value("curve_rgb").value<std::shared_ptr<Curve>>();
  ASSERT_TRUE(rgb);
  EXPECT_NEAR(rgb->sample(0.0), 1.0, 1e-9);
}

// A real drop onto a row header: refused for other data and onto the dragged row itself.
TEST_F(LayerEffectsSettingsTest, DroppingARowHeaderReorders) {
  LayerEffectsSettings dialog;
  dialog.show();
  for (const char* name : {"Invert Colors", "Pixelize", "Posterize"})
    dialog.add_effect(dialog.template_index(name));
  // Lets pending layout events run first, since the drop position below is worked out from the
  // header's real height.
  QCoreApplication::processEvents();
  const auto header = [&dialog](int row) { return dialog.row(row)->findChild<LayerEffectButton*>(); };
  // The caller owns the returned data. Drag and drop events only keep a pointer to it, so each
  // test payload is held in a unique_ptr that outlives its event.
  const auto mime_of = [](const QByteArray& bytes) {
    auto* data = new QMimeData;
    data->setData(LayerEffectButton::MIME_TYPE, bytes);
    return data;
  };
  LayerEffectButton* target = header(0);
  ASSERT_TRUE(target);
  // Two pixels above the bottom edge is in the lower half, so dropping row 2 here means "just
  // below row 0", which is index 1.
  const QPoint lower(5, target->height() - 2);
  // The MIME type is the right one and only the payload differs, so the refusal has to come from
  // reading the bytes.
  std::unique_ptr<QMimeData> other(mime_of("Frame:2"));
  QDragEnterEvent refused(lower, Qt::MoveAction, other.get(), Qt::LeftButton, {});
  QApplication::sendEvent(target, &refused);
  EXPECT_FALSE(refused.isAccepted());
  std::unique_ptr<QMimeData> itself(mime_of("LayerEffect:0"));
  QDragEnterEvent onto_itself(lower, Qt::MoveAction, itself.get(), Qt::LeftButton, {});
  QApplication::sendEvent(target, &onto_itself);
  EXPECT_FALSE(onto_itself.isAccepted());
  const int steps = project->undo_redo->get_history_count();
  std::unique_ptr<QMimeData> last(mime_of("LayerEffect:2"));
  QDragEnterEvent enter(lower, Qt::MoveAction, last.get(), Qt::LeftButton, {});
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(lower), Qt::MoveAction, last.get(), Qt::LeftButton, {});
  QApplication::sendEvent(target, &drop);
  ASSERT_EQ(layer().effects.size(), 3);
  EXPECT_EQ(layer().effects[1]->name, "Posterize");
  EXPECT_EQ(project->undo_redo->get_history_count(), steps + 1);
  // The header is looked up again rather than reused, so the check reads whatever widget now
  // stands at row 1.
  EXPECT_EQ(dialog.row(1)->findChild<LayerEffectButton*>()->text(), "Posterize");
}

// Two layers given the same template get their own parameters; group and audio rows have no Apply.
TEST_F(LayerEffectsSettingsTest, IndependentParametersAndNoApplyOnOtherLayers) {
  LayerEffectsSettings dialog;
  const int curves = dialog.template_index("Color Curves");
  dialog.show();
  dialog.add_effect(curves);
  EXPECT_TRUE(dialog.row(0)->findChild<QPushButton*>("ApplyEffect"));
  for (int l : {1, 2}) {
    project->current_layer = l;
    // Changing current_layer on the project does not go through the dialog; hiding and showing it
    // makes it load the rows of the new layer. The row count of 1 confirms that the previous
    // layer's row is gone.
    dialog.hide();
    dialog.show();
    dialog.add_effect(curves);
    ASSERT_EQ(dialog.row_count(), 1);
    EXPECT_FALSE(dialog.row(0)->findChild<QPushButton*>("ApplyEffect")) << l;
  }
  const auto a = project->layers[0]->effects[0]->params.value("curve_rgb").value<std::shared_ptr<Curve>>();
  const auto b = project->layers[1]->effects[0]->params.value("curve_rgb").value<std::shared_ptr<Curve>>();
  ASSERT_TRUE(a && b);
  // This compares pointers, not curve shapes. Two fresh curves look alike, but a shared object
  // would let an edit on one layer change the other.
  EXPECT_NE(a, b);
}

// Baking: a linked pair changes once; undo restores pixels and the effect at its place; a
// failing render keeps the effect, records nothing and says why.
TEST_F(LayerEffectsSettingsTest, ApplyBakesEachImageOnceAndAFailureKeepsTheEffect) {
  KAVLEN_REQUIRE_GL();
  // Frame 1 shows the same content as frame 0.
  auto shared = project->frames[0]->cels[0]->get_image();
  // Both cels now hold the same image object, so a bake that walked the frames without checking
  // for repeats would process it twice.
  project->frames[1]->cels[0] = std::make_shared<PixelCel>(shared);
  // A deep copy, so that baking into the shared image cannot alter the reference used after undo.
  const QImage before = shared->image.copy();
  LayerEffectsSettings dialog;
  dialog.show();
  dialog.add_effect(dialog.template_index("Pixelize"));
  dialog.add_effect(dialog.template_index("Invert Colors"));
  QSignalSpy cels_changed(project.get(), &Project::cels_changed);
  ASSERT_TRUE(dialog.apply_effect(1));
  // Inverting twice would give back (10, 100, 200), as if nothing had been baked. One pass gives
  // (245, 155, 55).
  EXPECT_EQ(shared->image.pixelColor(3, 3), QColor(255 - 10, 155, 55));  // once, not twice
  ASSERT_EQ(layer().effects.size(), 1);
  EXPECT_GE(cels_changed.size(), 1);
  EXPECT_EQ(dialog.row_count(), 1);
  project->undo_redo->undo();
  EXPECT_EQ(shared->image, before);
  ASSERT_EQ(layer().effects.size(), 2);
  EXPECT_EQ(layer().effects[1]->name, "Invert Colors");

  // The fragment function uses an undeclared name, so the shader cannot compile. Only this
  // effect's pointer is replaced; other holders of the former shader keep it intact.
  auto broken = std::make_shared<LayerEffect::Shader>(LayerEffect::Shader{
      ":/shaders/broken", "shader_type canvas_item;\nvoid fragment() { COLOR = nope; }\n"});
  layer().effects[0]->shader = broken;
  const int steps = project->undo_redo->get_history_count();
  // The spy starts just before the failing call, so the single popup it counts belongs to that
  // call.
  QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
  EXPECT_FALSE(dialog.apply_effect(0));
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(layer().effects.size(), 2);
  EXPECT_EQ(project->undo_redo->get_history_count(), steps);
  EXPECT_EQ(shared->image, before);
}

// Baking a tilemap layer also announces the other tilemap layers over the same tileset.
TEST_F(LayerEffectsSettingsTest, ApplyOnATilemapLayerNamesTheLayersSharingItsTileset) {
  KAVLEN_REQUIRE_GL();
  auto tiles = model_test::make_project(1, "", QSize(8, 8));
  auto first = std::make_shared<TileSetCustom>(QSize(4, 4), "first");
  auto second = std::make_shared<TileSetCustom>(QSize(4, 4), "second");
  for (int i = 0; i < 3; ++i) {
    // Layers 0 and 1 share the first tileset and layer 2 has its own, which makes it the control
    // that must not be announced. The layer receives a raw project pointer, so tiles has to stay
    // alive as long as its layers are used.
    auto layer = std::make_shared<LayerTileMap>(tiles.get(), i == 2 ? second : first);
    // The layers go straight into the list, so their index is set by hand to match their position.
    layer->index = i;
    tiles->layers.append(layer);
  }
  tiles->frames.append(tiles->new_empty_frame());
  Global::instance().projects.append(tiles);
  // This replaces the fixture's project as the current one; project and layer() still refer to the
  // old one, so the rest of the test uses tiles.
  Global::instance().set_current_project(tiles);
  tiles->current_layer = 0;
  LayerEffectsSettings dialog;
  dialog.show();
  dialog.add_effect(dialog.template_index("Invert Colors"));
  ASSERT_TRUE(dialog.row(0)->findChild<QPushButton*>("ApplyEffect"));
  QSignalSpy changed(tiles.get(), &Project::cels_changed);
  ASSERT_TRUE(dialog.apply_effect(0));
  // The second signal argument lists the layers touched. Gathering them in a set lets the check
  // pass whether they arrive in one emission or several, repeated or not.
  QSet<int> named;
  for (const QList<QVariant>& args : changed)
    for (int l : args.at(1).value<QList<int>>()) named.insert(l);
  EXPECT_TRUE(named.contains(0));
  EXPECT_TRUE(named.contains(1));
  EXPECT_FALSE(named.contains(2));
  // Emptied so that only the signals sent by undo count: it changes the shared tiles back, so
  // layer 1 has to be announced again.
  changed.clear();
  tiles->undo_redo->undo();
  named.clear();
  for (const QList<QVariant>& args : changed)
    for (int l : args.at(1).value<QList<int>>()) named.insert(l);
  EXPECT_TRUE(named.contains(1));
}

// The dialog with three rows, one expanded with its curve editor (KAVLEN_SCREENSHOT_DIR=/some/dir).
TEST_F(LayerEffectsSettingsTest, Screenshot) {
  const QString dir = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR");
  // Without the variable the test is skipped. With it, the test checks nothing and only writes the
  // picture, into a directory that must already exist because saving does not create it.
  if (dir.isEmpty()) GTEST_SKIP() << "KAVLEN_SCREENSHOT_DIR not set";
  LayerEffectsSettings dialog;
  dialog.show();
  for (const char* name : {"Drop Shadow", "Color Curves", "Adjust Hue/Saturation/Value"})
    dialog.add_effect(dialog.template_index(name));
  dialog.set_row_expanded(1, true);
  dialog.resize(440, 640);
  dialog.grab().save(dir + "/layer_effects_dialog.png");
}
