/*
 * Builds a small project with a canvas and a references panel over it, then drives the panel
 * through its buttons, drag events and edit section. Each test compares three views of the same
 * state: the project's picture list and index, the widgets, and the undo history. Pictures are
 * numbered from 0, and index -1 means that none is chosen. The panel's button list has one extra
 * button in front, so picture i sits at button i + 1. Edits to a picture are held back by a timer
 * and become one undo step, which the burst test checks.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include "Classes/Project.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "TestSupport/RecordingBridge.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/ReferenceImage.h"
#include "UI/Canvas/ReferenceImages.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/ReferenceImages/ReferenceEdit.h"
#include "UI/ReferenceImages/ReferenceImageButton.h"
#include "UI/ReferenceImages/ReferencesPanel.h"

namespace {

// Member order matters: the project is made current before the canvas is built, `layer` refers
// into the canvas, and the panel comes last, so it is destroyed before the layer it was given.
struct PanelFixture {
  canvas_test::ViewSettingsGuard guard;
  std::shared_ptr<Project> project = canvas_test::make_current(1, "p", QSize(64, 64));
  Canvas canvas;
  ReferenceImages& layer = *canvas.reference_image_container;
  std::unique_ptr<ReferencesPanel> panel;

  explicit PanelFixture(int pictures) {
    for (int i = 0; i < pictures; ++i) {
      // Widths grow with the index (8, 9, 10 for three pictures), so the pictures differ in size
      // although their colour is the same.
      QImage image(8 + i, 8, QImage::Format_RGBA8888);
      image.fill(Qt::green);
      layer.add_reference_image_from_image(image);
    }
    panel = std::make_unique<ReferencesPanel>(&layer);
    panel->resize(400, 400);
    panel->show();
  }
  ReferenceImage* picture(int i) { return layer.pictures(project.get())[i]; }
  QList<ReferenceImage*> order() { return layer.pictures(project.get()); }
  // A drop of `data` on the button of picture `target`, over its left or right half. The events
  // go to the button's own handler: the application delivers drag events only during a real drag.
  // Takes `data` (QDropEvent does not own its mime data).
  bool drop(int target, QMimeData* owned_data, bool right) {
    const std::unique_ptr<QMimeData> held(owned_data);
    QMimeData* data = held.get();
    // The + 1 skips the leading button that stands for no picture: target 0 is button 1.
    ReferenceImageButton* button = panel->list_buttons()[target + 1];
    // A fixed width of 56 puts the middle at 28, so x = 10 falls in the left half and x = 40 in
    // the right.
    button->resize(56, 56);
    const QPointF at(right ? 40 : 10, 20);
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // QWidget declares event() protected while QObject has it public, so the cast to QObject is
    // what lets the test call it.
    static_cast<QObject*>(button)->event(&move);
    const bool accepted = move.isAccepted();
    // Read between the move and the drop, while the bar still answers for the move alone.
    const bool bar = !panel->drag_highlight()->isHidden();
    QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent even after a refused move, so a refusal case also shows that the drop
    // handler itself leaves the order alone.
    static_cast<QObject*>(button)->event(&drop);
    EXPECT_EQ(bar, accepted);
    return accepted;
  }
};

// The payload is the kind, a newline and the picture number, such as "ReferenceImage\n2". The
// caller owns the result until drop() takes it.
QMimeData* dragged(int picture, const char* kind = "ReferenceImage",
                   const char* type = ReferenceImageButton::MIME_TYPE) {
  auto* data = new QMimeData;
  data->setData(type, QStringLiteral("%1\n%2").arg(kind).arg(picture).toUtf8());
  return data;
}

}  // namespace

TEST(ReferencesPanelTest, EmptyProjectShowsOnlyTheImportTip) {
  PanelFixture fx(0);
  EXPECT_FALSE(fx.panel->findChild<QLabel*>("ImportTip")->isHidden());
  EXPECT_TRUE(fx.panel->findChild<QLabel*>("Tip")->isHidden());
  EXPECT_TRUE(fx.panel->reference_edit()->isHidden());
  ASSERT_EQ(fx.panel->list_buttons().size(), 1);
  EXPECT_TRUE(fx.panel->list_buttons()[0]->isHidden());
}

TEST(ReferencesPanelTest, MoveButtonsFollowTheIndexAndReorderUndoably) {
  PanelFixture fx(3);
  ASSERT_EQ(fx.panel->list_buttons().size(), 4);
  struct Case {
    int index;
    bool left, right;
  };
  // Of three pictures, the first cannot go left and the last cannot go right. With -1 neither
  // button works, the edit section hides and the leading button is the checked one.
  for (const Case& c :
       {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}, Case{-1, false, false}}) {
    fx.project->set_reference_image_index(c.index);
    EXPECT_EQ(fx.panel->move_left_button()->isEnabled(), c.left) << c.index;
    EXPECT_EQ(fx.panel->move_right_button()->isEnabled(), c.right) << c.index;
    EXPECT_EQ(fx.panel->reference_edit()->isHidden(), c.index < 0);
    EXPECT_TRUE(fx.panel->list_buttons()[c.index + 1]->isChecked());
  }
  const QList<ReferenceImage*> before = fx.order();
  // Cleared so that the click alone can set the mark, and so that undo has an unchanged state to
  // come back to.
  fx.project->set_has_changed(false);
  fx.project->set_reference_image_index(0);
  QTest::mouseClick(fx.panel->move_right_button(), Qt::LeftButton);
  // Pictures 0 1 2 become 1 0 2, and the index goes from 0 to 1 because it follows the moved
  // picture.
  EXPECT_EQ(fx.order(), (QList<ReferenceImage*>{before[1], before[0], before[2]}));
  EXPECT_EQ(fx.project->reference_index, 1);
  EXPECT_TRUE(fx.project->has_changed());
  EXPECT_EQ(fx.project->document_reference_images[0].toMap()["x"], before[1]->serialize()["x"]);
  fx.project->undo_redo->undo();
  EXPECT_EQ(fx.order(), before);
  EXPECT_EQ(fx.project->reference_index, 0);
  EXPECT_FALSE(fx.project->has_changed());
}

TEST(ReferencesPanelTest, DropsLandWhereTheBarShowedAndRefuseForeignData) {
  struct Case {
    int from, target;
    bool right;
    QList<int> order;
  };
  // The bar marks a gap between pictures. Picture 2 on the right half of 1 aims at the gap it
  // already borders, so the order stays 0 1 2, yet the drop is accepted. Picture 0 on the left
  // half of 2 lands between 1 and 2, giving 1 0 2.
  for (const Case& c :
       {Case{2, 1, true, {0, 1, 2}}, Case{2, 0, false, {2, 0, 1}}, Case{0, 2, true, {1, 2, 0}},
        Case{0, 2, false, {1, 0, 2}}, Case{1, 0, true, {0, 1, 2}}}) {
    PanelFixture fx(3);
    const QList<ReferenceImage*> before = fx.order();
    EXPECT_TRUE(fx.drop(c.target, dragged(c.from), c.right));
    QList<ReferenceImage*> expected;
    for (int i : c.order) expected.append(before[i]);
    EXPECT_EQ(fx.order(), expected) << c.from << " on " << c.target << (c.right ? " right" : " left");
  }
  PanelFixture fx(3);
  const QList<ReferenceImage*> before = fx.order();
  EXPECT_FALSE(fx.drop(0, dragged(5), false));                                  // no such picture
  EXPECT_FALSE(fx.drop(0, dragged(0), false));                                  // onto itself
  EXPECT_FALSE(fx.drop(0, dragged(1, "Layer"), false));                         // not a picture
  EXPECT_FALSE(fx.drop(0, dragged(1, "ReferenceImage", "text/plain"), false));  // not our type
  EXPECT_EQ(fx.order(), before);
}

TEST(ReferencesPanelTest, ABurstIsOneStepOverThePictureItBeganOn) {
  PanelFixture fx(2);
  ReferenceEdit* edit = fx.panel->reference_edit();
  fx.project->set_reference_image_index(0);
  ReferenceImage* first = fx.picture(0);
  const QVariantMap before = first->serialize();
  EXPECT_EQ(edit->x_slider()->value(), first->position.x());
  const int steps = fx.project->undo_redo->get_history_count();
  // Four changes over three controls, made before the timer runs out, must add a single history
  // entry.
  edit->x_slider()->set_value(10);
  edit->x_slider()->set_value(12);
  edit->opacity_slider()->set_value(80);
  edit->monochrome_toggle()->setChecked(true);
  EXPECT_TRUE(edit->timer()->isActive());
  EXPECT_EQ(first->position.x(), 12);
  // The slider works in percent, so 80 becomes an alpha of 0.8.
  EXPECT_FLOAT_EQ(first->overlay_color.a, 0.8f);
  // Choosing another picture records the burst at once, over the first picture.
  fx.project->set_reference_image_index(1);
  EXPECT_FALSE(edit->timer()->isActive());
  EXPECT_EQ(fx.project->undo_redo->get_history_count(), steps + 1);
  EXPECT_EQ(fx.project->undo_redo->get_current_action_name(), "Reference Image Changed");
  EXPECT_EQ(edit->x_slider()->value(), fx.picture(1)->position.x());
  // Picture 1 is current here, so undo has to restore the picture the burst was made on, not the
  // chosen one. Picture 1 keeps its place at (32, 32), the middle of the 64 x 64 project.
  fx.project->undo_redo->undo();
  EXPECT_EQ(first->serialize(), before);
  EXPECT_EQ(fx.picture(1)->position, QPointF(32, 32));

  // After the last picture is removed while current, choosing another fills the section with it.
  fx.project->set_reference_image_index(1);
  fx.layer.remove_reference_image(1);
  // Called by hand, so the panel handles the removal before the next choice is made.
  fx.panel->_on_references_changed();
  fx.project->set_reference_image_index(0);
  EXPECT_EQ(edit->x_slider()->value(), first->position.x());
  // Scale is shown in percent as well: a factor of 1 reads 100.
  EXPECT_EQ(edit->scale_slider()->value(), first->scale.x() * 100);
}

TEST(ReferencesPanelTest, PathButtonOpensTheFolderAsAFileUrl) {
  PanelFixture fx(0);
  auto* picture = new ReferenceImage(&fx.layer);
  picture->project = fx.project.get();
  picture->create_from_image(QImage(4, 4, QImage::Format_RGBA8888));
  // In a URL written as text, # starts a fragment and ? a query. The folder name holds both and a
  // space, so it survives only if the path is converted as a local file.
  picture->image_path = "/tmp/odd #name?/pic.png";
  fx.project->reference_images.append(picture);
  fx.project->set_reference_image_index(0);
  QList<QUrl> opened;
  // The replacement opener captures the local list by reference, so it is set back to null before
  // the test can return.
  ReferenceEdit::open_url = [&](const QUrl& url) {
    opened.append(url);
    return true;
  };
  fx.panel->reference_edit()->path_button()->click();
  ReferenceEdit::open_url = nullptr;
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile("/tmp/odd #name?"));
  EXPECT_EQ(opened[0].toLocalFile(), "/tmp/odd #name?");
  // A picture whose file is gone shows the warning instead of its path.
  auto* gone = new ReferenceImage(&fx.layer);
  gone->project = fx.project.get();
  gone->deserialize({{"image_path", "/nonexistent/gone.png"}});
  fx.project->reference_images.append(gone);
  fx.project->set_reference_image_index(1);
  EXPECT_FALSE(fx.panel->reference_edit()->warning_label()->isHidden());
  EXPECT_TRUE(fx.panel->reference_edit()->path_button()->isHidden());
  fx.project->set_reference_image_index(0);
  EXPECT_TRUE(fx.panel->reference_edit()->warning_label()->isHidden());
  // The browser build has no folders to open.
  kavlen_test::RecordingBridge bridge;
  BrowserBridge::set_instance(&bridge);
  // Index 0 is already chosen, so the test leaves it and returns to have the section filled again
  // with the bridge in place.
  fx.project->set_reference_image_index(-1);
  fx.project->set_reference_image_index(0);
  EXPECT_FALSE(fx.panel->reference_edit()->path_button()->isEnabled());
  // The bridge lives on the stack, so it is unregistered before it goes out of scope.
  BrowserBridge::set_instance(nullptr);
}
