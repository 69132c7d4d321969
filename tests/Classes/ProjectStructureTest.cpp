#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TestSupport/FakeSelection.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/TimelineHooks.h"
#include "ModelTestUtil.h"

using model_test::make_project;

namespace {

class RecordingHooks : public TimelineHooks {
 public:
  QStringList calls;
  void project_changed() override { calls << "changed"; }
  void project_frame_added(int f) override { calls << QString("+f%1").arg(f); }
  void project_frame_removed(int f) override { calls << QString("-f%1").arg(f); }
  void project_layer_added(int l) override { calls << QString("+l%1").arg(l); }
  void project_layer_removed(int l) override { calls << QString("-l%1").arg(l); }
  void project_cel_added(int f, int l) override { calls << QString("+c%1,%2").arg(f).arg(l); }
  void project_cel_removed(int f, int l) override { calls << QString("-c%1,%2").arg(f).arg(l); }
  void set_timeline_first_and_last_frames() override { calls << "range"; }
  void update_cel_button_ui(int l) override { calls << QString("ui%1").arg(l); }
};

class ProjectStructureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    Global::instance().timeline_hooks = &hooks;
    kavlen_test::install_fake_selection().confirm = [this] { ++confirms; };
  }
  void TearDown() override { model_test::reset_global(); }

  // frames x layers, frames named "0".."n-1" and layers "A", "B", ...; made current.
  std::shared_ptr<Project> _project(int frame_count, const char* kinds) {
    auto p = make_project(frame_count, kinds);
    for (int f = 0; f < frame_count; ++f) p->frames[f]->user_data = QString::number(f);
    for (int l = 0; l < p->layers.size(); ++l) p->layers[l]->set_name(QString(QChar('A' + l)));
    Global::instance().projects.append(p);
    Global::instance().set_current_project(p);
    return p;
  }
  static QString _frames(const Project& p) {
    QStringList names;
    for (const auto& f : p.frames) names << f->user_data;
    return names.join(' ');
  }
  static QString _layers(const Project& p) {
    QStringList names;
    for (const auto& l : p.layers) names << l->name();
    return names.join(' ');
  }
  // Each frame's cels must follow the layers: a cel is tagged with its layer's name.
  static void _tag_cels(Project& p) {
    for (int f = 0; f < p.frames.size(); ++f) {
      for (int l = 0; l < p.layers.size(); ++l) p.frames[f]->cels[l]->user_data = p.layers[l]->name();
    }
  }
  static void _expect_cels_follow_layers(const Project& p) {
    for (const auto& frame : p.frames) {
      ASSERT_EQ(frame->cels.size(), p.layers.size());
      for (int l = 0; l < p.layers.size(); ++l) EXPECT_EQ(frame->cels[l]->user_data, p.layers[l]->name());
    }
  }

  RecordingHooks hooks;
  int confirms = 0;
};

TEST_F(ProjectStructureTest, RemovingFramesCountsPositionsBeforeTheRemoval) {
  auto p = _project(5, "p");
  QSignalSpy updated(p.get(), &Project::frames_updated);
  p->remove_frames({1, 3});
  EXPECT_EQ(_frames(*p), "0 2 4");
  EXPECT_EQ(hooks.calls, (QStringList{"-f1", "-f2"}));
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(confirms, 1);
  EXPECT_TRUE(p->selected_cels.isEmpty());
}

TEST_F(ProjectStructureTest, AddAndMoveFrames) {
  auto p = _project(4, "p");
  auto extra = p->new_empty_frame();
  extra->user_data = "x";
  p->add_frames({extra}, {2});
  EXPECT_EQ(_frames(*p), "0 1 x 2 3");
  EXPECT_EQ(hooks.calls, QStringList{"+f2"});
  hooks.calls.clear();
  QSignalSpy updated(p.get(), &Project::frames_updated);
  p->move_frames({0, 1}, {3, 4});
  EXPECT_EQ(_frames(*p), "x 2 3 0 1");
  EXPECT_EQ(hooks.calls, (QStringList{"-f0", "-f0", "+f3", "+f4"}));
  EXPECT_EQ(updated.count(), 1);
}

TEST_F(ProjectStructureTest, EmptiedLinkSetIsDroppedAndComesBackWithItsFrame) {
  auto p = _project(3, "p");
  BaseLayer& layer = *p->layers[0];
  auto set = std::make_shared<CelLinkSet>();
  layer.link_cel(p->frames[1]->cels[0].get(), set);
  layer.link_cel(p->frames[2]->cels[0].get(), set);
  ASSERT_EQ(layer.cel_link_sets.size(), 1);
  const auto frame1 = p->frames[1], frame2 = p->frames[2];

  p->remove_frames({1});
  EXPECT_EQ(set->cels.size(), 1);
  EXPECT_EQ(layer.cel_link_sets.size(), 1);
  p->remove_frames({1});
  EXPECT_TRUE(set->cels.isEmpty());
  EXPECT_TRUE(layer.cel_link_sets.isEmpty());
  // The removed cels keep their set, so putting the frames back lists it again, once.
  p->add_frames({frame1, frame2}, {1, 2});
  ASSERT_EQ(layer.cel_link_sets.size(), 1);
  EXPECT_EQ(layer.cel_link_sets[0], set);
  EXPECT_EQ(set->cels, (QList<QPointer<BaseCel>>{frame1->cels[0].get(), frame2->cels[0].get()}));
}

TEST_F(ProjectStructureTest, ReverseFrames) {
  struct Case {
    QList<int> indices;
    const char* want;
  };
  const Case cases[] = {{{2, 3, 4, 5}, "0 1 5 4 3 2"}, {{2, 3, 4}, "0 1 4 3 2 5"}, {{}, "0 1 2 3 4 5"}};
  for (const Case& c : cases) {
    auto p = _project(6, "p");
    p->selected_cels = {QPoint(1, 0)};
    QSignalSpy switched(&Global::instance(), &Global::cel_switched);
    QSignalSpy updated(p.get(), &Project::frames_updated);
    p->reverse_frames(c.indices);
    EXPECT_EQ(_frames(*p), c.want);
    EXPECT_EQ(switched.count(), 1);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(p->selected_cels, QList<QPoint>{QPoint(1, 0)});
    EXPECT_EQ(hooks.calls.last(), "range");
    hooks.calls.clear();
  }
}

TEST_F(ProjectStructureTest, SwapsEmitNoSignalAndRefreshThroughHooks) {
  auto p = _project(3, "pp");
  _tag_cels(*p);
  QSignalSpy frames_updated(p.get(), &Project::frames_updated);
  QSignalSpy layers_updated(p.get(), &Project::layers_updated);
  p->swap_frame(0, 2);
  EXPECT_EQ(_frames(*p), "2 1 0");
  EXPECT_EQ(hooks.calls, (QStringList{"-f0", "+f0", "-f2", "+f2", "range"}));
  hooks.calls.clear();
  auto a = p->frames[0]->cels[0], b = p->frames[1]->cels[1];
  p->swap_cel(0, 0, 1, 1);
  EXPECT_EQ(p->frames[0]->cels[0], b);
  EXPECT_EQ(p->frames[1]->cels[1], a);
  EXPECT_EQ(hooks.calls, (QStringList{"-c0,0", "+c0,0", "-c1,1", "+c1,1"}));
  EXPECT_EQ(frames_updated.count() + layers_updated.count(), 0);
}

TEST_F(ProjectStructureTest, AddAndRemoveLayersWithTheirCels) {
  auto p = _project(2, "pp");
  _tag_cels(*p);
  auto other = make_project(1, "p");
  auto layer = std::make_shared<PixelLayer>(other.get());
  layer->set_name("N");
  QList<std::shared_ptr<BaseCel>> cels;
  for (int f = 0; f < 2; ++f) {
    cels.append(layer->new_empty_cel());
    cels.last()->user_data = "N";
  }
  QSignalSpy updated(p.get(), &Project::layers_updated);
  p->add_layers({layer}, {1}, {cels});
  EXPECT_EQ(_layers(*p), "A N B");
  EXPECT_EQ(layer->project.data(), p.get());
  _expect_cels_follow_layers(*p);
  p->remove_layers({0, 2});
  EXPECT_EQ(_layers(*p), "N");
  _expect_cels_follow_layers(*p);
  EXPECT_EQ(hooks.calls, (QStringList{"+l1", "-l0", "-l1"}));
  EXPECT_EQ(updated.count(), 2);
}

TEST_F(ProjectStructureTest, MovingLayersOfAProjectThatIsNotCurrentEmitsNothing) {
  auto current = _project(1, "p");
  auto p = make_project(2, "ppgp");
  for (int l = 0; l < 4; ++l) p->layers[l]->set_name(QString(QChar('A' + l)));
  _tag_cels(*p);
  BaseLayer* group = p->layers[2].get();
  QSignalSpy updated(p.get(), &Project::layers_updated);
  p->move_layers({0}, {1}, {group});
  EXPECT_EQ(_layers(*p), "B A C D");
  EXPECT_EQ(p->layers[1]->parent.data(), group);
  _expect_cels_follow_layers(*p);
  EXPECT_EQ(updated.count(), 0);
  EXPECT_TRUE(hooks.calls.isEmpty());

  // The same on the current project runs the hooks and tells the listeners.
  Global::instance().set_current_project(p);
  p->move_layers({1}, {0}, {nullptr});
  EXPECT_EQ(_layers(*p), "A B C D");
  EXPECT_EQ(p->layers[0]->parent.data(), nullptr);
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(hooks.calls, (QStringList{"-l1", "+l0"}));
}

TEST_F(ProjectStructureTest, OtherEditsOfAProjectThatIsNotCurrentSkipTheHooks) {
  auto current = _project(3, "p");
  auto p = make_project(3, "pp");
  QSignalSpy updated(p.get(), &Project::frames_updated);
  p->remove_frames({0});
  p->swap_cel(0, 0, 1, 1);
  p->move_cels_same_layer({0}, {1}, 0);
  EXPECT_EQ(updated.count(), 1);
  EXPECT_TRUE(hooks.calls.isEmpty());
  EXPECT_EQ(current->frames.size(), 3);
}

TEST_F(ProjectStructureTest, SwapLayerBlocks) {
  // Six layers; a block of two above a block of two, swapped either way round.
  struct Case {
    const char* what;
    Project::LayerMoves a, b;
    const char* want;
  };
  const Case cases[] = {
      {"a above b",
       {{3, 4}, {0, 1}, {nullptr, nullptr}},
       {{0, 1}, {3, 4}, {nullptr, nullptr}},
       "D E C A B F"},
      {"a below b",
       {{0, 1}, {3, 4}, {nullptr, nullptr}},
       {{3, 4}, {0, 1}, {nullptr, nullptr}},
       "D E C A B F"},
      {"sizes differ",
       {{4}, {0}, {nullptr}},
       {{0, 1, 2}, {2, 3, 4}, {nullptr, nullptr, nullptr}},
       "E D A B C F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model_test::reset_global();
    Global::instance().timeline_hooks = &hooks;
    hooks.calls.clear();
    auto p = _project(2, "pppppp");
    _tag_cels(*p);
    QSignalSpy updated(p.get(), &Project::layers_updated);
    p->swap_layers(c.a, c.b);
    EXPECT_EQ(_layers(*p), c.want);
    _expect_cels_follow_layers(*p);
    EXPECT_EQ(updated.count(), 1);
    const int moved = int(c.a.from.size() + c.b.from.size());
    EXPECT_EQ(hooks.calls.filter("-l").size(), moved);
    EXPECT_EQ(hooks.calls.filter("+l").size(), moved);
  }
}

TEST_F(ProjectStructureTest, MoveCelsWithinOneLayer) {
  auto p = _project(4, "pp");
  QList<std::shared_ptr<BaseCel>> column, other_column;
  for (const auto& f : p->frames) {
    column << f->cels[1];
    other_column << f->cels[0];
  }
  QSignalSpy updated(p.get(), &Project::frames_updated);
  p->move_cels_same_layer({0, 1}, {2, 3}, 1);
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(p->frames[f]->cels[1], column[(f + 2) % 4]);
    EXPECT_EQ(p->frames[f]->cels[0], other_column[f]);
  }
  EXPECT_EQ(hooks.calls, (QStringList{"-c0,1", "-c0,1", "+c2,1", "+c3,1", "ui1"}));
  EXPECT_EQ(updated.count(), 0);
}

}  // namespace
