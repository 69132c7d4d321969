#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QWheelEvent>

#include "Classes/AnimationTag.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/ModelTestUtil.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "TestSupport/TouchDevice.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/AnimationPlayback.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelButton.h"
#include "UI/Timeline/CelVBox.h"
#include "UI/Timeline/FrameButton.h"
#include "UI/Timeline/FrameHBox.h"
#include "UI/Timeline/FrameScrollContainer.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/Timeline/TimelineTestSupport.h"

namespace {

using canvas_test::make_current;

// The shared timeline fixture with the grid's rows and cells at hand.
struct Fixture : timeline_test::Fixture {
  Fixture(int frames, const char* kinds) : timeline_test::Fixture(frames, kinds) {}
  // Layer names from the top row down.
  QStringList rows() const {
    QStringList out;
    for (LayerButton* b : timeline->layer_buttons()) out << b->layer()->name();
    return out;
  }
  QPoint cell_center(int frame, int layer) const {
    return timeline->cel_vbox->cel_rect(frame, layer).center();
  }
  void click_cel(int frame, int layer, Qt::KeyboardModifiers mods = {}) const {
    QTest::mouseClick(timeline->cel_vbox, Qt::LeftButton, mods, cell_center(frame, layer));
  }
  QList<QPoint> selected() const { return project->selected_cels; }
};

std::shared_ptr<BaseLayer> new_pixel_layer(Project& project, const QString& name) {
  auto layer = std::make_shared<PixelLayer>(&project);
  layer->set_name(name);
  return layer;
}

QList<QList<std::shared_ptr<BaseCel>>> new_cels(Project& project, BaseLayer& layer) {
  QList<std::shared_ptr<BaseCel>> cels;
  for (int f = 0; f < project.frames.size(); ++f) cels.append(layer.new_empty_cel());
  return {cels};
}

}  // namespace

TEST(AnimationTimeline, RowsFollowTheLayerListThroughEdits) {
  Fixture fx(5, "ppp");
  EXPECT_EQ(fx.rows(), QStringList({"L2", "L1", "L0"}));
  // Insertion at layer 1: its row is second from the bottom; indices follow the positions.
  StructureEdit add(*fx.project, "Add Layer");
  auto layer = new_pixel_layer(*fx.project, "new");
  add.add_layers({layer}, {1}, new_cels(*fx.project, *layer));
  ASSERT_TRUE(add.commit());
  EXPECT_EQ(fx.rows(), QStringList({"L2", "L1", "new", "L0"}));
  for (int l = 0; l < fx.project->layers.size(); ++l) {
    EXPECT_EQ(fx.project->layers[l]->index, l);
    EXPECT_EQ(fx.timeline->layer_button_for(l)->layer_index(), l);
  }
  // Frames 2 and 3 of five removed: three columns captioned 1, 2, 3.
  StructureEdit remove(*fx.project, "Remove Frame");
  remove.remove_frames({2, 3});
  ASSERT_TRUE(remove.commit());
  EXPECT_EQ(fx.timeline->cel_vbox->minimumWidth(), 3 * fx.timeline->cel_size);
  EXPECT_EQ(fx.timeline->frame_hbox->frame_at(fx.timeline->frame_hbox->frame_rect(3).center()), -1);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(FrameButton(fx.project.get(), f).text(), QString::number(f + 1));
  // Undo brings the rows back as they were.
  fx.project->undo_redo->undo();
  fx.project->undo_redo->undo();
  EXPECT_EQ(fx.rows(), QStringList({"L2", "L1", "L0"}));
  EXPECT_EQ(fx.timeline->cel_vbox->minimumWidth(), 5 * fx.timeline->cel_size);
}

TEST(AnimationTimeline, CollapsedGroupHidesRowsAndOtherProjectsLeaveTheGrid) {
  auto project = make_current(2, "pg");
  project->layers[0]->parent = project->layers[1].get();
  qobject_cast<GroupLayer*>(project->layers[1].get())->expanded = false;
  AnimationTimeline timeline;
  timeline.project_changed();
  ASSERT_EQ(timeline.layer_buttons().size(), 2);
  // Row 1 is layer 0, the child.
  EXPECT_TRUE(timeline.layer_buttons()[1]->isHidden());
  EXPECT_FALSE(timeline.cel_vbox->is_row_visible(1));
  EXPECT_TRUE(timeline.cel_vbox->cel_rect(0, 0).isEmpty());
  EXPECT_EQ(timeline.cel_vbox->minimumHeight(), timeline.cel_size);
  // Expanding the group shows the child and marks the project changed (no undo step).
  timeline.layer_buttons()[0]->expand_button->click();
  EXPECT_FALSE(timeline.layer_buttons()[1]->isHidden());
  EXPECT_TRUE(timeline.cel_vbox->is_row_visible(1));
  EXPECT_TRUE(project->has_changed());

  // Another project's structural edit leaves the grid alone.
  auto other = model_test::make_project(1, "p");
  Global::instance().projects.append(other);
  StructureEdit add(*other, "Add Layer");
  auto layer = new_pixel_layer(*other, "elsewhere");
  add.add_layers({layer}, {1}, new_cels(*other, *layer));
  ASSERT_TRUE(add.commit());
  EXPECT_EQ(timeline.layer_buttons().size(), 2);
  EXPECT_EQ(timeline.cel_vbox->row_count(), 2);
}

TEST(AnimationTimeline, NavigationWrapsAndKeepsToTheTagRange) {
  Fixture fx(6, "ppp");
  struct LayerCase {
    int from, step, expected;
  };
  for (const LayerCase& c : {LayerCase{2, 1, 0}, LayerCase{0, -1, 2}, LayerCase{1, 1, 2}}) {
    fx.project->change_cel(0, c.from);
    fx.timeline->go_to_layer(c.step);
    EXPECT_EQ(fx.project->current_layer, c.expected) << c.from << " " << c.step;
    EXPECT_EQ(fx.selected(), QList<QPoint>({QPoint(0, c.expected)}));
  }
  fx.project->set_animation_tags({std::make_shared<AnimationTag>("a", Color(1, 0, 0, 1), 1, 4),
                                  std::make_shared<AnimationTag>("b", Color(0, 1, 0, 1), 3, 6)});
  struct TagCase {
    int current;
    bool forward;
    int expected;
  };
  // 0-based: frame 2 lies in both tags, so the range is frames 2..3.
  for (const TagCase& c : {TagCase{2, true, 3}, TagCase{3, true, 2}, TagCase{2, false, 3},
                           TagCase{0, true, 1}, TagCase{5, true, 2}}) {
    fx.project->change_cel(c.current, 0);
    fx.timeline->go_to_frame_with_same_tag(c.forward);
    EXPECT_EQ(fx.project->current_frame, c.expected) << c.current << " " << c.forward;
  }
  fx.project->change_cel(2, 0);
  EXPECT_EQ(fx.timeline->same_tag_range(), qMakePair(2, 3));
}

TEST(AnimationTimeline, CelSizeIsClampedStoredAndZoomedByPresses) {
  model_test::reset_global();
  auto project = make_current(1, "p");
  Global& g = Global::instance();
  const int font = g.font_size;
  g.font_size = 16;
  struct Case {
    int stored, expected;
  };
  for (const Case& c : {Case{10, 31}, Case{200, 144}, Case{60, 60}}) {
    g.config_cache.set_value("timeline", "cel_size", c.stored);
    AnimationTimeline timeline;
    EXPECT_EQ(timeline.cel_size, c.expected) << c.stored;
  }
  g.config_cache.set_value("timeline", "cel_size", 60);
  AnimationTimeline timeline;
  timeline.resize(600, 300);
  timeline.show();
  timeline.project_changed();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline));
  QCursor::setPos(timeline.mapToGlobal(timeline.rect().center()));
  if (!g.shortcuts) g._initialize_shortcut_registry();
  ASSERT_TRUE(g.shortcuts);
  // One tap (press and release) with Ctrl grows the size by 2.
  QTest::keyClick(timeline.windowHandle(), Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(timeline.cel_size, 62);
  EXPECT_EQ(g.config_cache.get_value("timeline", "cel_size").toInt(), 62);
  EXPECT_EQ(timeline.layer_buttons()[0]->height(), 62);
  EXPECT_EQ(timeline.cel_vbox->cel_rect(0, 0).size(), QSize(62, 62));
  timeline.reset_settings();
  EXPECT_EQ(timeline.cel_size, 36);

  // A theme or language change takes the new font's floor one drawn frame later: a larger font
  // grows the cels to it, a smaller one only lowers the floor.
  std::unique_ptr<FrameScheduler> own_scheduler;
  if (!FrameScheduler::instance()) own_scheduler = std::make_unique<FrameScheduler>();
  struct Change {
    QEvent::Type type;
    int font, min, size;
  };
  for (const Change& c : {Change{QEvent::LanguageChange, 30, 45, 45}, Change{QEvent::StyleChange, 16, 31, 45},
                          Change{QEvent::FontChange, 40, 55, 55}}) {
    g.font_size = c.font;
    QEvent event(c.type);
    QApplication::sendEvent(&timeline, &event);
    EXPECT_EQ(timeline.min_cel_size(), 31) << "waits for a drawn frame";
    FrameScheduler::instance()->drain();
    EXPECT_EQ(timeline.min_cel_size(), c.min) << c.font;
    EXPECT_EQ(timeline.cel_size, c.size) << c.font;
    EXPECT_EQ(timeline.layer_buttons()[0]->height(), c.size);
    EXPECT_GE(timeline.minimumHeight(), c.size + 105);
    // Once the wait is over the same floor stays.
    timeline.set_min_cel_size(31);
  }
  // The state icons take a new theme's tint.
  const Color tint = g.modulate_icon_color;
  auto icon_colour = [](const QToolButton* b) {
    const QImage image = b->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 255) return QColor(image.pixel(x, y));
    return QColor();
  };
  const QColor old_colour = icon_colour(timeline.layer_buttons()[0]->lock_button);
  g.theme_icon_color = [] { return Color(0.5f, 0.0f, 0.0f, 1.0f); };
  g.modulate_icon_color = g.theme_icon_color();
  QEvent style(QEvent::StyleChange);
  QApplication::sendEvent(&timeline, &style);
  FrameScheduler::instance()->drain();
  EXPECT_NE(icon_colour(timeline.layer_buttons()[0]->lock_button), old_colour);
  EXPECT_EQ(icon_colour(timeline.layer_buttons()[0]->lock_button), QColor(255, 0, 0));
  EXPECT_EQ(icon_colour(timeline.global_lock_button), QColor(255, 0, 0));
  g.modulate_icon_color = tint;
  g.theme_icon_color = nullptr;
  g.font_size = font;
}

TEST(AnimationTimeline, GlobalVisibilityAndLockActOnTopLevelLayers) {
  Fixture fx(1, "ppg");
  Project& p = *fx.project;
  p.layers[0]->parent = p.layers[2].get();
  Global& g = Global::instance();
  struct Case {
    QList<bool> visible_before;
    QList<bool> visible_after;  // the child (layer 0) is never touched
  };
  const Case cases[] = {
      {{true, false, false}, {true, true, true}},
      {{true, true, false}, {true, false, false}},
      {{false, true, true}, {false, false, false}},
  };
  for (const Case& c : cases) {
    for (int l = 0; l < 3; ++l) p.layers[l]->set_visible(c.visible_before[l]);
    fx.timeline->update_global_layer_buttons();
    fx.timeline->global_visibility_button->click();
    for (int l = 0; l < 3; ++l) EXPECT_EQ(p.layers[l]->visible(), c.visible_after[l]) << l;
  }
  EXPECT_EQ(p.undo_redo->get_current_action_name(), "Change Layer Visibility");
  // Lock: all top-level locked unlocks all, otherwise locks all.
  fx.timeline->global_lock_button->click();
  EXPECT_TRUE(p.layers[1]->locked() && p.layers[2]->locked());
  EXPECT_FALSE(p.layers[0]->locked());
  EXPECT_TRUE(fx.timeline->global_layer_lock);
  fx.timeline->global_lock_button->click();
  EXPECT_FALSE(p.layers[1]->locked() || p.layers[2]->locked());
  // With the undo flags off the change is no step, yet the project is marked changed.
  g.layer_visibility_undoable = false;
  p.set_has_changed(false);
  const int steps = p.undo_redo->get_history_count();
  fx.timeline->global_visibility_button->click();
  EXPECT_EQ(p.undo_redo->get_history_count(), steps);
  EXPECT_TRUE(p.has_changed());
  g.layer_visibility_undoable = true;
}

TEST(AnimationTimeline, ShiftAndCtrlClicksSelectCels) {
  Fixture fx(4, "ppp");
  Project& p = *fx.project;
  fx.click_cel(1, 0);
  EXPECT_EQ(fx.selected(), QList<QPoint>({QPoint(1, 0)}));
  EXPECT_EQ(p.current_frame, 1);
  // Shift: the rectangle from the current cel, each pair once.
  fx.click_cel(2, 1, Qt::ShiftModifier);
  EXPECT_EQ(fx.selected(), QList<QPoint>({QPoint(1, 0), QPoint(1, 1), QPoint(2, 0), QPoint(2, 1)}));
  EXPECT_EQ(p.current_frame, 2);
  EXPECT_EQ(p.current_layer, 1);
  // Ctrl removes a selected cel; the first selected becomes current.
  fx.click_cel(2, 1, Qt::ControlModifier);
  EXPECT_EQ(fx.selected().size(), 3);
  EXPECT_EQ(QPoint(p.current_frame, p.current_layer), QPoint(1, 0));
  // Ctrl on the only selected cel keeps it.
  fx.click_cel(3, 2);
  fx.click_cel(3, 2, Qt::ControlModifier);
  EXPECT_EQ(fx.selected(), QList<QPoint>({QPoint(3, 2)}));
  // Header and row clicks: Shift from frame 3 back to 1 over every layer; Ctrl on a row adds.
  QTest::mouseClick(fx.timeline->frame_hbox, Qt::LeftButton, Qt::ShiftModifier,
                    fx.timeline->frame_hbox->frame_rect(1).center() + QPoint(1, 0));
  EXPECT_EQ(fx.selected().size(), 9);
  EXPECT_EQ(p.current_frame, 1);
  QTest::mouseClick(fx.timeline->layer_button_for(0)->main_button, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(fx.selected().size(), 10);  // frame 0, layer 0 was the only one missing
  EXPECT_EQ(p.current_layer, 0);
  EXPECT_TRUE(fx.timeline->layer_button_for(0)->button_pressed());
}

TEST(AnimationTimeline, AppendUnlessPresentMatchesTheListRule) {
  QList<QPoint> list{{1, 1}, {0, 0}, {1, 1}};
  QList<QPoint> naive = list;
  const QList<QPoint> pairs{{0, 0}, {2, 0}, {2, 0}, {1, 1}, {3, 5}};
  for (const QPoint& p : pairs) {
    if (!naive.contains(p)) naive.append(p);
  }
  AnimationTimeline::append_unless_present(list, pairs);
  EXPECT_EQ(list, naive);
}

TEST(LayerButton, RowTogglesRenameAndSolo) {
  Fixture fx(1, "ppp");
  Project& p = *fx.project;
  LayerButton* top = fx.timeline->layer_button_for(2);
  // Link and clipping are no undo steps but mark the project changed.
  for (auto toggle : {std::function<void()>([&] { top->link_button->click(); }), std::function<void()>([&] {
                        top->_on_popup_menu_id_pressed(LayerButton::CLIPPING_MASK);
                      })}) {
    p.set_has_changed(false);
    const int steps = p.undo_redo->get_history_count();
    toggle();
    EXPECT_TRUE(p.has_changed());
    EXPECT_EQ(p.undo_redo->get_history_count(), steps);
  }
  EXPECT_TRUE(p.layers[2]->new_cels_linked);
  EXPECT_EQ(top->link_button->icon_name, "linked_layer.png");
  EXPECT_TRUE(p.layers[2]->clipping_mask);
  EXPECT_FALSE(top->clipping_mask_icon->isHidden());

  // Alt solo twice: first only this layer stays visible, then all are visible again.
  QTest::mouseClick(fx.timeline->layer_button_for(1)->visibility_button, Qt::LeftButton, Qt::AltModifier);
  EXPECT_EQ(QList<bool>({p.layers[0]->visible(), p.layers[1]->visible(), p.layers[2]->visible()}),
            QList<bool>({false, true, false}));
  QTest::mouseClick(top->visibility_button, Qt::LeftButton, Qt::AltModifier);
  for (const auto& l : p.layers) {
    EXPECT_TRUE(l->visible());
    EXPECT_FALSE(l->hidden_by_other_layer);
  }
  EXPECT_EQ(fx.timeline->layer_button_for(0)->visibility_button->icon_name, "layer_visible.png");

  // The remove button follows the current layer's lock.
  p.change_cel(0, 2);
  top->lock_button->click();
  EXPECT_FALSE(fx.timeline->remove_layer->isEnabled());
  top->lock_button->click();
  EXPECT_TRUE(fx.timeline->remove_layer->isEnabled());
  EXPECT_EQ(p.undo_redo->get_current_action_name(), "Change Layer Locked Status");

  // Rename by the shortcut, ended with Escape: the typed name is kept and recorded.
  ASSERT_TRUE(fx.timeline->run_command("rename_layer"));
  ASSERT_TRUE(top->is_renaming());
  top->line_edit->setText("hero");
  QTest::keyClick(top->line_edit, Qt::Key_Escape);
  EXPECT_FALSE(top->is_renaming());
  EXPECT_EQ(p.layers[2]->name(), "hero");
  EXPECT_EQ(top->label->text(), "hero");
  EXPECT_EQ(p.undo_redo->get_current_action_name(), "Rename Layer");
  p.undo_redo->undo();
  EXPECT_EQ(top->label->text(), "L2");
}

// A rename by the shortcut keeps the camera from taking the focus while it lasts and gives the
// flag back as it was; a rename by double click leaves the flag alone.
TEST(LayerButton, RenameRestoresTheCameraFocusFlag) {
  Fixture fx(1, "pp");
  CanvasCamera camera;
  Global& g = Global::instance();
  const QPointer<CanvasCamera> previous = g.camera.data();
  g.camera = &camera;
  LayerButton* top = fx.timeline->layer_button_for(1);
  fx.project->change_cel(0, 1);
  for (const bool before : {true, false}) {
    camera.auto_release_gui_focus = before;
    ASSERT_TRUE(fx.timeline->run_command("rename_layer"));
    EXPECT_FALSE(camera.auto_release_gui_focus);
    QTest::keyClick(top->line_edit, Qt::Key_Escape);
    EXPECT_EQ(camera.auto_release_gui_focus, before);
  }
  camera.auto_release_gui_focus = true;
  QTest::mouseDClick(top->main_button, Qt::LeftButton);
  ASSERT_TRUE(top->is_renaming());
  EXPECT_TRUE(camera.auto_release_gui_focus);
  top->line_edit->setText("twice");
  QTest::keyClick(top->line_edit, Qt::Key_Return);
  EXPECT_FALSE(top->is_renaming());
  EXPECT_EQ(fx.project->layers[1]->name(), "twice");
  EXPECT_TRUE(camera.auto_release_gui_focus);
  g.camera = previous;
  // A double click leaves the button held in QTest: let it go off the button.
  QTest::mouseRelease(top->main_button, Qt::LeftButton, {}, QPoint(-1, -1));
}

TEST(FrameButton, CaptionTooltipAndAlignment) {
  auto project = make_current(100, "p");
  project->set_fps(4);
  project->frames[99]->duration = 2;
  const FrameButton last(project.get(), 99);
  EXPECT_EQ(last.text(), "100");
  EXPECT_TRUE(last.alignment() & Qt::AlignRight);
  EXPECT_FALSE(FrameButton(project.get(), 98).alignment() & Qt::AlignRight);
  EXPECT_EQ(last.tooltip(), "Duration: 2x (0.50 sec)");
  project->set_fps(1);
  EXPECT_EQ(last.tooltip(), "Duration: 2x (2 sec)");
}

TEST(CelVBox, ThumbnailsAreMadeOncePerRevision) {
  Fixture fx(3, "pp");
  fx.timeline->cel_vbox->grab();
  const int first = fx.timeline->cel_vbox->thumbnails_made();
  EXPECT_EQ(first, 6);
  fx.timeline->cel_vbox->grab();
  EXPECT_EQ(fx.timeline->cel_vbox->thumbnails_made(), first);
  PixelEdit edit(*fx.project, "Draw", {fx.project->frames[1]->cels[0]});
  canvas_test::paint_rect(*fx.project, 1, 0, QRect(0, 0, 2, 2), Color(1, 0, 0, 1));
  edit.add_changed_rect(QRect(0, 0, 2, 2));
  ASSERT_TRUE(edit.commit());
  fx.timeline->cel_vbox->grab();
  EXPECT_EQ(fx.timeline->cel_vbox->thumbnails_made(), first + 1);
  // Hit testing maps back to the cel; tooltips name frame and layer.
  EXPECT_EQ(fx.timeline->cel_vbox->cel_at(fx.cell_center(2, 1)), QPoint(2, 1));
  CelButton button(fx.project.get(), 2, 1);
  EXPECT_EQ(button.tooltip(), "Frame: 3, Layer: L1");
}

TEST(FrameScrollContainer, BarWheelVisibilityAndFling) {
  QWidget host;
  QScrollBar bar(Qt::Horizontal, &host);
  FrameScrollContainer container(&host);
  auto* content = new QWidget(&container);
  container.resize(100, 40);
  content->setMinimumSize(60, 20);
  container.set_h_scroll_bar(&bar);
  container._on_sort_children();
  EXPECT_TRUE(bar.isHidden());
  EXPECT_EQ(bar.pageStep(), 100);

  content->setMinimumSize(400, 20);
  container._on_sort_children();
  EXPECT_FALSE(bar.isHidden());
  struct WheelCase {
    int content_height;
    QPoint delta;
    Qt::KeyboardModifiers mods;
    int expected_change;
    bool accepted;
  };
  const WheelCase cases[] = {
      {20, {0, -120}, {}, 8, true},                 // content not taller: horizontal
      {80, {0, -120}, {}, 0, false},                // taller: left to the vertical scroll
      {80, {0, -120}, Qt::ShiftModifier, 8, true},  // Shift scrolls the frames
      {80, {120, 0}, {}, -8, true},                 // sideways wheel always scrolls
  };
  for (const WheelCase& c : cases) {
    content->setMinimumSize(400, c.content_height);
    container._on_sort_children();
    container.resize(100, 40);
    content->resize(400, c.content_height);
    bar.setValue(50);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), c.delta, Qt::NoButton, c.mods,
                      Qt::NoScrollPhase, false);
    wheel.setAccepted(false);
    QApplication::sendEvent(&container, &wheel);
    EXPECT_EQ(bar.value() - 50, c.expected_change) << c.content_height;
    EXPECT_EQ(wheel.isAccepted(), c.accepted);
  }
  // A control half outside on the right is aligned with the right edge.
  content->setMinimumSize(400, 20);
  container._on_sort_children();
  bar.setValue(0);
  container.ensure_rect_visible(QRect(80, 0, 40, 10));
  EXPECT_EQ(content->x() + 80 + 40, container.width());
  // One inside the view does not move it; one to the left is aligned with the left edge.
  const int before = bar.value();
  container.ensure_rect_visible(QRect(30, 0, 10, 10));
  EXPECT_EQ(bar.value(), before);
  container.ensure_rect_visible(QRect(5, 0, 10, 10));
  EXPECT_EQ(content->x() + 5, 0);

  // A fling that reaches the end stops there at once.
  container.touch_press();
  container.touch_move(-50);
  container.process_touch(0.01);
  EXPECT_GT(container.touch_speed(), 0);
  container.touch_release();
  EXPECT_TRUE(container.is_flinging());
  for (int i = 0; i < 100 && container.is_flinging(); ++i) container.process_touch(0.5);
  EXPECT_FALSE(container.is_flinging());
  EXPECT_EQ(bar.value(), bar.maximum());
}

namespace {
int icon_max_alpha(const QToolButton* button) {
  const QImage image = button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  int best = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) best = std::max(best, qAlpha(image.pixel(x, y)));
  return best;
}
}  // namespace

// A child's visibility and lock icons are faded while its group overrides them, through the
// group row's own buttons, and come back when the group does.
TEST(LayerButton, ParentStateFadesTheChildIcons) {
  struct Case {
    const char* name;
    bool hide_group, lock_group;
    bool visibility_faded, lock_faded;
  };
  const Case cases[] = {
      {"group as it was", false, false, false, false},
      {"group hidden", true, false, true, false},
      {"group locked", false, true, false, true},
      {"group hidden and locked", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(1, "pg");
    fx.project->layers[0]->parent = fx.project->layers[1].get();
    fx.timeline->project_changed();
    LayerButton* group = fx.timeline->layer_button_for(1);
    LayerButton* child = fx.timeline->layer_button_for(0);
    const int full = icon_max_alpha(child->lock_button);
    ASSERT_GT(full, 200);
    if (c.hide_group) group->visibility_button->click();
    if (c.lock_group) group->lock_button->click();
    EXPECT_EQ(icon_max_alpha(child->visibility_button) < full / 2, c.visibility_faded);
    EXPECT_EQ(icon_max_alpha(child->lock_button) < full / 2, c.lock_faded);
    // The group's own icons are never faded.
    EXPECT_EQ(icon_max_alpha(group->lock_button), full);
    if (c.hide_group) group->visibility_button->click();
    if (c.lock_group) group->lock_button->click();
    EXPECT_EQ(icon_max_alpha(child->visibility_button), full);
    EXPECT_EQ(icon_max_alpha(child->lock_button), full);
  }
}

// A finger on the grid scrolls the frames and can fling them; a tap still selects its cel.
TEST(FrameScrollContainer, TouchOnTheGridScrollsAndTapsSelect) {
  Fixture fx(40, "pp");
  QScrollBar* bar = fx.timeline->frame_scroll_bar;
  ASSERT_GT(bar->maximum(), 100);
  const kavlen_test::TouchDevice touch_screen;
  const QPointingDevice* const touch = touch_screen.get();
  CelVBox* grid = fx.timeline->cel_vbox;
  auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, grid->mapToGlobal(local), button, buttons, Qt::NoModifier, touch);
    QApplication::sendEvent(grid, &event);
  };
  // A tap.
  const QPoint tap = fx.cell_center(1, 0);
  send(QEvent::MouseButtonPress, tap, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, tap, Qt::NoButton);
  EXPECT_EQ(fx.project->current_frame, 1);
  EXPECT_EQ(bar->value(), 0);
  // A drag to the left scrolls right by as much, then flings on.
  FrameScrollContainer* scroller = fx.timeline->frame_scroll_container;
  const QPoint start = grid->mapToGlobal(fx.cell_center(3, 1));
  auto send_at = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The grid moves under the finger: the local place follows the screen place.
    QMouseEvent event(type, grid->mapFromGlobal(global), global, button, buttons, Qt::NoModifier, touch);
    QApplication::sendEvent(grid, &event);
  };
  send_at(QEvent::MouseButtonPress, start, Qt::LeftButton);
  for (int step = 1; step <= 3; ++step) {
    // Consumed: the grid would start a cel drag otherwise.
    send_at(QEvent::MouseMove, start - QPoint(20 * step, 0), Qt::LeftButton);
    scroller->process_touch(0.02);
  }
  const int dragged_to = bar->value();
  EXPECT_EQ(dragged_to, 60);
  EXPECT_GT(scroller->touch_speed(), 0);
  send_at(QEvent::MouseButtonRelease, start - QPoint(60, 0), Qt::NoButton);
  EXPECT_TRUE(scroller->is_flinging());
  scroller->process_touch(0.05);
  EXPECT_GT(bar->value(), dragged_to);
  EXPECT_EQ(fx.project->current_frame, 1) << "the drag selected nothing";
}

// A cel drag that begins while a finger scroll is held or a fling runs ends the scroll: the grid
// stays where the drag began.
TEST(FrameScrollContainer, ACelDragCancelsATouchScroll) {
  struct Case {
    const char* what;
    bool fling;
  };
  for (const Case& c : {Case{"finger held at the end", false}, Case{"fling after the release", true}}) {
    SCOPED_TRACE(c.what);
    Fixture fx(40, "pp");
    QScrollBar* bar = fx.timeline->frame_scroll_bar;
    FrameScrollContainer* scroller = fx.timeline->frame_scroll_container;
    CelVBox* grid = fx.timeline->cel_vbox;
    const kavlen_test::TouchDevice touch_screen;
    const QPointingDevice* const touch = touch_screen.get();
    auto send = [&](QEvent::Type type, QPoint global, const QPointingDevice* device) {
      const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
      const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent event(type, grid->mapFromGlobal(global), global, button, buttons, Qt::NoModifier,
                        device ? device : QPointingDevice::primaryPointingDevice());
      QApplication::sendEvent(grid, &event);
    };
    const int distance = QApplication::startDragDistance() + 20;
    if (c.fling) {
      const QPoint start = grid->mapToGlobal(fx.cell_center(3, 1));
      send(QEvent::MouseButtonPress, start, touch);
      send(QEvent::MouseMove, start - QPoint(20, 0), touch);
      scroller->process_touch(0.02);
      send(QEvent::MouseButtonRelease, start - QPoint(20, 0), touch);
      ASSERT_TRUE(scroller->is_flinging());
      // The mouse drags a cel while the frames fling on.
      const QPoint cel = grid->mapToGlobal(fx.cell_center(5, 0));
      send(QEvent::MouseButtonPress, cel, nullptr);
      send(QEvent::MouseMove, cel + QPoint(0, distance), nullptr);
    } else {
      // At the end the finger scrolls no further: its move goes on to the grid as a cel drag.
      bar->setValue(bar->maximum());
      const QPoint start = grid->mapToGlobal(fx.cell_center(39, 1));
      send(QEvent::MouseButtonPress, start, touch);
      ASSERT_TRUE(scroller->is_touching());
      send(QEvent::MouseMove, start - QPoint(distance, 0), touch);
      ASSERT_EQ(bar->value(), bar->maximum());
    }
    EXPECT_FALSE(scroller->is_touching());
    EXPECT_FALSE(scroller->is_flinging());
    const int after_drag = bar->value();
    scroller->process_touch(0.05);
    EXPECT_EQ(bar->value(), after_drag);
  }
}

// A new interface language reaches every text of the panel: toolbar tips and letters, menus,
// sliders, the blend modes, the playback row, the onion-skin pop-up and the layer rows.
TEST(AnimationTimeline, TextsFollowTheInterfaceLanguage) {
  Fixture fx(2, "pp");
  AnimationTimeline& t = *fx.timeline;
  AnimationPlayback& playback = *t.playback;
  LayerButton& row = *t.layer_buttons()[0];
  auto form_label = [&](QWidget* field) {
    auto* form = qobject_cast<QFormLayout*>(playback.timeline_settings->layout());
    auto* label = form ? qobject_cast<QLabel*>(form->labelForField(field)) : nullptr;
    return label ? label->text() : QString();
  };
  struct Case {
    const char* context;
    const char* source;
    std::function<QString()> shown;
  };
  const Case cases[] = {
      {"AnimationTimeline", "Add a new frame", [&] { return t.add_frame_button->toolTip(); }},
      {"AnimationTimeline", "Lock/unlock layers", [&] { return t.global_lock_button->toolTip(); }},
      {"AnimationTimeline", "Add Group Layer", [&] { return t.add_layer_menu->actions()[1]->text(); }},
      {"AnimationTimeline", "Cel size:", [&] { return t.cel_size_slider->prefix().trimmed(); }},
      {"AnimationTimeline", "Multiply",
       [&] { return t.blend_modes_button->itemText(t.blend_modes_button->findData(BaseLayer::MULTIPLY)); }},
      {"AnimationPlayback", "Cycle loop", [&] { return playback.loop_button->toolTip(); }},
      {"AnimationPlayback", "Play the animation forward", [&] { return playback.play_forward->toolTip(); }},
      {"AnimationPlayback", "Past frames:", [&] { return form_label(playback.past_rate); }},
      {"AnimationPlayback", "Below canvas", [&] { return playback.past_placement->itemText(1); }},
      {"AnimationPlayback", " FPS", [&] { return playback.fps_spinbox->suffix(); }},
      {"LayerButton", "Lock/unlock layer", [&] { return row.lock_button->toolTip(); }},
      {"LayerButton", "Flatten visible",
       [&] { return row.popup_menu->actions()[LayerButton::FLATTEN_VISIBLE]->text(); }},
  };
  timeline_test::MarkingTranslator catalogue;
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown(), QString::fromUtf8(c.source)) << c.source;
    catalogue.texts.insert(QString::fromLatin1(c.context) + '|' + c.source,
                           QStringLiteral("X") + (c.source + 1));
  }
  QCoreApplication::installTranslator(&catalogue);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown(), QStringLiteral("X") + (c.source + 1)) << c.source;
  }
  // A toolbar button shows its icon, never letters.
  EXPECT_TRUE(t.add_frame_button->text().isEmpty());
  // The blend mode shown stays the layer's.
  EXPECT_EQ(t.blend_modes_button->currentData().toInt(),
            fx.project->layers[fx.project->current_layer]->blend_mode);
  QCoreApplication::removeTranslator(&catalogue);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  for (const Case& c : cases) EXPECT_EQ(c.shown(), QString::fromUtf8(c.source)) << c.source;
}

namespace {

// Everything a timeline shows of its project, row by row, with the grid's cells.
std::string timeline_state(const AnimationTimeline& t) {
  QStringList out;
  for (int row = 0; row < t.layer_buttons().size(); ++row) {
    const LayerButton* b = t.layer_buttons()[row];
    const auto icon = [](const LayerRowButton* button) {
      // A hidden button's icon is never seen.
      return button->isHidden() ? QString("-")
                                : QString("%1@%2").arg(button->icon_name).arg(button->icon_alpha);
    };
    out << QString("%1 %2 '%3' '%4' %5 %6 %7 %8 %9 %10 %11 %12 fx%13 clip%14 %15 %16 cells%17")
               .arg(row)
               .arg(quintptr(b->layer()))
               .arg(b->label->text(), b->line_edit->text())
               .arg(b->layer_index())
               .arg(b->isHidden() ? "hidden" : "shown")
               .arg(b->button_pressed() ? "pressed" : "-")
               .arg(icon(b->visibility_button), icon(b->lock_button), icon(b->link_button),
                    icon(b->expand_button))
               .arg(b->hierarchy_spacer->minimumWidth())
               .arg(b->fx_icon->isHidden() ? 0 : 1)
               .arg(b->clipping_mask_icon->isHidden() ? 0 : 1)
               .arg(b->ui_color_strip->palette().color(QPalette::Window).name())
               .arg(b->type_icon->pixmap().toImage() == QImage() ? "no-type" : "type")
               .arg(t.cel_vbox->is_row_visible(row) ? 1 : 0);
  }
  Project* p = Global::instance().current_project();
  for (int l = 0; p && l < p->layers.size(); ++l) {
    QStringList cells;
    for (int f = 0; f < p->frames.size(); ++f) {
      const QRect r = t.cel_vbox->cel_rect(f, l);
      cells << QString("%1,%2").arg(r.x()).arg(r.y());
      if (!r.isEmpty() && t.cel_vbox->cel_at(r.center()) != QPoint(f, l)) cells << "misplaced";
    }
    out << QString("layer %1: %2").arg(l).arg(cells.join(' '));
  }
  out << QString("grid %1x%2 rows %3 globals %4%5%6")
             .arg(t.cel_vbox->minimumWidth())
             .arg(t.cel_vbox->minimumHeight())
             .arg(t.cel_vbox->row_count())
             .arg(t.global_layer_visibility)
             .arg(t.global_layer_lock)
             .arg(t.global_layer_expand);
  return out.join('\n').toStdString();
}

// Projects of different sizes and states: groups folded and open, hidden, locked, clipped and
// linked layers, named and unnamed, their own selection.
std::shared_ptr<Project> varied_project(int frames, const char* kinds, int seed) {
  auto p = model_test::make_project(frames, kinds);
  p->order_layers();
  for (int l = 0; l < p->layers.size(); ++l) {
    BaseLayer* layer = p->layers[l].get();
    if ((l + seed) % 4 != 3) layer->set_name(QString("P%1-%2").arg(seed).arg(l));
    layer->set_visible((l + seed) % 3 != 1);
    layer->set_locked((l + seed) % 5 == 2);
    layer->clipping_mask = (l + seed) % 4 == 1;
    layer->new_cels_linked = (l + seed) % 2 == 0;
  }
  // A group takes the layer below it as its child; odd seeds fold it.
  for (int l = 1; l < p->layers.size(); ++l) {
    if (auto* group = qobject_cast<GroupLayer*>(p->layers[l].get())) {
      p->layers[l - 1]->parent = group;
      group->expanded = seed % 2 == 0;
    }
  }
  p->current_layer = int(p->layers.size()) - 1;
  p->current_frame = frames - 1;
  p->selected_cels = {QPoint(frames - 1, int(p->layers.size()) - 1), QPoint(0, 0)};
  return p;
}

}  // namespace

TEST(AnimationTimeline, SwitchedProjectsShowWhatAFreshTimelineShows) {
  model_test::reset_global();
  Global& g = Global::instance();
  const QList<std::shared_ptr<Project>> projects = {varied_project(4, "ppgpp", 1), varied_project(2, "pg", 2),
                                                    varied_project(7, "pppgpppgp", 3)};
  for (const auto& p : projects) g.projects.append(p);
  g.set_current_project_index(0);
  auto timeline = std::make_unique<AnimationTimeline>();
  timeline->resize(900, 500);
  timeline->show();
  timeline->project_changed();
  QApplication::processEvents();
  // Larger, smaller, larger and back: rows come from the pool and go back to it.
  for (const int index : {2, 1, 0, 2, 0, 1}) {
    SCOPED_TRACE(index);
    g.set_current_project_index(index);
    QApplication::processEvents();
    const std::string switched = timeline_state(*timeline);
    // A second timeline built over the same project is the reference.
    {
      AnimationTimeline fresh;
      fresh.resize(900, 500);
      fresh.show();
      fresh.project_changed();
      QApplication::processEvents();
      EXPECT_EQ(switched, timeline_state(fresh));
    }
  }
  timeline.reset();
  g.projects.clear();
  g.set_current_project(nullptr);
}

TEST(AnimationTimeline, BlendModeBoxFollowsTheSelectedLayers) {
  Fixture fx(2, "pgp");
  QComboBox* modes = fx.timeline->blend_modes_button;
  fx.project->layers[0]->blend_mode = BaseLayer::SCREEN;
  fx.project->layers[1]->blend_mode = BaseLayer::PASS_THROUGH;
  // Layer, whether the list offers "Pass through", the mode shown.
  struct Case {
    int layer;
    bool pass_through;
    int shown;
  };
  for (const Case& c : {Case{1, true, BaseLayer::PASS_THROUGH}, Case{0, false, BaseLayer::SCREEN},
                        Case{2, false, BaseLayer::NORMAL}, Case{1, true, BaseLayer::PASS_THROUGH}}) {
    SCOPED_TRACE(c.layer);
    fx.project->selected_cels = {QPoint(0, c.layer)};
    fx.project->change_cel(0, c.layer);
    EXPECT_EQ(modes->findData(int(BaseLayer::PASS_THROUGH)) >= 0, c.pass_through);
    EXPECT_EQ(modes->currentData().toInt(), c.shown);
    EXPECT_EQ(modes->count(), c.pass_through ? 27 : 26);
  }
}
