/*
 * Exercises the behaviour that ImageEffect gives its dialogs: which cels a scope reaches,
 * animation over frames, undo steps, preview timing, confirmation and errors. FakeEffect replaces
 * the real image work with a flat red fill and logs its calls, so tests can check both the pixels
 * and the order of the calls. FakeTileMapCel stands in for a tilemap and logs the tile updates it
 * receives. reapply() runs an effect without opening the dialog, while show() also renders a
 * preview, which adds to the same log.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "../../../Classes/ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/UndoSnapshot.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Dialogs/ImageEffects/ImageEffect.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// Red value of a cel that no effect has painted.
constexpr uchar kUntouched = 0;

// Paints every image it gets with red = the animated amount, and records each call.
class FakeEffect : public ImageEffect {
 public:
  // The image address is what tells a call on a cel from a call on the preview image.
  struct Call {
    int commit_idx;
    Project* project;
    ImageExtended* image;
  };
  FakeEffect() {
    setObjectName("FakeEffectDialog");
    auto* options = new QWidget;
    amount = new ValueSlider(options);
    // The maximum is raised before the value is set, so that 200 is within range.
    amount->set_max_value(255);
    amount->set_value(200);
    build_layout(options, true);
    // Uses the panel, so it comes after build_layout. The property becomes properties[0], which
    // the tests switch to animated.
    animate_panel->add_float_property("Amount", amount);
  }
  bool commit_action(ImageExtended& image, Project* project) override {
    // Logged before the failure check, so failed calls are counted as well.
    calls.append({commit_idx, project, &image});
    // Returns before any pixel is written, so a failing effect leaves the image as it was.
    if (fail) {
      set_effect_error("the shader is broken");
      return false;
    }
    const auto v = uchar(animate_panel->get_animated_value(commit_idx));
    for (int y = 0; y < image.image.height(); ++y) {
      uchar* row = image.image.scanLine(y);
      for (int x = 0; x < image.image.width(); ++x) {
        // Pixels take four bytes: red at offset 0 and alpha at offset 3. Green and blue are left
        // alone.
        row[x * 4] = v;
        row[x * 4 + 3] = 255;
      }
    }
    return true;
  }
  using ImageEffect::_get_undo_data;
  using ImageEffect::_on_AffectOptionButton_item_selected;
  // Leaves out calls on the preview image, so the count holds whether or not the dialog was shown.
  int cel_calls() const {
    return int(std::count_if(calls.begin(), calls.end(),
                             [this](const Call& c) { return c.image != &preview_image; }));
  }
  ValueSlider* amount;
  QList<Call> calls;
  bool fail = false;
};

// A pixel cel that also counts as a tilemap, so an effect paints its image and then asks it to
// update its tiles.
class FakeTileMapCel : public PixelCel, public TileMapCelInterface {
 public:
  explicit FakeTileMapCel(QSize size) : PixelCel(ImageExtended::create_custom(size.width(), size.height())) {}
  QList<TileEditingMode> updates;
  bool place_only = false;
  bool is_place_only() const override { return place_only; }
  // A made-up non-null address that serves only as an identity. No tileset exists there, so it
  // must never be dereferenced.
  TileSetCustom* get_tileset() const override { return reinterpret_cast<TileSetCustom*>(quintptr(0x1000)); }
  QVariantMap serialize_undo_data() const override { return {}; }
  void deserialize_undo_data(const QVariantMap&, UndoRedo&, bool) override {}
  void update_tilemap(TileEditingMode mode) override { updates << mode; }
};

// Reads just the top-left pixel, which is enough because FakeEffect fills the whole image with one
// value.
uchar red_of(const std::shared_ptr<BaseCel>& cel) { return cel->get_image()->image.constScanLine(0)[0]; }

class ImageEffectTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override {
    model_test::reset_global();
    TileMapCelInterface::tile_editing_mode = TileMapCelInterface::AUTO;
  }
  // `kinds` has one letter per layer, for example "ppppga" for four pixel layers, a group and an
  // audio layer. The first project added becomes the current one.
  std::shared_ptr<Project> add_project(int frames, const char* kinds) {
    auto p = model_test::make_project(frames, kinds);
    Global::instance().projects.append(p);
    if (!Global::instance().current_project()) Global::instance().set_current_project(p);
    return p;
  }
};

}  // namespace

TEST_F(ImageEffectTest, TwoSelectedCelsOfOneFrameShareThatFramesValues) {
  auto p = add_project(3, "pp");
  // Points are (frame, layer), listed with the upper layer first so that the order of the calls
  // can be checked. Both lie in frame 1, which must appear only once in the panel's frames.
  p->selected_cels = {QPoint(1, 1), QPoint(1, 0)};
  FakeEffect effect;
  effect.animate_panel->properties[0].can_animate = true;
  effect.reapply();
  EXPECT_EQ(effect.animate_panel->frames, QList<int>{1});
  ASSERT_EQ(effect.cel_calls(), 2);
  EXPECT_EQ(effect.calls[0].image, p->frames[1]->cels[1]->get_image().get());  // list order
  for (const auto& c : effect.calls) EXPECT_EQ(c.commit_idx, 1);
  // A single frame gets the control's value.
  EXPECT_EQ(red_of(p->frames[1]->cels[0]), 200);
  EXPECT_EQ(red_of(p->frames[0]->cels[0]), kUntouched);
}

TEST_F(ImageEffectTest, IneligibleCelsAreNeverChangedInAnyScope) {
  for (int scope :
       {ImageEffect::SELECTED_CELS, ImageEffect::FRAME, ImageEffect::ALL_FRAMES, ImageEffect::ALL_PROJECTS}) {
    model_test::reset_global();
    // pixel, hidden pixel, locked pixel, pixel inside a hidden group, group, audio
    auto p = add_project(2, "ppppga");
    p->layers[1]->set_visible(false);
    p->layers[2]->set_locked(true);
    // This layer is itself visible and unlocked; only its hidden parent rules it out.
    p->layers[3]->parent = p->layers[4].get();
    p->layers[4]->set_visible(false);
    p->selected_cels.clear();
    // All six layers are selected, including the group and the audio layer, so the selected-cels
    // scope has to filter them itself.
    for (int l = 0; l < 6; ++l) p->selected_cels << QPoint(0, l);
    FakeEffect effect;
    effect.affect = scope;
    effect.reapply();
    EXPECT_EQ(red_of(p->frames[0]->cels[0]), 200) << scope;
    for (int l = 1; l <= 3; ++l)
      EXPECT_EQ(red_of(p->frames[0]->cels[l]), kUntouched) << scope << " layer " << l;
    // Only layer 0 is eligible. The first two scopes reach it in one frame, the other two in both
    // frames, hence 1 or 2 calls.
    EXPECT_EQ(effect.cel_calls(), scope == ImageEffect::SELECTED_CELS || scope == ImageEffect::FRAME ? 1 : 2)
        << scope;
    // Every scope leaves one step, found cels or not.
    EXPECT_EQ(p->undo_redo->get_history_count(), 1) << scope;
  }
}

TEST_F(ImageEffectTest, FrameScopeSnapshotsEveryPixelCelButChangesOnlyTheCurrentFrame) {
  auto p = add_project(3, "pp");
  p->current_frame = 1;
  FakeEffect effect;
  effect.affect = ImageEffect::FRAME;
  // Taken before the effect runs. It must hold the images of all three frames, although the scope
  // changes only one of them.
  const UndoSnapshot snapshot = effect._get_undo_data(p.get());
  for (const auto& frame : p->frames) {
    for (const auto& cel : frame->cels) {
      UndoSnapshot::Target target;
      target.image = cel->get_image();
      EXPECT_TRUE(snapshot.contains(target));
    }
  }
  effect.reapply();
  EXPECT_EQ(red_of(p->frames[1]->cels[0]), 200);
  EXPECT_EQ(red_of(p->frames[1]->cels[1]), 200);
  EXPECT_EQ(red_of(p->frames[0]->cels[0]), kUntouched);
  EXPECT_EQ(red_of(p->frames[2]->cels[1]), kUntouched);
  EXPECT_EQ(p->undo_redo->get_current_action_name(), "Draw");
  p->undo_redo->undo();
  EXPECT_EQ(red_of(p->frames[1]->cels[0]), kUntouched);
  p->undo_redo->redo();
  EXPECT_EQ(red_of(p->frames[1]->cels[1]), 200);
}

TEST_F(ImageEffectTest, AllProjectsGivesEachProjectItsOwnDrawStep) {
  auto a = add_project(2, "p");
  auto b = add_project(3, "p");
  FakeEffect effect;
  effect.affect = ImageEffect::ALL_PROJECTS;
  effect.animate_panel->properties[0].can_animate = true;
  // Animation runs from 100 to the control's 200. Two frames give 100 and 200; three give 100, 150
  // and 200.
  effect.animate_panel->properties[0].initial_value = 100;
  effect.reapply();
  // Frame indices restart per project, and each project animates over its own frames.
  EXPECT_EQ(red_of(a->frames[0]->cels[0]), 100);
  EXPECT_EQ(red_of(a->frames[1]->cels[0]), 200);
  EXPECT_EQ(red_of(b->frames[1]->cels[0]), 150);
  // Two frames plus three. The dialog is never shown, so the log has no preview calls and entry 2
  // is the first cel of the second project.
  ASSERT_EQ(effect.cel_calls(), 5);
  EXPECT_EQ(effect.calls[2].project, b.get());
  EXPECT_EQ(effect.calls[2].commit_idx, 0);
  for (auto* p : {a.get(), b.get()}) {
    EXPECT_EQ(p->undo_redo->get_history_count(), 1);
    EXPECT_EQ(p->undo_redo->get_current_action_name(), "Draw");
  }
  a->undo_redo->undo();
  EXPECT_EQ(red_of(a->frames[1]->cels[0]), kUntouched);
  EXPECT_EQ(red_of(b->frames[1]->cels[0]), 150);
}

TEST_F(ImageEffectTest, LinkedCelsChangeOnce) {
  auto p = add_project(3, "p");
  auto shared = std::static_pointer_cast<PixelCel>(p->frames[0]->cels[0])->image();
  // Frames 0 and 2 now share one image, so three cels hold two images and the effect must run
  // twice, not three times.
  std::static_pointer_cast<PixelCel>(p->frames[2]->cels[0])->set_image(shared);
  FakeEffect effect;
  effect.affect = ImageEffect::ALL_FRAMES;
  effect.reapply();
  EXPECT_EQ(effect.cel_calls(), 2);
  EXPECT_EQ(red_of(p->frames[1]->cels[0]), 200);
  EXPECT_EQ(red_of(p->frames[2]->cels[0]), 200);
  p->undo_redo->undo();
  EXPECT_EQ(red_of(p->frames[2]->cels[0]), kUntouched);
}

TEST_F(ImageEffectTest, ManualTileEditingModeReDerivesTilesAsAuto) {
  auto p = add_project(1, "pp");
  auto tilemap = std::make_shared<FakeTileMapCel>(p->size());
  p->frames[0]->cels[1] = tilemap;
  p->selected_cels = {QPoint(0, 1)};
  TileMapCelInterface::tile_editing_mode = TileMapCelInterface::MANUAL;
  FakeEffect effect;
  effect.reapply();
  // One update per run, in AUTO, although the global mode is MANUAL.
  EXPECT_EQ(tilemap->updates, QList<TileMapCelInterface::TileEditingMode>{TileMapCelInterface::AUTO});
  EXPECT_EQ(red_of(tilemap), 200);

  // A tilemap cel that only places tiles keeps its pixels.
  tilemap->place_only = true;
  // A new amount, so that a repaint would show as 90 instead of the 200 left by the first run.
  effect.amount->set_value(90);
  effect.reapply();
  EXPECT_EQ(red_of(tilemap), 200);
}

TEST_F(ImageEffectTest, WithLivePreviewOffABurstOfChangesRendersOnceAfterTheDelay) {
  add_project(1, "p");
  FakeEffect effect;
  effect.show();
  ASSERT_EQ(effect.calls.size(), 1);  // the preview on opening
  effect.live_checkbox->setChecked(false);
  EXPECT_TRUE(effect.wait_time_slider->isVisible());
  effect.wait_time_slider->set_value(30);
  // With live preview off, each of these calls may only restart or extend the wait; none may
  // render at once.
  for (int i = 0; i < 5; ++i) effect.amount->set_value(10 + i), effect.update_preview();
  EXPECT_EQ(effect.calls.size(), 1);
  QTest::qWait(150);
  EXPECT_EQ(effect.calls.size(), 2);
  // The single late render uses the last amount of the burst, 10 + 4 = 14, not the first.
  EXPECT_EQ(effect.preview_image.image.constScanLine(0)[0], 14);
  effect.live_checkbox->setChecked(true);
  effect.update_preview();
  EXPECT_EQ(effect.calls.size(), 3);
}

TEST_F(ImageEffectTest, HidingReleasesPreviewBuffersAndConfirmationNamesTheEffect) {
  auto p = add_project(2, "p");
  p->current_frame = 1;
  FakeEffect effect;
  QSignalSpy confirmed(&effect, &ImageEffect::effect_confirmed);
  effect.show();
  EXPECT_EQ(effect.preview_idx(), 1);
  EXPECT_EQ(effect.selected_cels.size(), p->size());
  EXPECT_FALSE(effect.has_been_confirmed);
  effect.accept();
  EXPECT_TRUE(effect.has_been_confirmed);
  // Closing shrinks the two buffers to one pixel and drops the preview image, so big canvases do
  // not stay in memory.
  EXPECT_EQ(effect.selected_cels.size(), QSize(1, 1));
  EXPECT_EQ(effect.current_frame.size(), QSize(1, 1));
  EXPECT_TRUE(effect.preview_image.image.isNull());
  ASSERT_EQ(confirmed.size(), 1);
  // The name comes from the object name "FakeEffectDialog": the "Dialog" ending is dropped and the
  // words are split.
  EXPECT_EQ(confirmed[0][0].toString(), "Re-apply Fake Effect");
  EXPECT_EQ(ImageEffect::last_applied_effect, &effect);
  effect.show();
  EXPECT_FALSE(effect.has_been_confirmed);
}

TEST_F(ImageEffectTest, AFailedEffectLeavesCelsUnchangedAndSaysSo) {
  auto p = add_project(1, "p");
  FakeEffect effect;
  effect.fail = true;
  // Connected before the dialog opens, so the single popup expected below covers both the failed
  // preview and the failed confirmation.
  QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
  effect.show();
  EXPECT_TRUE(effect.preview_error().contains("the shader is broken"));
  effect.accept();
  EXPECT_EQ(red_of(p->frames[0]->cels[0]), kUntouched);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0][0].toString().contains("the shader is broken"));
}

TEST_F(ImageEffectTest, ScopeChangeShowsTheAnimateButtonAndRecomputesFrames) {
  auto p = add_project(4, "p");
  p->current_frame = 2;
  FakeEffect effect;
  effect.show();
  effect._on_AffectOptionButton_item_selected(ImageEffect::FRAME);
  // isVisibleTo asks whether the button would show with the dialog, whatever the state of the
  // window itself. With a single frame there is nothing to animate.
  EXPECT_FALSE(effect.show_animate->isVisibleTo(&effect));
  EXPECT_EQ(effect.animate_panel->frames, QList<int>{2});
  effect._on_AffectOptionButton_item_selected(ImageEffect::ALL_FRAMES);
  EXPECT_TRUE(effect.show_animate->isVisibleTo(&effect));
  EXPECT_EQ(effect.animate_panel->frames, QList<int>({0, 1, 2, 3}));
  auto* preview = effect.animate_panel->findChild<ValueSlider*>("PreviewSlider");
  // The slider counts frames from 1, so its value 4 is frame index 3.
  EXPECT_DOUBLE_EQ(preview->max_value(), 4);
  // Moving the panel's preview slider previews that frame.
  preview->set_value(4);
  EXPECT_EQ(effect.preview_idx(), 3);
}
