/*
 * Tests GradientEditNode by pressing and dragging its stops, calling its handlers and reading the
 * gradient back. Many cases also count the updated signal, whose second argument is false for a
 * new change and true for the continuation of a drag. Presets go to a temporary folder through a
 * hook that is installed before the editor is created and cleared after it is destroyed. Stops
 * keep the order in which they are stored, which may differ from their order along the strip, so
 * indexes in the checks are storage indexes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "EditorsTestSupport.h"
#include "Platform/VariantText.h"
#include "UI/Nodes/GradientCursor.h"
#include "UI/Nodes/GradientEditNode.h"
#include "UI/Nodes/ValueSlider.h"

using namespace editors_test;

namespace {

class GradientEditNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.isValid());
    const QString folder = data.path();
    // The hook is static and shared by all editors, so it is in place before the first one is
    // built. The lambda holds its own copy of the path.
    GradientEditNode::set_user_data_folder_hook([folder] { return folder; });
    edit = std::make_unique<GradientEditNode>();
    edit->resize(610, 80);  // track 600, wider than the controls need
    edit->show();
    QCoreApplication::processEvents();
  }
  // The editor goes first, while its hooks still work. Clearing them afterwards keeps one test's
  // folder or colours from reaching the next; the colour hook is cleared even if the test never
  // set it.
  void TearDown() override {
    edit.reset();
    GradientEditNode::set_user_data_folder_hook(nullptr);
    GradientEditNode::set_assigned_color_hook(nullptr);
  }
  // Changes the gradient behind the editor's back, then has the resize handler rebuild the stops
  // and deletes the old ones at once. Stop pointers fetched before this call must not be used
  // after it.
  void set_gradient(const QList<double>& offsets, const QList<Color>& colors) {
    edit->gradient()->set_points(offsets, colors);
    edit->_on_GradientEdit_resized();
    flush_deletes();
  }
  // mkpath also succeeds when the folder exists already, so several files can be written in a row.
  // The file is closed on return, so the editor reads complete contents.
  void write_file(const QString& name, const QByteArray& data_bytes) {
    QDir().mkpath(data.filePath("gradients"));
    QFile f(QDir(data.filePath("gradients")).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data_bytes);
  }
  QTemporaryDir data;
  std::unique_ptr<GradientEditNode> edit;
};

TEST_F(GradientEditNodeTest, NamesTheChildControlsItUses) {
  // The object names are part of what the editor promises: a renamed child control fails here with
  // its name in the message.
  for (const char* name : {"OffsetValueSlider", "InterpolationOptionButton", "ColorSpaceOptionButton",
                           "ToolsMenuButton", "PresetListButton", "PresetsContainer", "Popup", "ColorPicker",
                           "DivideConfirmationDialog", "NumberOfPartsSpinBox", "AddPointEndCheckBox"}) {
    EXPECT_NE(edit->findChild<QObject*>(name), nullptr) << name;
  }
  EXPECT_EQ(edit->cursors().size(), 2);
  EXPECT_EQ(edit->track_width(), 600);
}

TEST_F(GradientEditNodeTest, RemovingStopsKeepsTwoAndHandsOnTheActiveStop) {
  QList<GradientCursor*> c = edit->cursors();
  // With only two stops the right press is refused, and both stay.
  press(c[1], QPointF(5, 20), Qt::RightButton);
  EXPECT_EQ(edit->gradient()->get_point_count(), 2);
  EXPECT_EQ(edit->cursors().size(), 2);

  set_gradient({0.0, 0.5, 1.0}, {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)});
  c = edit->cursors();
  press(c[1], QPointF(5, 20));
  release(c[1], QPointF(5, 20));
  ASSERT_EQ(edit->active_cursor(), c[1]);
  // Created after the selecting press, so that the one signal counted comes from the removal.
  QSignalSpy spy(edit.get(), &GradientEditNode::updated);
  press(c[1], QPointF(5, 20), Qt::RightButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_FALSE(spy.at(0).at(1).toBool());
  // The stop before the removed one takes over. It survives the removal, so its pointer in c is
  // still good.
  EXPECT_EQ(edit->active_cursor(), c[0]);
  EXPECT_EQ(edit->gradient()->get_point_count(), 2);
  // Removing the first stop while it is active makes the new first stop active.
  set_gradient({0.0, 0.5, 1.0}, {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)});
  c = edit->cursors();
  press(c[0], QPointF(5, 20));
  press(c[0], QPointF(5, 20), Qt::RightButton);
  EXPECT_EQ(edit->active_cursor(), c[1]);
}

TEST_F(GradientEditNodeTest, PressThenDragReportsANewChangeThenItsContinuation) {
  GradientCursor* stop = edit->cursors()[0];
  QSignalSpy spy(edit.get(), &GradientEditNode::updated);
  press(stop, QPointF(5, 20));
  // On the 600 pixel track the pointer at 150 means offset 0.25, and the last one at 210 means 210
  // / 600 = 0.35.
  drag_to(stop, edit->strip(), QPointF(150, 20));
  drag_to(stop, edit->strip(), QPointF(210, 20));
  release(stop, QPointF(5, 20));
  ASSERT_GE(spy.count(), 2);
  EXPECT_FALSE(spy.at(0).at(1).toBool());
  // Only the first report opens a change. A listener can thus treat the whole drag as one step,
  // however many moves it had.
  for (qsizetype i = 1; i < spy.count(); ++i) EXPECT_TRUE(spy.at(i).at(1).toBool()) << i;
  EXPECT_NEAR(edit->gradient()->get_offset(0), 0.35, 1e-9);
  EXPECT_NEAR(edit->offset_slider()->value(), 0.35, 1e-9);
}

TEST_F(GradientEditNodeTest, CtrlDragSnapsToTwentiethsOfTheTrack) {
  GradientCursor* stop = edit->cursors()[1];
  press(stop, QPointF(5, 20));
  // A twentieth of the track is 30 pixels. 93 and 87 both go to step 3, 213 to step 7, and 564,
  // which is 18.8 steps, to 19, or 0.95. Cutting off instead of rounding would give 0.90 there.
  for (double x : {93.0, 87.0, 213.0, 564.0}) {
    drag_to(stop, edit->strip(), QPointF(x, 20), Qt::ControlModifier);
    const double offset = edit->gradient()->get_offset(1);
    EXPECT_NEAR(offset * 20.0, std::round(offset * 20.0), 1e-9) << x;
  }
  EXPECT_NEAR(edit->gradient()->get_offset(1), 0.95, 1e-9);
  // 90 pixels is exactly step 3, so a tiny arithmetic error must not push it down to 0.10.
  drag_to(stop, edit->strip(), QPointF(90, 20), Qt::ControlModifier);
  EXPECT_NEAR(edit->gradient()->get_offset(1), 0.15, 1e-9);
  release(stop, QPointF(5, 20));
}

TEST_F(GradientEditNodeTest, ClickOnTheStripAddsAStopWithTheColourThere) {
  QSignalSpy spy(edit.get(), &GradientEditNode::updated);
  press(edit->strip(), QPointF(150, 10));
  ASSERT_EQ(edit->gradient()->get_point_count(), 3);
  // 150 / 600 = 0.25. The new stop is stored last, at index 2, although it lies between the other
  // two. The default gradient runs from black to white, so its red there is 0.25 too.
  EXPECT_NEAR(edit->gradient()->get_offset(2), 0.25, 1e-9);
  EXPECT_NEAR(edit->gradient()->get_color(2).r, 0.25f, 1e-6f);
  EXPECT_EQ(edit->active_cursor(), edit->cursors().last());
  ASSERT_EQ(spy.count(), 1);
  EXPECT_FALSE(spy.at(0).at(1).toBool());
  // Beyond the track the stop lands at its end.
  press(edit->strip(), QPointF(609, 10));
  // 609 is still on the strip but past the 600 pixel track, and is limited to offset 1.
  EXPECT_DOUBLE_EQ(edit->gradient()->get_offset(3), 1.0);
}

TEST_F(GradientEditNodeTest, NoInterpolationTextureGivesSharedOffsetsTheFirstColour) {
  set_gradient({0.5, 0.0, 0.5}, {Color(1, 0, 0), Color(0, 0, 0), Color(0, 0, 1)});
  const QImage img = edit->get_gradient_texture_no_interpolation();
  // One pixel per stop, sorted by offset: black at 0, then two pixels for the stops that share
  // 0.5.
  ASSERT_EQ(img.size(), QSize(3, 1));
  const uchar* row = img.constScanLine(0);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[4], 255);  // red, the first stored of the two at 0.5
  // At four bytes a pixel, bytes 8 and 10 are the red and blue of the third pixel. It belongs to
  // the blue stop, yet it must be red like the second.
  EXPECT_EQ(row[8], 255);
  EXPECT_EQ(row[10], 0);
  const QImage offsets = edit->get_gradient_offsets_texture();
  ASSERT_EQ(offsets.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(offsets.constScanLine(0)[0], 0);
  // Offset 0.5 becomes 0.5 * 255 = 127.5, rounded up to 128.
  EXPECT_EQ(offsets.constScanLine(0)[1], 128);
}

TEST_F(GradientEditNodeTest, DivideIntoEqualParts) {
  struct Case {
    bool end_point;
    QList<double> offsets;
  };
  // Four stops either way. Without an end point they are i / 4 and stop at 0.75; with one they are
  // i / 3 and reach 1.
  const Case cases[] = {{false, {0.0, 0.25, 0.5, 0.75}}, {true, {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}}};
  for (const Case& k : cases) {
    // The division replaces the stops, so each round starts again from two.
    set_gradient({0.0, 1.0}, {Color(0, 0, 0), Color(1, 1, 1)});
    edit->number_of_parts()->setValue(4);
    edit->add_point_end()->setChecked(k.end_point);
    QSignalSpy spy(edit.get(), &GradientEditNode::updated);
    // The menu entry only opens the dialog; the gradient changes when the dialog is accepted, with
    // a single report for all new stops.
    edit->_on_tools_menu_id_pressed(2);
    ASSERT_TRUE(edit->divide_dialog()->isVisible());
    edit->divide_dialog()->accept();
    ASSERT_EQ(spy.count(), 1);
    const auto g = edit->gradient();
    ASSERT_EQ(g->get_point_count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(g->get_offset(i), k.offsets[i], 1e-12) << k.end_point << i;
    // The last stop has the end colour in both cases, even where its offset is only 0.75.
    EXPECT_FLOAT_EQ(g->get_color(3).r, 1.0f);
    EXPECT_EQ(edit->cursors().size(), 4);
  }
}

TEST_F(GradientEditNodeTest, ReverseAndDistribute) {
  set_gradient({0.0, 0.1, 0.7}, {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)});
  edit->_on_tools_menu_id_pressed(0);
  // Each offset becomes 1 - offset while the storage order stays, so the stop at index 1 goes from
  // 0.1 to 0.9.
  EXPECT_NEAR(edit->gradient()->get_offset(1), 0.9, 1e-12);
  edit->_on_tools_menu_id_pressed(1);
  // Offsets 1, 0.9, 0.3 in offset order get 0, 0.5, 1.
  EXPECT_NEAR(edit->gradient()->get_offset(2), 0.0, 1e-12);
  EXPECT_NEAR(edit->gradient()->get_offset(1), 0.5, 1e-12);
  EXPECT_NEAR(edit->gradient()->get_offset(0), 1.0, 1e-12);
  // A single stop has nothing to spread over and goes to 0.
  set_gradient({0.4}, {Color(1, 0, 0)});
  // The usual spacing of 1 / (n - 1) would divide by zero for one stop.
  edit->_on_tools_menu_id_pressed(1);
  EXPECT_DOUBLE_EQ(edit->gradient()->get_offset(0), 0.0);
}

TEST_F(GradientEditNodeTest, PresetRecordRoundTripsAndDamagedPartsKeepTheDefault) {
  Gradient g;
  g.set_points({0.0, 0.3}, {Color(1, 0, 0, 0.5f), Color(0, 0, 1)});
  g.set_interpolation_mode(Gradient::GRADIENT_INTERPOLATE_CUBIC);
  g.set_interpolation_color_space(Gradient::GRADIENT_COLOR_SPACE_OKLAB);
  const QJsonObject o = GradientEditNode::serialize_gradient(g);
  // The exact text is compared because saved presets depend on it: the colours are one string, the
  // offsets a number array and both modes plain integers.
  EXPECT_EQ(
      QJsonDocument(o).toJson(QJsonDocument::Compact),
      QByteArray(R"j({"colors":"[Color(1, 0, 0, 0.5), Color(0, 0, 1, 1)]","interpolation_color_space":2,)j"
                 R"j("interpolation_mode":2,"offsets":[0,0.3]})j"));
  const auto back = GradientEditNode::deserialize_gradient(o);
  EXPECT_EQ(back->get_offsets(), g.get_offsets());
  EXPECT_EQ(back->get_colors(), g.get_colors());
  EXPECT_EQ(back->get_interpolation_mode(), Gradient::GRADIENT_INTERPOLATE_CUBIC);

  // One record per kind of damage: a wrong entry within a list, a wrong type, a mode that is out
  // of range or not whole, a colour that is not a number, and missing keys. One bad entry discards
  // its whole list instead of shortening it.
  const char* damaged[] = {
      R"j({"colors":"[Color(1, 0, 0, 1), 5]","offsets":"x","interpolation_mode":7})j",
      R"j({"colors":"Color(1, 0, 0, 1)","offsets":[0, "a"],"interpolation_mode":1.5})j",
      R"j({"colors":"[Color(nan, 0, 0, 1)]","interpolation_color_space":-1})j",
      R"j({})j",
  };
  for (const char* text : damaged) {
    const auto d = GradientEditNode::deserialize_gradient(QJsonDocument::fromJson(text).object());
    const Gradient def;
    EXPECT_EQ(d->get_offsets(), def.get_offsets()) << text;
    EXPECT_EQ(d->get_colors(), def.get_colors()) << text;
    EXPECT_EQ(d->get_interpolation_mode(), Gradient::GRADIENT_INTERPOLATE_LINEAR) << text;
    EXPECT_EQ(d->get_interpolation_color_space(), Gradient::GRADIENT_COLOR_SPACE_SRGB) << text;
  }
  // Offsets and colours of different lengths pair up to the shorter one.
  const auto uneven = GradientEditNode::deserialize_gradient(
      QJsonDocument::fromJson(R"j({"colors":"[Color(1, 0, 0, 1)]","offsets":[0.2, 0.4, 0.6]})j").object());
  // One colour against three offsets leaves a single stop.
  EXPECT_EQ(uneven->get_point_count(), 1);
}

TEST_F(GradientEditNodeTest, PresetsListBuiltInsThenFilesAndDeleteOnlyTheirOwn) {
  // Two clearly different colours for the mouse buttons, so the first preset shows which one it
  // takes for its start and which for its end.
  GradientEditNode::set_assigned_color_hook(
      [](Qt::MouseButton b) { return b == Qt::LeftButton ? Color(1, 0, 0) : Color(0, 0, 1); });
  Gradient g;
  g.set_points({0.0, 1.0}, {Color(0, 1, 0), Color(1, 1, 0)});
  const QByteArray record =
      QJsonDocument(GradientEditNode::serialize_gradient(g)).toJson(QJsonDocument::Compact);
  // Written in reverse, so the listing has to sort them by itself. 150 is valid JSON but not an
  // object, and 160 is not JSON at all; both are left out.
  write_file("200", record);
  write_file("100", record);
  write_file("150", "[1, 2]");
  write_file("160", "not json");
  edit->_on_preset_list_button_pressed();
  // Three built-in presets come first, followed by the two readable files.
  ASSERT_EQ(edit->presets().size(), 5);
  EXPECT_EQ(edit->presets()[0].gradient->get_color(0), Color(1, 0, 0));
  EXPECT_EQ(edit->presets()[0].gradient->get_color(1), Color(0, 0, 1));
  EXPECT_EQ(edit->presets()[1].gradient->get_color(1), Color::transparent());
  // An empty file name marks a built-in preset, which has nothing on disk to delete.
  EXPECT_TRUE(edit->presets()[2].file_name.isEmpty());
  EXPECT_TRUE(edit->presets()[3].file_name.endsWith("/100"));
  EXPECT_TRUE(edit->presets()[4].file_name.endsWith("/200"));

  QToolButton* built_in = edit->preset_button(2);
  release(built_in, QPointF(3, 3), Qt::RightButton);
  EXPECT_EQ(edit->presets().size(), 5);
  QToolButton* first_saved = edit->preset_button(3);
  QToolButton* second_saved = edit->preset_button(4);
  release(first_saved, QPointF(3, 3), Qt::MiddleButton);
  ASSERT_EQ(edit->presets().size(), 4);
  EXPECT_FALSE(QFile::exists(data.filePath("gradients/100")));
  EXPECT_TRUE(QFile::exists(data.filePath("gradients/200")));
  // Deleting entry 3 moves the later button up one place without creating it anew, so second_saved
  // can still be clicked below.
  EXPECT_EQ(edit->preset_button(3), second_saved);

  QSignalSpy spy(edit.get(), &GradientEditNode::updated);
  // Held to show that a preset is copied into the gradient being edited. Swapping the object
  // instead would cut off everyone who shares it, such as the texture.
  const auto edited = edit->gradient();
  release(second_saved, QPointF(3, 3), Qt::LeftButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(edit->gradient(), edited);
  EXPECT_EQ(edit->gradient()->get_color(0), Color(0, 1, 0));
  EXPECT_EQ(edit->texture()->gradient(), edited);
  EXPECT_FALSE(edit->presets_popup()->isVisible());
}

TEST_F(GradientEditNodeTest, SavingWritesOneJsonObjectAndReportsFailure) {
  // A colour that the default gradient does not have, so reading it back proves that the edited
  // state was written.
  edit->gradient()->set_color(0, Color(0.5f, 0, 0));
  ASSERT_TRUE(edit->_on_save_to_presets_button_pressed());
  const QStringList files = QDir(data.filePath("gradients")).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile f(QDir(data.filePath("gradients")).filePath(files[0]));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
  ASSERT_TRUE(doc.isObject());
  EXPECT_EQ(GradientEditNode::deserialize_gradient(doc.object())->get_color(0), Color(0.5f, 0, 0));

  // A file where the folder should be: nothing can be written, and the failure says so.
  QTemporaryDir other;
  // A plain file already has the name of the folder, so the folder cannot be created.
  QFile blocker(other.filePath("gradients"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString folder = other.path();
  GradientEditNode::set_user_data_folder_hook([folder] { return folder; });
  QSignalSpy failed(edit.get(), &GradientEditNode::save_failed);
  EXPECT_FALSE(edit->_on_save_to_presets_button_pressed());
  EXPECT_EQ(failed.count(), 1);
}

TEST_F(GradientEditNodeTest, OffsetFieldMovesTheActiveStopAndModesReport) {
  GradientCursor* stop = edit->cursors()[1];
  press(stop, QPointF(5, 20));
  release(stop, QPointF(5, 20));
  edit->offset_slider()->set_value(0.4567);
  // The field rounds to 0.457, the stop then to a whole pixel.
  EXPECT_NEAR(edit->gradient()->get_offset(1), 274.0 / 600.0, 1e-9);
  QSignalSpy spy(edit.get(), &GradientEditNode::updated);
  edit->_on_InterpolationOptionButton_item_selected(1);
  edit->_on_color_space_option_button_item_selected(2);
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(edit->gradient()->get_interpolation_mode(), Gradient::GRADIENT_INTERPOLATE_CONSTANT);
  EXPECT_EQ(edit->gradient()->get_interpolation_color_space(), Gradient::GRADIENT_COLOR_SPACE_OKLAB);
}

TEST_F(GradientEditNodeTest, ColourPickerAndDropsRecolourTheStop) {
  GradientCursor* stop = edit->cursors()[0];
  // 500 is in the right half of the 610 pixel wide editor, so the popup opens beyond the right
  // edge; 20 is in the left half and sends it past the left edge. That way it does not cover the
  // strip.
  edit->select_color(stop, edit->mapToGlobal(QPoint(500, 10)));
  ASSERT_TRUE(edit->color_popup()->isVisible());
  EXPECT_GE(edit->color_popup()->x(), edit->mapToGlobal(QPoint(edit->width(), 0)).x());
  edit->color_popup()->hide();
  edit->select_color(stop, edit->mapToGlobal(QPoint(20, 10)));
  EXPECT_LE(edit->color_popup()->geometry().right(), edit->mapToGlobal(QPoint(0, 0)).x());
  // The picker recolours the stop passed to the last select_color, here the first.
  edit->_on_ColorPicker_color_changed(QColor(0, 255, 0));
  EXPECT_EQ(edit->gradient()->get_color(0), Color(0, 1, 0));
  edit->color_popup()->hide();

  QMimeData mime;
  mime.setColorData(QColor(255, 0, 255));
  QSignalSpy spy(edit.get(), &GradientEditNode::updated);
  GradientCursor* second = edit->cursors()[1];
  // The events only point to mime, so it has to outlive them. The enter event is sent first and
  // must be accepted, as Qt offers a drop only to a widget that took the drag.
  QDragEnterEvent enter(QPoint(5, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(second, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(second, &drop);
  EXPECT_EQ(edit->gradient()->get_color(1), Color(1, 0, 1));
  // One drop is one report; the picker's change came before the spy was created.
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(GradientEditNodeTest, ActiveStopShowsItsOffsetOneFrameLaterWithoutAnEdit) {
  set_gradient({0.0, 0.25, 1.0}, {Color(0, 0, 0), Color(1, 0, 0), Color(1, 1, 1)});
  // Finishes work still pending from the new gradient, so that it cannot be counted as a signal
  // below.
  QCoreApplication::processEvents();
  QSignalSpy spy(edit.get(), &GradientEditNode::updated);
  GradientCursor* stop = edit->cursors()[1];
  press(stop, QPointF(5, 20));
  release(stop, QPointF(5, 20));
  // The active mark is set at once, while the offset field follows only when events are processed.
  EXPECT_TRUE(stop->active());
  EXPECT_FALSE(edit->cursors()[2]->active());
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(edit->offset_slider()->value(), 0.25);
  // Filling in the field must not come back as an edit. The offset 0.25 is exactly 150 pixels, so
  // rounding could not hide a change either.
  EXPECT_EQ(spy.count(), 0);
}

}  // namespace
