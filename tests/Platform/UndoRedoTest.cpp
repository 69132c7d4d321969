/*
 * Puts one UndoRedo history through commits, undos, redos, merges, trimming and calls made from
 * inside running steps. Steps are mainly lambdas that change the fixture's value or append to its
 * log, so a test can read from those members which steps ran and in what order. The set helper
 * takes the current value as its undo target before it commits, which ties each action to the
 * state it was built on. Tables reuse one history, so it is cleared before each case. Refused
 * calls show up in a warning counter fed by a Qt message handler.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <memory>

#include "Platform/UndoRedo.h"

using MergeMode = UndoRedo::MergeMode;

namespace {

int g_warnings = 0;
// Passes nothing on to the previous handler, so expected warnings stay out of the test output, as
// does any other Qt message sent while a test runs.
void _count_warnings(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtWarningMsg) ++g_warnings;
}

class UndoRedoTest : public ::testing::Test {
 public:
  void SetUp() override {
    g_warnings = 0;
    previous_handler = qInstallMessageHandler(_count_warnings);
  }
  void TearDown() override { qInstallMessageHandler(previous_handler); }

  // An action that sets value to `to`, undone by restoring what it was.
  void set(int to, const QString& name = QStringLiteral("Set"), MergeMode mode = MergeMode::DISABLE) {
    // Has to be read before the commit, which runs the do step at once. With value 1, set(2)
    // records from = 1; read afterwards it would be 2 and the undo would change nothing.
    const int from = value;
    history.create_action(name, mode);
    history.add_do_method([this, to] { value = to; });
    history.add_undo_method([this, from] { value = from; });
    history.commit_action();
  }

  // Runs "+N" (set N), "u" (undo), "r" (redo); returns the results of undo and redo as "1"/"0".
  QString play(const QString& ops) {
    QString results;
    for (const QString& op : ops.split(' ', Qt::SkipEmptyParts)) {
      if (op == "u")
        results += history.undo() ? '1' : '0';
      else if (op == "r")
        results += history.redo() ? '1' : '0';
      else
        set(op.mid(1).toInt());
    }
    return results;
  }

  UndoRedo history;
  int value = 0;
  QStringList log;
  QtMessageHandler previous_handler = nullptr;
};

}  // namespace

TEST_F(UndoRedoTest, UndoRedoSequences) {
  // count includes undone actions that can still be redone, and current is the index of the last
  // done one, or -1 when none is. In "+1 +2 u +5 r u u r" the +5 replaces action 2, the first r
  // finds nothing to redo, and then value goes 5, 1, 0, 1, which gives "10111" and current 0.
  const struct Case {
    const char* ops;
    const char* results;
    int value, count, current;
  } cases[] = {
      {"+1 +2 +3 u u", "11", 1, 3, 0},
      {"+1 +2 +3 u u u u", "1110", 0, 3, -1},
      {"+1 r", "0", 1, 1, 0},
      {"+1 +2 u u r r r", "11110", 2, 2, 1},
      // A new action after undos drops the redo branch.
      {"+1 +2 +3 u u +7", "11", 7, 2, 1},
      {"+1 +2 u +5 r u u r", "10111", 1, 2, 0},
      {"u r", "00", 0, 0, -1},
  };
  for (const Case& c : cases) {
    history.clear_history();
    value = 0;
    EXPECT_EQ(play(c.ops), QString(c.results)) << c.ops;
    EXPECT_EQ(value, c.value) << c.ops;
    EXPECT_EQ(history.get_history_count(), c.count) << c.ops;
    EXPECT_EQ(history.get_current_action(), c.current) << c.ops;
    EXPECT_EQ(history.has_undo(), c.current >= 0) << c.ops;
    EXPECT_EQ(history.has_redo(), c.current + 1 < c.count) << c.ops;
  }
}

TEST_F(UndoRedoTest, StepsRunInOrderAddedOnBothSides) {
  history.create_action("Draw");
  history.add_do_method([this] { log << "do1"; });
  history.add_undo_method([this] { log << "undo1"; });
  history.add_do_method([this] { log << "do2"; });
  // Reads the name from inside an undo step: the history still stands on "Draw" here and moves
  // back only after the steps ran.
  history.add_undo_method([this] { log << "undo2:" + history.get_current_action_name(); });
  history.commit_action();
  EXPECT_EQ(log, QStringList({"do1", "do2"}));
  history.undo();
  history.redo();
  // Undo steps run in the order they were added, not in reverse. Steps that depend on each other
  // must be added in the order the undo needs.
  EXPECT_EQ(log, QStringList({"do1", "do2", "undo1", "undo2:Draw", "do1", "do2"}));

  // Without execute the do steps wait for a redo.
  log.clear();
  history.create_action("Quiet");
  history.add_do_method([this] { log << "quiet"; });
  history.commit_action(false);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_EQ(history.get_current_action_name(), QStringLiteral("Quiet"));
  EXPECT_EQ(history.get_action_name(0), QStringLiteral("Draw"));
  EXPECT_EQ(history.get_action_name(5), QString());
}

TEST_F(UndoRedoTest, MergeModes) {
  // Two separate actions undo from 2 to 1. Merged with ENDS, only the first undo step is left and
  // gives 0; with ALL both run, later first, so value passes through 1 and ends at 0 too. A
  // different name prevents the merge.
  const struct Case {
    MergeMode mode;
    const char* second_name;
    bool undo_between;
    int count;
    int after_one_undo;
  } cases[] = {
      {MergeMode::DISABLE, "Draw", false, 2, 1},
      {MergeMode::ENDS, "Draw", false, 1, 0},
      {MergeMode::ALL, "Draw", false, 1, 0},
      {MergeMode::ENDS, "Select", false, 2, 1},
      // An undo in between: the next action stands alone.
      {MergeMode::ENDS, "Draw", true, 2, 1},
  };
  for (const Case& c : cases) {
    history.clear_history();
    value = 0;
    set(1, "Draw", c.mode);
    // The undo makes "Draw" the current action again, so name and mode alone would allow a merge.
    // The second "Draw" has to drop "Other" and still become an action of its own, which gives
    // count 2.
    if (c.undo_between) {
      set(5, "Other");
      history.undo();
    }
    set(2, c.second_name, c.mode);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(history.get_history_count(), c.count);
    history.undo();
    EXPECT_EQ(value, c.after_one_undo) << int(c.mode) << c.second_name;
    history.redo();
    EXPECT_EQ(value, 2);
  }
}

TEST_F(UndoRedoTest, MergeRunsOnlyTheNewDoStepsAndUndoesLaterFirst) {
  auto add = [this](int delta, MergeMode mode) {
    history.create_action("Nudge", mode);
    history.add_do_method([this, delta] {
      value += delta;
      log << QString("do%1").arg(delta);
    });
    history.add_undo_method([this, delta] {
      value -= delta;
      log << QString("undo%1").arg(delta);
    });
    history.commit_action();
  };
  add(1, MergeMode::ALL);
  add(10, MergeMode::ALL);
  EXPECT_EQ(value, 11);
  history.undo();
  EXPECT_EQ(value, 0);
  history.redo();
  EXPECT_EQ(value, 11);
  EXPECT_EQ(log, QStringList({"do1", "do10", "undo10", "undo1", "do1", "do10"}));

  // ENDS: the first undo steps, the last do steps.
  log.clear();
  history.clear_history();
  add(1, MergeMode::ENDS);
  add(10, MergeMode::ENDS);
  history.undo();
  history.redo();
  // undo10 and the second do1 are missing: value goes 11, 12, 22, 21, 31 and does not return to
  // its start. ENDS therefore fits steps that set an absolute state, not relative ones like these.
  EXPECT_EQ(log, QStringList({"do1", "do10", "undo1", "do10"}));
}

TEST_F(UndoRedoTest, StepLimit) {
  // A limit of 0 means no limit. In {0, 1, 3, ...} five actions less one undo stand at index 3
  // with value 4; dropping "1" and "2" shifts the index to 1. In {0, 4, 2, ...} only "1" is done,
  // so it goes first and current becomes -1, then "5" and "4" leave the redo end and "2" is the
  // first name.
  const struct Case {
    int max_before;  // while the five actions are committed
    int undos;       // then undone this many times
    int max_after;   // then the limit is set to this
    int count, current, value;
    const char* first_name;
  } cases[] = {
      {0, 0, 0, 5, 4, 5, "1"},
      {2, 0, 2, 2, 1, 5, "4"},
      // Lowered on a live history: the oldest go at once.
      {0, 0, 3, 3, 2, 5, "3"},
      {0, 1, 3, 3, 1, 4, "3"},
      // Standing far back: the done side goes first, then the newest redo actions.
      {0, 4, 2, 2, -1, 1, "2"},
      {1, 0, 0, 1, 0, 5, "5"},
  };
  for (const Case& c : cases) {
    history.clear_history();
    history.set_max_steps(c.max_before);
    value = 0;
    for (int i = 1; i <= 5; ++i) set(i, QString::number(i));
    for (int i = 0; i < c.undos; ++i) history.undo();
    // Trimming forgets actions but leaves the state as it is, so neither version nor value may
    // move; otherwise a saved state would look changed.
    const quint64 version = history.get_version();
    history.set_max_steps(c.max_after);
    EXPECT_EQ(history.get_max_steps(), c.max_after);
    EXPECT_EQ(history.get_history_count(), c.count) << c.max_before << " " << c.undos << " " << c.max_after;
    EXPECT_EQ(history.get_current_action(), c.current);
    EXPECT_EQ(history.get_action_name(0), QString(c.first_name));
    EXPECT_EQ(history.get_version(), version);
    EXPECT_EQ(value, c.value);
    while (history.undo()) {
    }
    while (history.redo()) {
    }
    EXPECT_EQ(history.get_current_action(), c.count - 1);
    history.set_max_steps(0);
  }
}

TEST_F(UndoRedoTest, UndoAllAfterTrimStopsAtTheOldestKeptState) {
  history.set_max_steps(2);
  for (int i = 1; i <= 4; ++i) set(i);
  while (history.undo()) {
  }
  // Actions 3 and 4 are kept, and the undo step of 3 restores 2. The way back to 0 went with the
  // dropped actions.
  EXPECT_EQ(value, 2);
}

TEST_F(UndoRedoTest, VersionTellsTheSavedState) {
  QSignalSpy changed(&history, &UndoRedo::version_changed);
  const quint64 start = history.get_version();
  set(1);
  const quint64 saved = history.get_version();
  EXPECT_NE(saved, start);
  EXPECT_EQ(changed.count(), 1);

  history.undo();
  // The version names a state and does not count moves: undo brings the old number back, so
  // comparing it with a saved number tells whether the state differs.
  EXPECT_EQ(history.get_version(), start);
  history.redo();
  EXPECT_EQ(history.get_version(), saved);
  EXPECT_EQ(changed.count(), 3);

  // Refused or empty moves change nothing.
  history.redo();
  EXPECT_EQ(changed.count(), 3);

  // A different state reached by the same number of steps is not the saved one.
  history.undo();
  set(2);
  EXPECT_NE(history.get_version(), saved);
  EXPECT_NE(history.get_version(), start);

  // Merging into the saved action leaves the saved state too.
  set(3, "Draw", MergeMode::ENDS);
  const quint64 drawn = history.get_version();
  set(4, "Draw", MergeMode::ENDS);
  EXPECT_EQ(history.get_history_count(), 2);
  EXPECT_NE(history.get_version(), drawn);

  const int before_clear = changed.count();
  const quint64 kept = history.get_version();
  // With false the actions go while the version stays and no signal is sent. The default call
  // below takes a new version and sends one, even though the history is empty by then.
  history.clear_history(false);
  EXPECT_EQ(history.get_version(), kept);
  EXPECT_EQ(changed.count(), before_clear);
  history.clear_history();
  EXPECT_NE(history.get_version(), kept);
  EXPECT_EQ(changed.count(), before_clear + 1);
  EXPECT_FALSE(history.has_undo());
}

TEST_F(UndoRedoTest, ReferencesLiveAsLongAsTheirAction) {
  const struct Case {
    const char* how;
    std::function<void(UndoRedoTest&)> drop;
  } cases[] = {
      {"redo branch dropped", [](UndoRedoTest& t) { t.history.undo(), t.set(9); }},
      {"step limit", [](UndoRedoTest& t) { t.set(9), t.history.set_max_steps(1); }},
      {"clear history", [](UndoRedoTest& t) { t.history.clear_history(); }},
  };
  for (const Case& c : cases) {
    history.clear_history();
    history.set_max_steps(0);
    // Weak pointers watch the objects without keeping them alive. Once the inner block ends, only
    // the action still holds them, so expiry shows when the history lets go.
    std::weak_ptr<int> done, undone;
    {
      auto a = std::make_shared<int>(1);
      auto b = std::make_shared<int>(2);
      done = a;
      undone = b;
      history.create_action("Add Layer");
      history.add_do_reference(a);
      history.add_undo_reference(b);
      history.commit_action();
    }
    EXPECT_FALSE(done.expired()) << c.how;
    EXPECT_FALSE(undone.expired()) << c.how;
    history.undo();
    history.redo();
    EXPECT_FALSE(done.expired()) << c.how;
    c.drop(*this);
    EXPECT_TRUE(done.expired()) << c.how;
    EXPECT_TRUE(undone.expired()) << c.how;
  }
}

TEST_F(UndoRedoTest, PropertySets) {
  QObject target;
  target.setObjectName("old");
  history.create_action("Rename");
  history.add_do_property(&target, "objectName", QStringLiteral("new"));
  history.add_do_property(&target, "note", 42);  // dynamic property
  history.add_undo_property(&target, "objectName", QStringLiteral("old"));
  history.commit_action();
  EXPECT_EQ(target.objectName(), QStringLiteral("new"));
  EXPECT_EQ(target.property("note").toInt(), 42);
  history.undo();
  EXPECT_EQ(target.objectName(), QStringLiteral("old"));

  // The object went away: its steps are skipped with a warning.
  auto gone = std::make_unique<QObject>();
  history.create_action("Rename");
  history.add_do_property(gone.get(), "objectName", QStringLiteral("x"));
  history.add_undo_property(gone.get(), "objectName", QStringLiteral("y"));
  history.commit_action();
  // The history was handed a raw pointer, so it has to notice by itself that the object is gone.
  // undo still returns true: the action counts as undone even when its step is skipped.
  gone.reset();
  EXPECT_TRUE(history.undo());
  EXPECT_GT(g_warnings, 0);
}

TEST_F(UndoRedoTest, ReentrantCallsDuringStepsLeaveTheHistoryWhole) {
  set(1, "First");
  QStringList seen;
  history.create_action("Outer");
  history.add_do_method([&] {
    seen << QString("%1 %2").arg(history.is_committing_action() ? "true" : "false",
                                 history.get_current_action_name());
    // While steps run, a new action is refused, so the add and the commit after it have no action
    // to work on either.
    history.create_action("Inner");
    history.add_do_method([] {});
    EXPECT_FALSE(history.commit_action());
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.redo());
    history.clear_history();
    // Accepted but put off until the commit is finished, when "First" is trimmed.
    history.set_max_steps(1);
  });
  history.add_undo_method([&] {
    seen << QString("%1 %2").arg(history.is_committing_action() ? "true" : "false",
                                 history.get_current_action_name());
    EXPECT_FALSE(history.undo());
  });
  g_warnings = 0;
  EXPECT_TRUE(history.commit_action());
  EXPECT_GE(g_warnings, 5);
  EXPECT_FALSE(history.is_action_open());
  // The limit set during the steps applies once they are done.
  EXPECT_EQ(history.get_history_count(), 1);
  EXPECT_EQ(history.get_current_action_name(), QStringLiteral("Outer"));
  history.undo();
  EXPECT_EQ(seen, QStringList({"true Outer", "false Outer"}));
  EXPECT_FALSE(history.has_undo());
}

TEST_F(UndoRedoTest, NestedActionsJoinTheOuterOne) {
  history.create_action("Outer");
  history.add_do_method([this] { log << "a"; });
  history.create_action("Inner");
  history.add_do_method([this] { log << "b"; });
  // The inner commit only closes its level and runs nothing; both steps wait for the outer commit,
  // and the name "Inner" is not kept.
  EXPECT_TRUE(history.commit_action());
  EXPECT_TRUE(log.isEmpty());
  EXPECT_FALSE(history.undo()) << "no undo while an action is open";
  EXPECT_TRUE(history.commit_action());
  EXPECT_EQ(log, QStringList({"a", "b"}));
  EXPECT_EQ(history.get_history_count(), 1);
  EXPECT_EQ(history.get_current_action_name(), QStringLiteral("Outer"));

  g_warnings = 0;
  history.add_do_method([] {});
  EXPECT_FALSE(history.commit_action());
  EXPECT_EQ(g_warnings, 2);
}

// Listeners hear of each undo and redo once the steps ran and the history stands on its new state,
// with the action's name and whether it is silent; committing and refused calls are not heard.
TEST_F(UndoRedoTest, UndoneAndRedoneNameTheActionAfterItsSteps) {
  QStringList heard;
  auto listen = [&](const char* what) {
    // what is copied because it is a parameter of listen and gone once that returns.
    return [&, what](const QString& name, bool silent) {
      heard << QString("%1 %2%3 v%4 at %5")
                   .arg(what, name, silent ? " silent" : "")
                   .arg(value)
                   .arg(history.get_current_action());
    };
  };
  QObject::connect(&history, &UndoRedo::undone, listen("undone"));
  QObject::connect(&history, &UndoRedo::redone, listen("redone"));
  set(1, "A");
  history.create_action("B");
  history.set_action_silent();
  history.add_do_method([this] { value = 2; });
  history.add_undo_method([this] { value = 1; });
  history.commit_action();
  EXPECT_TRUE(heard.isEmpty());
  EXPECT_EQ(play("u u u r r r"), "110110");
  // The third undo and the third redo are refused and leave no entry. Undoing B reports v1 at 0,
  // the state after the move, not v2 at 1.
  EXPECT_EQ(heard, (QStringList{"undone B silent v1 at 0", "undone A v0 at -1", "redone A v1 at 0",
                                "redone B silent v2 at 1"}));
}
