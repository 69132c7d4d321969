/*
 * Adds a 3D layer through the timeline's menu and checks the layer, its cels, the undo and the
 * achievement reported on the way, with a recording store client in place of a real one.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "Classes/Cels/Cel3D.h"
#include "Classes/Layers/Layer3D.h"
#include "Platform/GameStoreClient.h"
#include "Services/SteamManager.h"
#include "TimelineTestSupport.h"

namespace {

// Claims to be present and running so that the manager passes achievements on to it. The list
// keeps order and repeats, so a single entry also shows that the achievement was reported once.
class StoreClient : public GameStoreClient {
 public:
  QStringList reported;
  bool is_present() const override { return true; }
  bool initialize(const QString&) override { return true; }
  bool is_running() const override { return true; }
  void set_achievement(const QString& id) override { reported.append(id); }
};

}  // namespace

TEST(Timeline3DLayer, AddLayerMenuAddsASceneLayerWithItsAchievement) {
  timeline_test::Fixture fx(2, "pp");
  StoreClient store;
  SteamManager::reset();
  SteamManager::steam_class = &store;
  auto* menu = fx.timeline->findChild<QMenu*>("AddLayerList");
  ASSERT_TRUE(menu);
  QAction* three_d = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->data().toInt() == Global::THREE_D) three_d = a;
  }
  ASSERT_TRUE(three_d);
  EXPECT_EQ(three_d->text(), "Add 3D Layer");
  // With the lower of the two layers current, the new one goes in between them, at index 1.
  fx.project->current_layer = 0;
  three_d->trigger();
  SteamManager::reset();

  ASSERT_EQ(fx.project->layers.size(), 3);
  auto* layer = qobject_cast<Layer3D*>(fx.project->layers[1].get());
  ASSERT_TRUE(layer);
  EXPECT_EQ(fx.last_action(), "Add Layer");
  for (const auto& frame : fx.project->frames) {
    auto* cel = dynamic_cast<Cel3D*>(frame->cels[1].get());
    ASSERT_TRUE(cel);
    // The cel takes on the size of the canvas.
    EXPECT_EQ(cel->size, QSize(8, 8));
    // A new 3D cel starts out with a single object, under id 0.
    EXPECT_EQ(cel->object_properties.keys(), QList<int>{0});
  }
  EXPECT_EQ(store.reported, QStringList{"ACH_3D_LAYER"});
  ASSERT_TRUE(fx.project->undo_redo->undo());
  // The undo removes the layer; the achievement was compared before it.
  EXPECT_EQ(fx.project->layers.size(), 2);
}
