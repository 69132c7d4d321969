/*
 * Checks how the brush and pattern registries resolve lookups, and how removing a project brush
 * works together with undo and project switches. The first test uses registries on their own. The
 * second ties one registry to two projects: each project owns a list of images, and the custom
 * category shows the list of the project passed in last. Removal is recorded in that project's own
 * undo history, so undo and redo act on it even while another project is on display.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "EngineTestUtil.h"
#include "Platform/UndoRedo.h"
#include "Tools/Engine/BrushRegistry.h"

namespace {

QImage solid(int side, QRgb rgb) {
  QImage image(side, side, QImage::Format_RGBA8888);
  image.fill(rgb);
  return image;
}

TEST(BrushRegistryTest, LookupsOutsideACategoryGiveTheDefault) {
  BrushRegistry brushes;
  brushes.add_project_brush(solid(2, 0xffff0000));
  brushes.add_project_brush(solid(3, 0xff00ff00));
  struct Case {
    int type, index;
    int expected_type, expected_index;
  };
  // Two custom brushes make indices 0 and 1 valid, so 1 is kept while 3 and -1 fall back to PIXEL
  // 0. FILE 0 falls back too, because no file brush has been added yet.
  const Case cases[] = {{Brush::CUSTOM, 1, Brush::CUSTOM, 1}, {Brush::CUSTOM, 3, Brush::PIXEL, 0},
                        {Brush::CUSTOM, -1, Brush::PIXEL, 0}, {Brush::CIRCLE, 1, Brush::CIRCLE, 1},
                        {Brush::PIXEL, 7, Brush::PIXEL, 0},   {Brush::FILE, 0, Brush::PIXEL, 0}};
  for (const Case& c : cases) {
    auto brush = brushes.get_brush(c.type, c.index);
    EXPECT_EQ(brush->type, c.expected_type) << c.type << " " << c.index;
    EXPECT_EQ(brush->index, c.expected_index) << c.type << " " << c.index;
  }
  EXPECT_EQ(brushes.add_file_brush({solid(2, 0xff000000)})->type, Brush::FILE);
  auto random = brushes.add_file_brush({solid(2, 0xff000000), solid(3, 0xff000000)}, "set");
  EXPECT_EQ(random->type, Brush::RANDOM_FILE);
  EXPECT_EQ(brushes.get_brush(Brush::RANDOM_FILE, 0), random);
  EXPECT_EQ(brushes.add_file_brush({}), nullptr);

  PatternRegistry patterns;
  // The first pattern added is found at index 1, not 0, so with one added, index 2 is already past
  // the end.
  auto copied = patterns.add(solid(2, 0xff0000ff));
  EXPECT_EQ(patterns.get_pattern(-1)->hint, "Clipboard");
  EXPECT_EQ(patterns.get_pattern(2), patterns.default_pattern());
  EXPECT_EQ(patterns.get_pattern(1), copied);
}

TEST(BrushRegistryTest, DeletingTheLastProjectBrushIsUndoneAndRedoneAfterASwitch) {
  model_test::reset_global();
  auto project = model_test::make_project(1, "p");
  auto other = model_test::make_project(1, "p");
  kavlen_test::open_project(other, false);
  kavlen_test::open_project(project);
  const QImage image = solid(2, 0xffff0000);
  project->brushes = {image};
  // Two brushes here against one in the first project let the final count of 2 tell whose list is
  // on display.
  other->brushes = {solid(4, 0xff00ff00), solid(5, 0xff00ff00)};
  BrushRegistry brushes;
  brushes.show_project_brushes(*project);
  auto record = brushes.get_brush(Brush::CUSTOM, 0);
  QSignalSpy removed(&brushes, &BrushRegistry::brush_removed);

  ASSERT_TRUE(brushes.remove_brush(*project, record));
  EXPECT_TRUE(project->brushes.isEmpty());
  EXPECT_TRUE(brushes.category(Brush::CUSTOM).isEmpty());
  EXPECT_EQ(removed.size(), 1);
  EXPECT_TRUE(project->has_changed());

  ASSERT_TRUE(project->undo_redo->undo());
  ASSERT_EQ(brushes.category(Brush::CUSTOM).size(), 1);
  EXPECT_EQ(brushes.category(Brush::CUSTOM)[0]->image, image);

  // After a switch the category shows the other project; redo there changes only its own list.
  kavlen_test::open_project(other);
  brushes.show_project_brushes(*other);
  ASSERT_TRUE(project->undo_redo->redo());
  EXPECT_TRUE(project->brushes.isEmpty());
  EXPECT_EQ(brushes.category(Brush::CUSTOM).size(), 2);
  model_test::reset_global();
}

}  // namespace
