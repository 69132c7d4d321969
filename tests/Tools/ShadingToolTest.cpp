#include <QMouseEvent>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/ImageExtended.h"
#include "Platform/Geometry.h"
#include "Platform/UndoRedo.h"
#include "Tools/Engine/LightenDarkenOp.h"
#include "Tools/Shading.h"
#include "ToolsTestFixture.h"

using tools_test::ToolsFixture;

namespace {

class ShadingToolTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    project->current_layer = 0;
    project->selected_cels = {QPoint(0, 0)};
    make_ready();
    Tools::instance().assign_tool("Shading", Tools::LEFT, true);
    shading = dynamic_cast<Shading*>(Tools::instance().tool_node(Tools::LEFT));
  }
  QImage& pixels() { return project->get_current_cel()->get_image()->image; }
  void stroke(const QList<QPoint>& points) {
    Tools& t = Tools::instance();
    const Qt::MouseButton b = Qt::LeftButton;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), b, b, Qt::NoModifier);
    t.press(points.first(), &press);
    for (const QPoint& p : points) {
      QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, b, Qt::NoModifier);
      t.motion(p, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), b, Qt::NoButton,
                        Qt::NoModifier);
    t.release(points.last(), &release);
  }
  Shading* shading = nullptr;
};

TEST_F(ShadingToolTest, StrokeShadesThePathOnceAsOneDrawStep) {
  ASSERT_NE(shading, nullptr);
  struct Case {
    int mode;
    int grey_after;  // 128 lightened or darkened by a tenth, on the stored byte
  };
  for (const Case& c : {Case{Shading::LIGHTEN, 141}, Case{Shading::DARKEN, 115}}) {
    SCOPED_TRACE(c.mode);
    project->undo_redo->clear_history();
    pixels().fill(QColor(128, 128, 128));
    // Column 6 stays transparent: shading leaves it alone.
    for (int y = 0; y < pixels().height(); ++y) pixels().setPixelColor(6, y, Qt::transparent);
    shading->set_config({{"shading_mode", int(Shading::SIMPLE)}, {"mode", c.mode}, {"amount", 10}});
    shading->update_config();
    const QImage before = pixels().copy();
    // Back and forth over the same row: each pixel is shaded only once in the stroke.
    stroke({{1, 2}, {7, 2}, {1, 2}, {7, 2}});
    QImage want = before.copy();
    for (const QPoint& p : Geometry::get_line_points({1, 2}, {7, 2}))
      if (p.x() != 6) want.setPixelColor(p, QColor(c.grey_after, c.grey_after, c.grey_after));
    EXPECT_EQ(pixels(), want);

    UndoRedo& h = *project->undo_redo;
    ASSERT_EQ(h.get_history_count(), 1);
    EXPECT_EQ(h.get_action_name(0), "Draw");
    const QImage after = pixels().copy();
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(pixels(), before);
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(pixels(), after);
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(pixels(), before);
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(pixels(), after);
  }
}

TEST_F(ShadingToolTest, OptionsOutOfRangeAreRejected) {
  ASSERT_NE(shading, nullptr);
  const QVariantMap good{{"shading_mode", 1}, {"mode", 1},          {"amount", 30},     {"hue_amount", 20},
                         {"sat_amount", 40},  {"value_amount", 50}, {"colors_right", 5}};
  shading->set_config(good);
  const QVariantMap bad[] = {
      {{"shading_mode", 3}},   {{"shading_mode", -1}},     {{"mode", 2}},
      {{"mode", "1"}},         {{"amount", 101}},          {{"amount", -1}},
      {{"amount", 10.5}},      {{"hue_amount", 361}},      {{"sat_amount", 1000}},
      {{"value_amount", -5}},  {{"colors_right", -1}},     {{"colors_right", 1 << 20}},
      {{"colors_right", "3"}}, {{"amount", std::nan("")}},
  };
  for (const QVariantMap& c : bad) shading->set_config(c);
  for (auto it = good.begin(); it != good.end(); ++it)
    EXPECT_EQ(shading->get_config().value(it.key()), it.value()) << it.key().toStdString();
  // The operation follows the kept values.
  EXPECT_EQ(shading->op().shading_mode, LightenDarkenOp::HUE_SHIFTING);
  EXPECT_EQ(shading->op().lighten_or_darken, LightenDarkenOp::DARKEN);
  EXPECT_DOUBLE_EQ(shading->op().hue_amount, 20.0);
  EXPECT_DOUBLE_EQ(shading->engine()._strength, 0.3);
  // What is saved loads back into a fresh tool.
  shading->save_config();
  const QVariantMap saved = shading->get_config();
  Tools::instance().assign_tool("Shading", Tools::LEFT, true);
  auto* fresh = dynamic_cast<Shading*>(Tools::instance().tool_node(Tools::LEFT));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->get_config(), saved);
}

}  // namespace
