/*
 * Runs structural edits on small projects and checks the resulting order of frames, layers and
 * cels, the text trace of structure_changed, and which broader update signals fire or stay silent.
 * A typical test builds a project, gives its parts readable names, attaches a StructureRecorder
 * and then commits a StructureEdit through run(). The recorder has to be attached before the edit,
 * since it hears just what is emitted while it lives. Each position in a trace is the one valid at
 * that step, so a trace can be replayed on a list, step by step, to reach the expected order.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "Services/Global.h"
#include "TestSupport/FakeSelection.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/StructureEdit.h"
#include "ModelTestUtil.h"

using model_test::make_project;

namespace {

// What a project's structure_changed carried, one text per position: "+f2" frame added at 2,
// "-l0" layer removed at 0, "+c1,0" cel added at frame 1 layer 0, "range", "row1".
class StructureRecorder {
 public:
  explicit StructureRecorder(Project& project) {
    // With _context as the receiver, Qt drops the connection when the recorder dies, so the
    // lambda's captured this is not used after that, even if the project lives on.
    QObject::connect(&project, &Project::structure_changed, &_context, [this](const StructureChanges& changes) {
      // Counts emissions, not positions: one signal that carries two changes adds one here and two
      // entries to calls.
      ++signals_heard;
      for (const StructureChange& c : changes) calls << text(c);
    });
  }
  static QString text(const StructureChange& c) {
    switch (c.kind) {
      case StructureChange::FRAME_ADDED:
        return QString("+f%1").arg(c.frame);
      case StructureChange::FRAME_REMOVED:
        return QString("-f%1").arg(c.frame);
      case StructureChange::LAYER_ADDED:
        return QString("+l%1").arg(c.layer);
      case StructureChange::LAYER_REMOVED:
        return QString("-l%1").arg(c.layer);
      case StructureChange::CEL_ADDED:
        return QString("+c%1,%2").arg(c.frame).arg(c.layer);
      case StructureChange::CEL_REMOVED:
        return QString("-c%1,%2").arg(c.frame).arg(c.layer);
      case StructureChange::FRAME_RANGE:
        return "range";
      case StructureChange::CEL_ROW:
        return QString("row%1").arg(c.layer);
    }
    return "?";
  }
  // Empties calls, so the next expectation sees just what came after this one. signals_heard is
  // not reset and keeps a running total over the test.
  QStringList take() { return std::exchange(calls, {}); }

  QStringList calls;
  int signals_heard = 0;

 private:
  // Declared last and so destroyed first, which cuts the connection while calls still exists.
  QObject _context;
};

// One structural operation as the callers run it: a committed edit.
void run(Project& p, const std::function<void(StructureEdit&)>& steps) {
  StructureEdit edit(p, "Structure");
  steps(edit);
  // A failed ASSERT returns from run() alone; the calling test carries on with its own
  // expectations.
  ASSERT_TRUE(edit.commit());
}

class ProjectStructureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    kavlen_test::install_fake_selection().confirm = [this] { ++confirms; };
  }
  void TearDown() override { model_test::reset_global(); }

  // frames x layers, frames named "0".."n-1" and layers "A", "B", ...; made current.
  std::shared_ptr<Project> _project(int frame_count, const char* kinds) {
    auto p = make_project(frame_count, kinds);
    _name(*p);
    Global::instance().projects.append(p);
    Global::instance().set_current_project(p);
    return p;
  }
  // The names travel with the objects, so reading them back in list order shows where each frame
  // or layer ended up.
  static void _name(Project& p) {
    for (int f = 0; f < p.frames.size(); ++f) p.frames[f]->user_data = QString::number(f);
    for (int l = 0; l < p.layers.size(); ++l) p.layers[l]->set_name(QString(QChar('A' + l)));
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
      // The size is asserted first because the loop below indexes cels by layer; a frame with too
      // few cels ends the check instead of reading past its list.
      ASSERT_EQ(frame->cels.size(), p.layers.size());
      for (int l = 0; l < p.layers.size(); ++l) EXPECT_EQ(frame->cels[l]->user_data, p.layers[l]->name());
    }
  }

  int confirms = 0;
};

TEST_F(ProjectStructureTest, RemovingFramesCountsPositionsBeforeTheRemoval) {
  auto p = _project(5, "p");
  StructureRecorder heard(*p);
  QSignalSpy updated(p.get(), &Project::frames_updated);
  // Both indices refer to the list as it stands before the edit, so this takes out the frames
  // named "1" and "3".
  run(*p, [](StructureEdit& e) { e.remove_frames({1, 3}); });
  EXPECT_EQ(_frames(*p), "0 2 4");
  // Once frame 1 is gone, the frame that stood at 3 stands at 2, hence "-f2".
  EXPECT_EQ(heard.take(), (QStringList{"-f1", "-f2"}));
  EXPECT_EQ(heard.signals_heard, 1);
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(confirms, 1);
  EXPECT_TRUE(p->selected_cels.isEmpty());
  // Undo puts them back at their final positions, in one signal too.
  p->undo_redo->undo();
  EXPECT_EQ(_frames(*p), "0 1 2 3 4");
  // Ascending final positions work as they are: "0 2 4" becomes "0 1 2 4" after the insert at 1,
  // then "0 1 2 3 4" after the insert at 3.
  EXPECT_EQ(heard.take(), (QStringList{"+f1", "+f3"}));
  EXPECT_EQ(heard.signals_heard, 2);
}

TEST_F(ProjectStructureTest, AddAndMoveFrames) {
  auto p = _project(4, "p");
  StructureRecorder heard(*p);
  auto extra = p->new_empty_frame();
  extra->user_data = "x";
  run(*p, [&](StructureEdit& e) { e.add_frames({extra}, {2}); });
  EXPECT_EQ(_frames(*p), "0 1 x 2 3");
  EXPECT_EQ(heard.take(), QStringList{"+f2"});
  QSignalSpy updated(p.get(), &Project::frames_updated);
  // The targets are positions in the finished list: with "0" and "1" taken out, "x 2 3" remains,
  // and they go in at 3 and 4.
  run(*p, [](StructureEdit& e) { e.move_frames({0, 1}, {3, 4}); });
  EXPECT_EQ(_frames(*p), "x 2 3 0 1");
  // Both removals read 0 because the second frame slides down as soon as the first is gone.
  EXPECT_EQ(heard.take(), (QStringList{"-f0", "-f0", "+f3", "+f4"}));
  EXPECT_EQ(updated.count(), 1);
  // Several operations of one edit come in one signal, in the order they ran.
  run(*p, [&](StructureEdit& e) {
    e.remove_frames({2});
    e.add_frames({p->new_empty_frame()}, {0});
  });
  EXPECT_EQ(heard.take(), (QStringList{"-f2", "+f0"}));
  // Three edits have run, so the removal and the addition of the last one shared a signal.
  EXPECT_EQ(heard.signals_heard, 3);
}

TEST_F(ProjectStructureTest, EmptiedLinkSetIsDroppedAndComesBackWithItsFrame) {
  auto p = _project(3, "p");
  BaseLayer& layer = *p->layers[0];
  auto set = std::make_shared<CelLinkSet>();
  layer.link_cel(p->frames[1]->cels[0].get(), set);
  layer.link_cel(p->frames[2]->cels[0].get(), set);
  ASSERT_EQ(layer.cel_link_sets.size(), 1);
  // These shared pointers hold the removed frames, and with them the cels, so that the same
  // objects can be added back below.
  const auto frame1 = p->frames[1], frame2 = p->frames[2];

  p->remove_frames({1});
  EXPECT_EQ(set->cels.size(), 1);
  EXPECT_EQ(layer.cel_link_sets.size(), 1);
  // Index 1 again: the former frame 2 moved there after the first removal. It holds the set's last
  // cel, and an empty set leaves the layer's list.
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
    QStringList heard;
  };
  // The reversal swaps from the outside in. For {2, 3, 4, 5} it exchanges 2 with 5, then 3 with 4,
  // each replacement heard as a removal and an addition at the same position. With {2, 3, 4} the
  // middle frame stays put and reports nothing. An empty list still ends in "range".
  const Case cases[] = {
      {{2, 3, 4, 5}, "0 1 5 4 3 2", {"-f2", "+f2", "-f5", "+f5", "-f3", "+f3", "-f4", "+f4", "range"}},
      {{2, 3, 4}, "0 1 4 3 2 5", {"-f2", "+f2", "-f4", "+f4", "range"}},
      {{}, "0 1 2 3 4 5", {"range"}}};
  for (const Case& c : cases) {
    auto p = _project(6, "p");
    StructureRecorder heard(*p);
    p->selected_cels = {QPoint(1, 0)};
    // Created after _project() has made the project current, so that switch is not counted and the
    // expected 1 comes from the reversal.
    QSignalSpy switched(&Global::instance(), &Global::cel_switched);
    QSignalSpy updated(p.get(), &Project::frames_updated);
    run(*p, [&](StructureEdit& e) { e.reverse_frames(c.indices); });
    EXPECT_EQ(_frames(*p), c.want);
    EXPECT_EQ(switched.count(), 1);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(p->selected_cels, QList<QPoint>{QPoint(1, 0)});
    EXPECT_EQ(heard.take(), c.heard);
  }
}

TEST_F(ProjectStructureTest, SwapsEmitNoUpdateAndRefreshThroughThePositions) {
  auto p = _project(3, "pp");
  _tag_cels(*p);
  StructureRecorder heard(*p);
  QSignalSpy frames_updated(p.get(), &Project::frames_updated);
  QSignalSpy layers_updated(p.get(), &Project::layers_updated);
  run(*p, [](StructureEdit& e) { e.swap_frame(0, 2); });
  EXPECT_EQ(_frames(*p), "2 1 0");
  EXPECT_EQ(heard.take(), (QStringList{"-f0", "+f0", "-f2", "+f2", "range"}));
  // Copies of the shared pointers, taken before the swap; references into the lists would follow
  // the slots and not the cels.
  auto a = p->frames[0]->cels[0], b = p->frames[1]->cels[1];
  run(*p, [](StructureEdit& e) { e.swap_cel(0, 0, 1, 1); });
  EXPECT_EQ(p->frames[0]->cels[0], b);
  EXPECT_EQ(p->frames[1]->cels[1], a);
  EXPECT_EQ(heard.take(), (QStringList{"-c0,0", "+c0,0", "-c1,1", "+c1,1"}));
  // Counts can't be negative, so a sum of zero means that neither signal fired.
  EXPECT_EQ(frames_updated.count() + layers_updated.count(), 0);
}

TEST_F(ProjectStructureTest, AddAndRemoveLayersWithTheirCels) {
  auto p = _project(2, "pp");
  _tag_cels(*p);
  StructureRecorder heard(*p);
  auto other = make_project(1, "p");
  // Built for another project on purpose: adding it has to point layer->project at the project
  // that receives it.
  auto layer = std::make_shared<PixelLayer>(other.get());
  layer->set_name("N");
  QList<std::shared_ptr<BaseCel>> cels;
  // One cel for each of the two frames, in frame order; add_layers takes one such list per added
  // layer.
  for (int f = 0; f < 2; ++f) {
    cels.append(layer->new_empty_cel());
    cels.last()->user_data = "N";
  }
  QSignalSpy updated(p.get(), &Project::layers_updated);
  run(*p, [&](StructureEdit& e) { e.add_layers({layer}, {1}, {cels}); });
  EXPECT_EQ(_layers(*p), "A N B");
  EXPECT_EQ(layer->project.data(), p.get());
  _expect_cels_follow_layers(*p);
  run(*p, [](StructureEdit& e) { e.remove_layers({0, 2}); });
  EXPECT_EQ(_layers(*p), "N");
  _expect_cels_follow_layers(*p);
  // take() was not called between the two edits, so both show up. After "A" goes, "B" slides from
  // 2 to 1, hence "-l1".
  EXPECT_EQ(heard.take(), (QStringList{"+l1", "-l0", "-l1"}));
  EXPECT_EQ(updated.count(), 2);
}

TEST_F(ProjectStructureTest, MovingLayersOfAProjectThatIsNotCurrentEmitsNoUpdate) {
  auto current = _project(1, "p");
  StructureRecorder current_heard(*current);
  auto p = make_project(2, "ppgp");
  for (int l = 0; l < 4; ++l) p->layers[l]->set_name(QString(QChar('A' + l)));
  _tag_cels(*p);
  StructureRecorder heard(*p);
  BaseLayer* group = p->layers[2].get();
  QSignalSpy updated(p.get(), &Project::layers_updated);
  // The target 1 counts without the moved layer: "B C D" is left, and "A" goes in after "B", with
  // the group "C" as its parent.
  run(*p, [&](StructureEdit& e) { e.move_layers({0}, {1}, {group}); });
  EXPECT_EQ(_layers(*p), "B A C D");
  EXPECT_EQ(p->layers[1]->parent.data(), group);
  _expect_cels_follow_layers(*p);
  EXPECT_EQ(updated.count(), 0);
  // Its own signal says what moved; the shown project's listeners hear nothing.
  EXPECT_EQ(heard.take(), (QStringList{"-l0", "+l1"}));
  EXPECT_EQ(current_heard.signals_heard, 0);

  // The same on the current project tells the listeners.
  Global::instance().set_current_project(p);
  // Takes the layer back to the front; a null parent lifts it out of the group.
  run(*p, [](StructureEdit& e) { e.move_layers({1}, {0}, {nullptr}); });
  EXPECT_EQ(_layers(*p), "A B C D");
  EXPECT_EQ(p->layers[0]->parent.data(), nullptr);
  // The spy has been listening since before the first move, so this is the total for both moves.
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(heard.take(), (QStringList{"-l1", "+l0"}));
}

TEST_F(ProjectStructureTest, OtherEditsOfAProjectThatIsNotCurrentLeaveTheCurrentOneAlone) {
  auto current = _project(3, "p");
  StructureRecorder current_heard(*current);
  auto p = make_project(4, "pp");
  _name(*p);
  for (int f = 0; f < 4; ++f)
    for (int l = 0; l < 2; ++l) p->frames[f]->cels[l]->user_data = QString("%1%2").arg(f).arg(QChar('a' + l));
  // Prints layer 1 before layer 0, with the cels in frame order. A text such as "2b" names the
  // frame and layer where the cel began.
  auto cels = [&p] {
    QStringList rows;
    for (int l = 1; l >= 0; --l) {
      QStringList row;
      for (const auto& f : p->frames) row << f->cels[l]->user_data;
      rows << row.join(' ');
    }
    return rows.join(" / ");
  };
  QSignalSpy updated(p.get(), &Project::frames_updated);
  run(*p, [](StructureEdit& e) { e.remove_frames({0}); });
  EXPECT_EQ(_frames(*p), "1 2 3");
  EXPECT_EQ(cels(), "1b 2b 3b / 1a 2a 3a");
  // Exchanges "1a" (frame 0, layer 0) with "2b" (frame 1, layer 1), so a cel can change both frame
  // and layer.
  run(*p, [](StructureEdit& e) { e.swap_cel(0, 0, 1, 1); });
  EXPECT_EQ(cels(), "1b 1a 3b / 2b 2a 3a");
  // The row of layer 0 turns from "2b 2a 3a" into "2a 3a 2b"; the frames and the other row stay
  // where they are.
  run(*p, [](StructureEdit& e) { e.move_cels_same_layer({0}, {2}, 0); });
  EXPECT_EQ(cels(), "1b 1a 3b / 2a 3a 2b");
  EXPECT_EQ(_frames(*p), "1 2 3");
  EXPECT_EQ(updated.count(), 1);

  EXPECT_EQ(current_heard.signals_heard, 0);
  EXPECT_EQ(_frames(*current), "0 1 2");
  EXPECT_EQ(Global::instance().current_project(), current.get());
}

TEST_F(ProjectStructureTest, SwapLayerBlocks) {
  // Six layers; a block of two above a block of two, swapped either way round.
  struct Case {
    const char* what;
    Project::LayerMoves a, b;
    const char* want;
    QStringList heard;
  };
  // Both blocks are taken out before either goes back in. In the second case "A B" is bound for 3
  // and 4 but goes in at 1 and 2, because "D E" is not back yet; inserting those at 0 and 1 then
  // pushes it to its final place.
  const Case cases[] = {
      {"a above b",
       {{3, 4}, {0, 1}, {nullptr, nullptr}},
       {{0, 1}, {3, 4}, {nullptr, nullptr}},
       "D E C A B F",
       {"-l3", "-l3", "-l0", "-l0", "+l0", "+l1", "+l3", "+l4"}},
      {"a below b",
       {{0, 1}, {3, 4}, {nullptr, nullptr}},
       {{3, 4}, {0, 1}, {nullptr, nullptr}},
       "D E C A B F",
       {"-l0", "-l0", "-l1", "-l1", "+l1", "+l2", "+l0", "+l1"}},
      {"sizes differ",
       {{4}, {0}, {nullptr}},
       {{0, 1, 2}, {2, 3, 4}, {nullptr, nullptr, nullptr}},
       "E D A B C F",
       {"-l4", "-l0", "-l0", "-l0", "+l0", "+l2", "+l3", "+l4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a clean global state, as _project() appends to the shared project
    // list.
    model_test::reset_global();
    auto p = _project(2, "pppppp");
    _tag_cels(*p);
    StructureRecorder heard(*p);
    QSignalSpy updated(p.get(), &Project::layers_updated);
    run(*p, [&](StructureEdit& e) { e.swap_layers(c.a, c.b, c.b, c.a); });
    EXPECT_EQ(_layers(*p), c.want);
    _expect_cels_follow_layers(*p);
    // Two blocks move, yet listeners get a single layers_updated for the whole swap.
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(heard.take(), c.heard);
  }
}

TEST_F(ProjectStructureTest, MoveCelsWithinOneLayer) {
  auto p = _project(4, "pp");
  StructureRecorder heard(*p);
  QList<std::shared_ptr<BaseCel>> column, other_column;
  for (const auto& f : p->frames) {
    column << f->cels[1];
    other_column << f->cels[0];
  }
  QSignalSpy updated(p.get(), &Project::frames_updated);
  run(*p, [](StructureEdit& e) { e.move_cels_same_layer({0, 1}, {2, 3}, 1); });
  for (int f = 0; f < 4; ++f) {
    // Moving the first two of four cels to the end is a rotation by two: frame 0 now holds the old
    // cel 2, and frame 3 holds column[(3 + 2) % 4], the old cel 1.
    EXPECT_EQ(p->frames[f]->cels[1], column[(f + 2) % 4]);
    EXPECT_EQ(p->frames[f]->cels[0], other_column[f]);
  }
  // The trace closes with "row1", the changed layer's row, in place of a frames_updated signal.
  EXPECT_EQ(heard.take(), (QStringList{"-c0,1", "-c0,1", "+c2,1", "+c3,1", "row1"}));
  EXPECT_EQ(updated.count(), 0);
}

}  // namespace
