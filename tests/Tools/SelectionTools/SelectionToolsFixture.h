#pragma once

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <memory>

#include "../ToolsTestFixture.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/SelectionMap.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "UI/Canvas/SelectionNode.h"

namespace selection_test {

using tools_test::block;

// The selected canvas pixels (the mask read through the selection offset).
inline QSet<QPoint> selected_pixels(const Project& project) {
  QSet<QPoint> out;
  const SelectionMap canvas =
      project.selection_map->return_cropped_copy(project.selection_offset(), project.size());
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.image().constScanLine(y)[x]) out.insert(QPoint(x, y));
  return out;
}

// A 16 x 16 project with a real selection node, the slot tools made ready, and the helpers that
// drive a tool and read the mask back.
class SelectionToolsFixture : public tools_test::ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    Global& g = Global::instance();
    g.projects.clear();
    project = model_test::make_project(1, "pp", QSize(16, 16));
    g.projects.append(project);
    g.set_current_project(project);
    node = std::make_unique<SelectionNode>(nullptr);
    make_ready();
  }
  void TearDown() override {
    node.reset();
    ToolsFixture::TearDown();
  }
  void drag(const QList<QPoint>& path) {
    gesture(path.first(), path.mid(1), path.last());
    // The manager skips a motion to the pixel it saw last; the next drag starts afresh.
    motion(QPoint(-64, -64), Qt::NoButton);
  }
  QSet<QPoint> selected() const { return selected_pixels(*project); }
  void select(const QRect& rect) {
    const SelectionUndoRecord record = node->get_undo_data(false);
    node->select_rect(rect);
    project->selection_map_changed();
    node->commit_undo("Select", record);
  }
  int history() const { return project->undo_redo->get_history_count(); }
  // The last step is one "Select" that undoes to `before` and redoes to the present.
  void check_select_step(const QSet<QPoint>& before) {
    const QSet<QPoint> after = selected();
    UndoRedo& h = *project->undo_redo;
    EXPECT_EQ(h.get_current_action_name(), "Select");
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(selected(), before);
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(selected(), after);
    ASSERT_TRUE(h.undo());
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(selected(), after);
  }
  QImage& pixels() { return project->frames[0]->cels[0]->get_image()->image; }

  std::unique_ptr<SelectionNode> node;
};

}  // namespace selection_test
