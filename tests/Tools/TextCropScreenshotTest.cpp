/*
 * Draws the same two-line text in one style, alignment or anti-aliasing mode after another,
 * reduces each picture to a few pixel counts and edges, and compares those figures with one
 * another, so no reference image is needed. The same test then pictures the text box, the crop
 * panel in two modes, the text panel and the bucket panel. For these the pictures are there to be
 * looked at: apart from the box's height, only their being written is checked.
 */
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "Tools/Bucket.h"
#include "Tools/Crop.h"
#include "Tools/Engine/TextRaster.h"
#include "Tools/TextToolEdit.h"
#include "ToolsTestFixture.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CropRect.h"

// Renders texts in every style, alignment and anti-aliasing, the text box and the crop panel
// into PNG files (in KAVLEN_SCREENSHOT_DIR when set, else a temporary folder), and checks what
// the drawing must show.
namespace {

using tools_test::ToolsFixture;

QImage render(QWidget* w) { return kavlen_test::render_widget(w); }

// Summary of the visible pixels of an image. The starting edges lie beyond any real column, so the
// first visible pixel replaces both; an image with nothing visible keeps INT_MAX and -1.
struct Coverage {
  int covered = 0;
  int partial = 0;
  int min_x = INT_MAX;
  int max_x = -1;
};

Coverage coverage(const QImage& img) {
  Coverage c;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int a = img.pixelColor(x, y).alpha();
      if (a == 0) continue;
      ++c.covered;
      // A partly transparent pixel counts in both totals: alpha 128 raises covered and partial,
      // alpha 255 raises covered alone.
      if (a < 255) ++c.partial;
      c.min_x = std::min(c.min_x, x);
      c.max_x = std::max(c.max_x, x);
    }
  return c;
}

class TextCropScreenshot : public ToolsFixture {
 protected:
  // A failed ASSERT returns from this function only. The test is marked as failed, but the caller
  // goes on and draws the remaining pictures.
  void save(const QImage& img, const QString& name) {
    const QString dir = kavlen_test::screenshot_dir(temp.path());
    ASSERT_TRUE(img.save(dir + "/" + name + ".png"));
  }
  // The folder is deleted along with the fixture, so pictures written here do not outlive the
  // test.
  QTemporaryDir temp;
};

}  // namespace

TEST_F(TextCropScreenshot, TextsBoxAndCropPanel) {
  struct Case {
    const char* name;
    int style, alignment, antialiasing;
  };
  const QList<Case> cases{{"regular", 0, TextRaster::LEFT, TextRaster::NONE},
                          {"bold", TextRaster::BOLD_FLAG, TextRaster::LEFT, TextRaster::NONE},
                          {"italic", TextRaster::ITALIC_FLAG, TextRaster::LEFT, TextRaster::NONE},
                          {"center", 0, TextRaster::CENTER, TextRaster::NONE},
                          {"right", 0, TextRaster::RIGHT, TextRaster::NONE},
                          {"fill", 0, TextRaster::FILL, TextRaster::NONE},
                          {"grey", 0, TextRaster::LEFT, TextRaster::GREY},
                          {"subpixel", 0, TextRaster::LEFT, TextRaster::SUBPIXEL}};
  const QSize size(160, 48);
  // One column with a row for each case: 8 rows of 48 pixels make a sheet of 160 x 384.
  QImage sheet(size.width(), size.height() * int(cases.size()), QImage::Format_RGBA8888);
  sheet.fill(Qt::white);
  QPainter sheet_painter(&sheet);
  QHash<QString, Coverage> found;
  QHash<QString, QImage> images;
  for (int i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    TextRaster::Options o;
    o.font = Global::instance().find_font_from_name(QStringLiteral("Roboto"));
    o.size = 16;
    o.style = c.style;
    o.alignment = c.alignment;
    o.antialiasing = c.antialiasing;
    const QImage img = TextRaster::render(QStringLiteral("Kavlen text\nab cd"), o, QPointF(4, 2), 150, size);
    found[c.name] = coverage(img);
    images[c.name] = img;
    sheet_painter.drawImage(0, i * size.height(), img);
  }
  // The painter lets go of the sheet before it is written to disk.
  sheet_painter.end();
  save(sheet, "text_tool_texts");
  EXPECT_GT(found["regular"].covered, 50);
  EXPECT_EQ(found["regular"].partial, 0) << "no anti-aliasing: every pixel opaque or empty";
  EXPECT_GT(found["grey"].partial, 0);
  EXPECT_GT(found["subpixel"].partial, 0) << "sub-pixel renders as grey";
  // Whole-number form of "over 10% more": if the regular text covers 200 pixels, the bold one must
  // cover more than 220.
  EXPECT_GT(found["bold"].covered, found["regular"].covered * 11 / 10);
  // Slanted glyphs may cover about as many pixels as upright ones, so the whole images are
  // compared rather than the counts.
  EXPECT_NE(images["italic"], images["regular"]);
  // The margin of 10 pixels asks for a real shift of the lines, not a difference of rounding or
  // glyph shape.
  EXPECT_GT(found["center"].min_x, found["regular"].min_x + 10);
  EXPECT_GT(found["right"].max_x, found["center"].max_x + 10);
  EXPECT_GT(found["fill"].max_x, found["regular"].max_x) << "the first line is spread over the width";

  TextToolEdit box;
  QFont font = Global::instance().find_font_from_name(QStringLiteral("Roboto"));
  font.setPixelSize(16);
  box.set_font(font);
  box.set_font_color(Qt::red);
  box.setPlainText(QStringLiteral("Typed\ntext"));
  EXPECT_GT(box.canvas_size.height(), 2 * QFontMetricsF(font).height()) << "one line more than the text";
  box.place(nullptr);
  box.show();
  QApplication::processEvents();
  save(render(&box), "text_tool_box");

  auto canvas = std::make_unique<Canvas>();
  make_ready(canvas.get());
  auto* crop = use<Crop>("Crop");
  ASSERT_NE(crop, nullptr);
  crop->resize(220, 320);
  crop->show();
  QApplication::processEvents();
  save(render(crop), "crop_panel_margins");
  crop->set_mode(CropRect::POSITION_SIZE);
  QApplication::processEvents();
  save(render(crop), "crop_panel_position_size");
  // The text panel with its size field, the bucket's with its pattern button.
  Tools::instance().assign_tool("Text", Tools::LEFT, true);
  BaseTool* text_panel = Tools::instance().tool_node(Tools::LEFT);
  ASSERT_NE(text_panel, nullptr);
  text_panel->resize(220, 320);
  text_panel->show();
  QApplication::processEvents();
  save(render(text_panel), "text_panel");
  auto* bucket = use<Bucket>("Bucket");
  ASSERT_NE(bucket, nullptr);
  bucket->_fill_with = BucketFill::PATTERN;
  // Writing the field runs no panel code, so the panel is told to update before it is pictured.
  bucket->update_config();
  bucket->resize(220, 320);
  bucket->show();
  QApplication::processEvents();
  save(render(bucket), "bucket_panel_pattern");
  // The tools are shut down while the local canvas they were made ready with still exists; it is
  // destroyed when the body ends.
  Tools::instance().shutdown();
  drain();
}
