/*
 * Drives the brush and pattern popups together with real tools and checks which tool gets a
 * choice. A click on a tool's BrushType button opens the popup for that tool, a click in the grid
 * hands over the brush and hides the popup, and closing without a choice ends the tool's interest.
 * The registry inside the popup mirrors the current project's brushes, so deletions, undo and
 * project switches are checked through the registry, the grid and the brush the tool still holds.
 * The last test covers patterns with a popup of its own and no tool.
 */
#include <QEnterEvent>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "Classes/Project.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Tools/BrushesPopup.h"
#include "Tools/PatternsPopup.h"
#include "Tools/Pencil.h"
#include "ToolsTestFixture.h"

using tools_test::ToolsFixture;

namespace {

QImage square(QSize size, QColor color) {
  QImage out(size, QImage::Format_RGBA8888);
  out.fill(color);
  return out;
}

// The popups made before the tools, as the main window makes them.
class BrushesPopupTest : public ToolsFixture {
 protected:
  // The two project brushes have different sizes, 2 x 2 at index 0 and 3 x 3 at index 1, so later
  // checks can tell them apart. change_project() comes after the list is replaced, because
  // assigning the list by itself announces nothing.
  void SetUp() override {
    ToolsFixture::SetUp();
    popup = std::make_unique<BrushesPopup>();
    project->brushes = {square({2, 2}, Qt::red), square({3, 3}, Qt::blue)};
    project->change_project();
    make_ready();
    left->show();
    pencil = dynamic_cast<Pencil*>(Tools::instance().tool_node(Tools::LEFT));
    ASSERT_NE(pencil, nullptr);
  }
  // The test framework destroys the fixture's members after TearDown, so without this reset the
  // popup would outlive the base fixture's teardown.
  void TearDown() override {
    popup.reset();
    ToolsFixture::TearDown();
  }
  std::shared_ptr<Brush> held() const { return pencil->engine().brush(); }
  // Opens through the tool's own button, because that is what makes the pencil the receiver of the
  // next choice; showing the popup directly would not.
  void open() {
    QTest::mouseClick(pencil->findChild<QToolButton*>("BrushType"), Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
  }
  // The button is looked up afresh for each click, since the grid changes when brushes are added
  // or deleted, and a kept pointer could go stale.
  void click(const std::shared_ptr<Brush>& brush, Qt::MouseButton button = Qt::LeftButton) {
    QToolButton* b = popup->button_of(brush);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, button);
  }
  std::unique_ptr<BrushesPopup> popup;
  Pencil* pencil = nullptr;
};

TEST_F(BrushesPopupTest, TheToolFindsThePopupAndTakesOneChoicePerOpening) {
  EXPECT_EQ(BrushesPopup::instance(), popup.get());
  EXPECT_EQ(BaseDrawTool::brushes_popup, popup.get());
  BrushRegistry& r = popup->registry();
  ASSERT_EQ(r.category(Brush::CUSTOM).size(), 2) << "the current project's brushes are shown";
  const auto file = r.add_file_brush({square({4, 4}, Qt::green)}, "green");
  ASSERT_NE(popup->button_of(file), nullptr) << "an import shows up in the grid";

  open();
  click(file);
  EXPECT_EQ(held(), file);
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(pencil->get_config().value("brush_type"), int(Brush::FILE));
  // Without reopening, another choice is not this tool's.
  popup->select_brush(r.get_brush(Brush::CIRCLE, 1));
  // select_brush() on the registry's owner still works with the popup closed, but the pencil
  // stopped listening after its first choice and keeps the file brush.
  EXPECT_EQ(held(), file);
  // A middle click neither selects nor deletes a built-in or file brush.
  open();
  // Neither brush belongs to the project, so the click must also leave no undo step behind.
  for (const auto& b : {r.get_brush(Brush::PIXEL, 0), file}) click(b, Qt::MiddleButton);
  EXPECT_EQ(held(), file);
  EXPECT_EQ(r.category(Brush::FILE).size(), 1);
  EXPECT_EQ(project->undo_redo->get_history_count(), 0);
}

TEST_F(BrushesPopupTest, AChoiceReachesOnlyTheToolThatOpenedThisShowing) {
  BrushRegistry& r = popup->registry();
  const auto before = held();
  open();
  popup->hide();  // closed without a choice
  popup->select_brush(r.get_brush(Brush::CIRCLE, 1));
  EXPECT_EQ(held(), before) << "a close without a choice ends the opening";

  auto* other = dynamic_cast<BaseDrawTool*>(Tools::instance().tool_node(Tools::RIGHT));
  ASSERT_NE(other, nullptr);
  open();
  // The pencil opens and closes first, so a leftover connection from it would show up when the
  // right tool makes its choice below.
  popup->hide();
  // click() works on the button without mouse events, so the right tool's panel need not be shown
  // as the left one was.
  other->findChild<QToolButton*>("BrushType")->click();
  ASSERT_TRUE(popup->isVisible());
  const auto chosen = r.get_brush(Brush::CIRCLE, 1);
  click(chosen);
  EXPECT_EQ(other->engine().brush(), chosen);
  EXPECT_EQ(held(), before) << "the earlier opener hears nothing";
}

TEST_F(BrushesPopupTest, DeletingProjectBrushesAndSwitchingProjects) {
  BrushRegistry& r = popup->registry();
  open();
  click(r.get_brush(Brush::CUSTOM, 1));
  const auto chosen = held();
  ASSERT_EQ(chosen->type, int(Brush::CUSTOM));
  // The middle click deletes a project brush; the tool holding it falls back to the default.
  click(chosen, Qt::MiddleButton);
  // Runs the pending deleteLater calls now, because no event loop turns in the test to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(project->brushes.size(), 1);
  EXPECT_EQ(held()->type, int(Brush::PIXEL));
  ASSERT_EQ(project->undo_redo->get_history_count(), 1);
  EXPECT_EQ(project->undo_redo->get_action_name(0), "Delete Custom Brush");
  // The last one through its delete button: the category hides, undo brings both back.
  QToolButton* last = popup->button_of(r.get_brush(Brush::CUSTOM, 0));
  ASSERT_NE(last, nullptr);
  auto* delete_button = last->findChild<QToolButton*>("DeleteButton");
  ASSERT_NE(delete_button, nullptr);
  EXPECT_TRUE(delete_button->isHidden()) << "shown only under the pointer";
  // No real pointer moves over the widget, so the enter event that reveals the delete button is
  // sent by hand.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(last, &enter);
  EXPECT_FALSE(delete_button->isHidden());
  delete_button->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(project->brushes.isEmpty());
  EXPECT_FALSE(popup->project_category_shown());
  // Each deletion was its own step, so two undos are needed to get from no brushes back to two.
  ASSERT_TRUE(project->undo_redo->undo());
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(project->brushes.size(), 2);
  EXPECT_TRUE(popup->project_category_shown());
  EXPECT_EQ(r.category(Brush::CUSTOM).size(), 2);

  // A project switch empties the category (telling the tools) and shows the new project's.
  open();
  click(r.get_brush(Brush::CUSTOM, 0));
  ASSERT_EQ(held()->type, int(Brush::CUSTOM));
  auto other = model_test::make_project(1, "p", QSize(8, 8));
  other->brushes = {square({5, 5}, Qt::yellow)};
  Global::instance().projects.append(other);
  // The new project was appended last, so its index is the size minus one.
  Global::instance().set_current_project_index(int(Global::instance().projects.size()) - 1);
  EXPECT_EQ(held()->type, int(Brush::PIXEL));
  ASSERT_EQ(r.category(Brush::CUSTOM).size(), 1);
  // The size 5 x 5 belongs to the new project's brush alone, which proves that index 0 is not a
  // leftover of the old project.
  EXPECT_EQ(r.get_brush(Brush::CUSTOM, 0)->image.size(), QSize(5, 5));
}

TEST_F(BrushesPopupTest, TransformButtonsTurnTheImageBrushAndShowPerType) {
  auto brush = popup->registry().add_file_brush({square({2, 3}, Qt::red)});
  auto* density = pencil->findChild<QWidget*>("DensitySlider");
  auto* transform = pencil->findChild<QWidget*>("BrushTransform");
  auto* interpolate = pencil->findChild<QWidget*>("InterpolateFactor");
  ASSERT_TRUE(density && transform && interpolate);
  EXPECT_FALSE(density->parentWidget()->isHidden());
  EXPECT_TRUE(transform->isHidden());
  open();
  click(brush);
  EXPECT_TRUE(density->parentWidget()->isHidden());
  EXPECT_FALSE(transform->isHidden());
  EXPECT_FALSE(interpolate->parentWidget()->isHidden());
  StrokeEngine& e = pencil->engine();
  // Turns the two flips and the transpose into an index from 0 to 7 in ROTATION_MATRIX, or -1 when
  // no row matches, so that a turn can be checked as one number.
  auto orientation = [&e] {
    const StrokeEngine::Orientation now{e.brush_flip_x(), e.brush_flip_y(), e.brush_transposed()};
    for (int i = 0; i < 8; ++i)
      if (StrokeEngine::ROTATION_MATRIX[size_t(i)] == now) return i;
    return -1;
  };
  QTest::mouseClick(pencil->findChild<QToolButton*>("FlipHorizontal"), Qt::LeftButton);
  ASSERT_EQ(orientation(), 4);
  struct Case {
    const char* button;
    QList<int> visits;
  };
  // From the mirrored orientation 4, clockwise turns step down through 7, 6, 5 and
  // counter-clockwise ones step up through 5, 6, 7. Four turns make a full circle, so the second
  // case starts from 4 again.
  for (const Case& c :
       {Case{"RotateClockwise", {7, 6, 5, 4}}, Case{"RotateCounterClockwise", {5, 6, 7, 4}}}) {
    SCOPED_TRACE(c.button);
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
      QTest::mouseClick(pencil->findChild<QToolButton*>(c.button), Qt::LeftButton);
      seen << orientation();
    }
    EXPECT_EQ(seen, c.visits);
  }
  QTest::mouseClick(pencil->findChild<QToolButton*>("RotateClockwise"), Qt::LeftButton);
  // The brush was made 2 wide and 3 high; the loop ended on a full circle, so this single extra
  // turn gives 3 x 2.
  EXPECT_EQ(e.brush_image().size(), QSize(3, 2)) << "a quarter turn swaps the sides";
  // Density and interpolation go through their boxes into the engine and the saved options.
  auto* interpolate_box = qobject_cast<QSpinBox*>(interpolate);
  ASSERT_NE(interpolate_box, nullptr);
  interpolate_box->setValue(40);
  EXPECT_EQ(e.brush_interpolate(), 40);
  EXPECT_EQ(pencil->get_config().value("brush_interpolate"), 40);
}

TEST(PatternsPopupTest, PatternsFollowTheRegistryAndPatternZeroTheClipboard) {
  PatternsPopup popup;
  EXPECT_EQ(PatternsPopup::instance(), &popup);
  PatternRegistry& r = popup.registry();
  // Index 7 is past the end of a fresh registry. Such an index gives the default pattern, and so
  // does a negative one.
  const auto held = r.get_pattern(7);
  ASSERT_EQ(held, r.default_pattern());
  EXPECT_EQ(r.get_pattern(-1), held);
  const auto added = r.add(square({3, 3}, Qt::red), "red");
  // The default pattern occupies index 0, so the first added pattern gets button 1.
  ASSERT_NE(popup.button_at(1), nullptr);
  QList<std::shared_ptr<Pattern>> chosen;
  QObject::connect(&r, &PatternRegistry::pattern_selected, [&](std::shared_ptr<Pattern> p) { chosen << p; });
  popup.popup_at(QPoint(0, 0), QSize(200, 200), 4);
  QTest::mouseClick(popup.button_at(1), Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0], added);
  EXPECT_FALSE(popup.isVisible());
  // A copy refreshes the record a bucket already holds.
  r.set_clipboard_image(square({2, 2}, Qt::blue));
  // The pointer was fetched before the copy and not fetched again, so the image must have been
  // replaced inside the same shared object.
  EXPECT_EQ(held->image.size(), QSize(2, 2));
}

}  // namespace
