/*
 * Runs property, pixel and structure edits through commit, undo, redo and application without
 * history, on small fresh projects. The kinds share one table, so each rule is checked for all
 * three: a text dump of the project shows whether state is restored, and signal counters show what
 * was announced. Separate tests cover when edits merge and which notices an undo or redo gives.
 * Global is a singleton, so it is reset around each test.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <memory>

#include "../ModelTestUtil.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/ImageExtended.h"
#include "Services/Global.h"

namespace {

// Everything an edit of these fixtures can change: frames, layer opacities, every pixel.
QString doc(const Project& p) {
  // Pixels go in as hex of the raw image bytes, so a single changed channel makes two dumps
  // differ.
  QStringList out;
  out << QString("frames %1").arg(p.frames.size());
  for (const auto& l : p.layers) out << QString("opacity %1").arg(l->opacity);
  for (const auto& f : p.frames) {
    for (const auto& c : f->cels) {
      const QImage& img = c->get_image()->image;
      out << QString::fromLatin1(
          QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()).toHex());
    }
  }
  return out.join('|');
}

// The change signals of a project, counted.
struct Heard {
  // The spies count from construction on, so a Heard is created after the fixture is set up and
  // before the edit is built.
  QSignalSpy cels, structure, properties;
  explicit Heard(Project& p)
      : cels(&p, &Project::cels_changed),
        structure(&p, &Project::structure_changed),
        properties(&p, &Project::properties_changed) {}
  QList<int> counts() const { return {int(cels.count()), int(structure.count()), int(properties.count())}; }
};

// The values index the list that Heard::counts() returns, so both must keep the same order.
enum Signal { CELS, STRUCTURE, PROPERTIES };

// One edit kind: builds its edit over a fresh 2-frame, 2-layer project (pixel edits change the
// pixels after building, as tools do).
struct Kind {
  const char* name;
  // Returns the edit uncommitted; the test decides between commit() and apply_without_history().
  std::function<std::unique_ptr<Edit>(Project&)> make;
  Signal signal;
};

QList<Kind> kinds() {
  return {
      {"property",
       [](Project& p) {
         auto edit = std::make_unique<PropertyEdit>(p, "Change Layer Opacity", Project::LAYER_PROPERTIES);
         edit->set(p.layers[1], &BaseLayer::opacity, 0.25);
         return edit;
       },
       PROPERTIES},
      {"pixels",
       [](Project& p) {
         auto cel = p.frames[1]->cels[0];
         // Has to be built while the cel still shows its old pixels: the edit is given no other
         // source for what undo must bring back.
         auto edit = std::make_unique<PixelEdit>(p, "Draw", QList<std::shared_ptr<BaseCel>>{cel});
         cel->get_image()->image.setPixelColor(2, 1, QColor(255, 0, 0));
         cel->get_image()->mark_changed();
         return edit;
       },
       CELS},
      {"structure",
       [](Project& p) {
         auto edit = std::make_unique<StructureEdit>(p, "Add Frame");
         // Inserts at index 1, between the two existing frames, so undo has to remove a frame from
         // the middle.
         edit->add_frames({p.new_empty_frame()}, {1});
         return edit;
       },
       STRUCTURE},
  };
}

// Expected counts with a single kind heard: one(STRUCTURE, 2) is {0, 2, 0}, so a stray signal of
// another kind fails the comparison too.
QList<int> one(Signal s, int n = 1) {
  QList<int> counts{0, 0, 0};
  counts[s] = n;
  return counts;
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    // Set by hand so that a redo in an earlier test can't leave its mark on this one.
    Global::instance().redone = false;
  }
  void TearDown() override { model_test::reset_global(); }
  static std::shared_ptr<Project> fixture() {
    auto p = model_test::make_project(2, "pp");
    // Makes the fresh project count as saved, so that a later changed mark comes from the edit
    // under test.
    p->set_has_changed(false);
    return p;
  }
};

TEST_F(EditTest, DoUndoRedoRestoreExactlyAndAnnounceOnceEach) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    auto p = fixture();
    const QString before = doc(*p);
    Heard heard(*p);
    auto edit = k.make(*p);
    ASSERT_TRUE(edit->commit());
    const QString after = doc(*p);
    EXPECT_NE(after, before);
    EXPECT_EQ(heard.counts(), one(k.signal));
    // The refused second commit must also stay quiet: the count of 2 after the undo below leaves
    // no room for an extra signal.
    EXPECT_FALSE(edit->commit()) << "an edit is committed once";
    ASSERT_TRUE(p->undo_redo->undo());
    EXPECT_EQ(doc(*p), before);
    EXPECT_EQ(heard.counts(), one(k.signal, 2));
    ASSERT_TRUE(p->undo_redo->redo());
    EXPECT_EQ(doc(*p), after);
    EXPECT_EQ(heard.counts(), one(k.signal, 3));
    if (k.signal == PROPERTIES) {
      EXPECT_EQ(heard.properties.last().at(0).toInt(), int(Project::LAYER_PROPERTIES));
    }
    if (k.signal == CELS) {
      // The pixel edit touched frame 1, layer 0; the signal carries the frame indices first and
      // the layer indices second.
      EXPECT_EQ(heard.cels.last().at(0).value<QList<int>>(), QList<int>{1});
      EXPECT_EQ(heard.cels.last().at(1).value<QList<int>>(), QList<int>{0});
    }
  }
}

TEST_F(EditTest, ChangedMarkFollowsTheSavedVersion) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    auto p = fixture();
    // The edit object is destroyed at the end of this statement, so undo and redo have to work
    // from what the history holds.
    ASSERT_TRUE(k.make(*p)->commit());
    EXPECT_TRUE(p->has_changed());
    p->undo_redo->undo();
    EXPECT_FALSE(p->has_changed()) << "back at the opened version";
    p->undo_redo->redo();
    EXPECT_TRUE(p->has_changed());
    p->set_has_changed(false);  // saved after the edit
    // The saved version is now the one after the edit, so the roles swap: undo leaves it and redo
    // returns to it.
    p->undo_redo->undo();
    EXPECT_TRUE(p->has_changed());
    p->undo_redo->redo();
    EXPECT_FALSE(p->has_changed());
  }
}

TEST_F(EditTest, WithoutHistoryAppliesAnnouncesMarksAndLeavesTheHistory) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    auto p = fixture();
    // One recorded edit before, so that undo and redo have somewhere to go.
    PropertyEdit earlier(*p, "Change Layer Opacity", Project::LAYER_PROPERTIES);
    earlier.set(p->layers[0], &BaseLayer::opacity, 0.5);
    ASSERT_TRUE(earlier.commit());
    // Clears the mark left by the recorded edit, so that the mark checked further down can only
    // come from the edit without history.
    p->set_has_changed(false);
    const quint64 version = p->undo_redo->get_version();
    const QString before = doc(*p);
    Heard heard(*p);
    auto edit = k.make(*p);
    ASSERT_TRUE(edit->apply_without_history());
    EXPECT_NE(doc(*p), before);
    EXPECT_EQ(heard.counts(), one(k.signal));
    EXPECT_EQ(p->undo_redo->get_history_count(), 1);
    // The version must not move, since undo and redo use the history as if this edit had not
    // happened.
    EXPECT_EQ(p->undo_redo->get_version(), version);
    EXPECT_TRUE(p->has_changed());
    EXPECT_FALSE(edit->commit()) << "applied already";
    // The change is in no state of the history: the mark stays until the next save.
    p->undo_redo->undo();
    EXPECT_TRUE(p->has_changed());
    p->undo_redo->redo();
    EXPECT_TRUE(p->has_changed());
    p->set_has_changed(false);
    EXPECT_FALSE(p->has_changed());
  }
}

TEST_F(EditTest, MergesOnlyStraightAfterTheSameKindOverTheSameObjects) {
  struct Case {
    const char* name;
    // Runs between the two opacity edits of layer 0 (each with merge_over its layer).
    std::function<void(Project&)> between;
    // Layer the second edit changes; layer 1 makes the merge keys of the two edits differ.
    int second_layer;
    // Length of the history after both edits: 1 if they merged, 2 if not, 3 when a recorded edit
    // stands between them.
    int steps;
  };
  auto opacity = [](Project& p, int layer, double value, bool merge,
                    const char* name = "Change Layer Opacity") {
    PropertyEdit edit(p, name, Project::LAYER_PROPERTIES);
    edit.set(p.layers[layer], &BaseLayer::opacity, value);
    // The key is the layer's address, so edits of different layers don't match even under the same
    // name.
    if (merge) edit.merge_over({p.layers[layer].get()});
    return edit.commit();
  };
  // A merge after a save would fold the saved state into a larger step, and undo could no longer
  // stop there. The edit without history adds no step of its own, so that case ends at 2, yet it
  // still prevents the merge.
  const QList<Case> cases = {
      {"straight after", [](Project&) {}, 0, 1},
      {"across another edit", [&](Project& p) { opacity(p, 1, 0.9, false, "Rename Layer"); }, 0, 3},
      {"across another object", [](Project&) {}, 1, 2},
      {"after a save", [](Project& p) { p.set_has_changed(false); }, 0, 2},
      {"across an edit without history",
       [](Project& p) {
         PropertyEdit edit(p, QString(), Project::LAYER_PROPERTIES);
         edit.set(p.layers[1], &BaseLayer::opacity, 0.7);
         edit.apply_without_history();
       },
       0, 2},
      {"after an undo and redo",
       [](Project& p) {
         p.undo_redo->undo();
         p.undo_redo->redo();
       },
       0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = fixture();
    ASSERT_TRUE(opacity(*p, 0, 0.4, true));
    c.between(*p);
    ASSERT_TRUE(opacity(*p, c.second_layer, 0.3, true));
    EXPECT_EQ(p->undo_redo->get_history_count(), c.steps);
    EXPECT_DOUBLE_EQ(p->layers[c.second_layer]->opacity, 0.3);
    // One undo takes back the second edit, and with a merge the first as well.
    p->undo_redo->undo();
    // Merged, a single undo goes from 0.3 past 0.4 to the initial 1.0. Otherwise layer 0 is back
    // at, or still at, 0.4.
    EXPECT_DOUBLE_EQ(p->layers[0]->opacity, c.steps == 1 ? 1.0 : 0.4);
  }
  // An edit that does not ask to merge never does.
  auto p = fixture();
  opacity(*p, 0, 0.4, false);
  opacity(*p, 0, 0.3, false);
  EXPECT_EQ(p->undo_redo->get_history_count(), 2);
}

TEST_F(EditTest, OneNoticePerUndoAndRedoNoneForASilentAction) {
  Global& g = Global::instance();
  auto p = fixture();
  // The notice is a signal of Global, so the project is registered there and made current first.
  g.projects.append(p);
  g.set_current_project(p);
  struct Case {
    const char* name;
    bool silent;
    bool step_gives_notice;  // a step of the action calls undo_or_redo itself
    QStringList notices;
  };
  const QList<Case> cases = {
      {"plain", false, false, {"Undo: Move Guide", "Redo: Move Guide"}},
      {"a step gives the notice", false, true, {"Undo: Move Guide", "Redo: Move Guide"}},
      {"silent", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new spy for each case, so notices of the previous case aren't counted; the project and its
    // history carry on.
    QSignalSpy notices(&g, &Global::notification_label_requested);
    PropertyEdit edit(*p, "Move Guide", Project::PROJECT_PROPERTIES);
    if (c.silent) edit.set_silent();
    // The steps end up in the project's own history, where a shared pointer to the project would
    // keep it alive in a cycle.
    Project* raw = p.get();
    if (c.step_gives_notice)
      edit.add_step([raw] { Global::instance().undo_or_redo(false, -1, -1, raw); },
                    [raw] { Global::instance().undo_or_redo(true, -1, -1, raw); });
    ASSERT_TRUE(edit.commit());
    // Holds as well for the case whose step calls undo_or_redo itself.
    EXPECT_EQ(notices.count(), 0) << "committing tells nothing";
    // In the second case both the step and the project's own undo could give a notice; the exact
    // list below lets just one through.
    p->commit_undo();
    p->commit_redo();
    QStringList heard;
    for (const auto& n : notices) heard << n.at(0).toString();
    EXPECT_EQ(heard, c.notices);
  }
}

}  // namespace
