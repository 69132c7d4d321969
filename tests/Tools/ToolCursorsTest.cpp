#include <QLabel>

#include "ToolsTestFixture.h"

using tools_test::ToolsFixture;

// Every tool has a canvas cursor of its own: smaller than its button icon, a light glyph on a
// dark rim so that it reads on any pixels, and the slot labels show the slot tools' cursors.
TEST_F(ToolsFixture, EachToolHasItsOwnCanvasCursor) {
  QLabel left_label, right_label;
  Tools::Panels panels;
  panels.left_panel = left.get();
  panels.right_panel = right.get();
  panels.tool_buttons = buttons.get();
  panels.left_cursor = &left_label;
  panels.right_cursor = &right_label;
  Tools& t = Tools::instance();
  t.ready(panels);
  drain();
  ASSERT_FALSE(t.tools.isEmpty());
  for (const Tools::Tool& tool : t.tools) {
    SCOPED_TRACE(tool.name.toStdString());
    const QImage cursor = tool.cursor_icon.convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(cursor.isNull());
    EXPECT_LT(cursor.width(), 24);
    EXPECT_EQ(cursor.size(), QSize(18, 18));
    EXPECT_NE(cursor, tool.icon.pixmap(cursor.size()).toImage().convertToFormat(QImage::Format_ARGB32));
    int light = 0, dark = 0;
    for (int y = 0; y < cursor.height(); ++y) {
      for (int x = 0; x < cursor.width(); ++x) {
        const QRgb px = cursor.pixel(x, y);
        if (qAlpha(px) < 200) continue;
        (qGray(px) > 200 ? light : dark) += qGray(px) > 200 || qGray(px) < 60;
      }
    }
    EXPECT_GE(light, 6);
    EXPECT_GE(dark, 6);
  }
  t.assign_tool("Bucket", Tools::LEFT);
  t.assign_tool("Zoom", Tools::RIGHT);
  t.update_tool_cursors();
  const auto shown = [](const QLabel& label) {
    return label.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const auto own = [&t](const char* name) {
    // Through a pixmap as the label holds it, which premultiplies the rim's soft edge.
    return QPixmap::fromImage(t.find_tool(QLatin1String(name))->cursor_icon)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
  };
  EXPECT_EQ(shown(left_label), own("Bucket"));
  EXPECT_EQ(shown(right_label), own("Zoom"));
}
