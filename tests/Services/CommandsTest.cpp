/*
 * Checks the process-wide command registry by itself and joined to a shortcut manager, whose
 * actions must run the commands of the same name and mirror their enabled state. Each case gets a
 * fresh manager, which the registry uses through a pointer until TearDown.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>

#include "Platform/ShortcutManager.h"
#include "Services/Commands.h"

namespace {

// The registry is one for the program: each case removes what it registered.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shortcuts.add_group(QStringLiteral("Edit menu"));
    for (const char* name : {"first", "second"}) shortcuts.add_action(QString::fromLatin1(name), "Edit menu");
    Commands::instance().use_shortcut_manager(&shortcuts);
  }
  void TearDown() override {
    for (const char* name : {"first", "second", "unknown_to_shortcuts"})
      Commands::instance().unregister_command(QString::fromLatin1(name));
    // Runs before the shortcuts member is destroyed, so the registry is not left with a dangling
    // pointer.
    Commands::instance().use_shortcut_manager(nullptr);
  }
  ShortcutManager shortcuts;
};

TEST_F(CommandsTest, TriggerRunsOnlyRegisteredEnabledCommands) {
  Commands& c = Commands::instance();
  int runs = 0;
  bool enabled = true;
  struct Case {
    const char* what;
    std::function<void()> setup;
    bool expect_enabled;
    int expect_runs;
  };
  // The rows depend on their order: each starts from the registry the previous one left. The
  // fourth only flips the flag that the third row's query reads.
  const std::vector<Case> cases{
      {"unknown", [] {}, false, 0},
      {"no query", [&] { c.register_command("first", [&] { ++runs; }); }, true, 1},
      {"query says yes",
       [&] {
         c.register_command(
             "first", [&] { ++runs; }, [&] { return enabled; });
       },
       true, 1},
      {"query says no", [&] { enabled = false; }, false, 0},
      {"unregistered", [&] { c.unregister_command("first"); }, false, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    runs = 0;
    test.setup();
    EXPECT_EQ(c.is_enabled("first"), test.expect_enabled);
    EXPECT_EQ(c.trigger("first"), test.expect_runs > 0);
    EXPECT_EQ(runs, test.expect_runs);
  }
}

TEST_F(CommandsTest, ShortcutActionsRunTheirCommandAndShowItsState) {
  Commands& c = Commands::instance();
  int runs = 0;
  bool enabled = false;
  c.register_command(
      "first", [&] { ++runs; }, [&] { return enabled; });
  QAction* action = shortcuts.get_qaction("first");
  EXPECT_FALSE(action->isEnabled());
  enabled = true;
  QSignalSpy changed(&c, &Commands::enabled_states_changed);
  // The registry cannot see the captured flag change; this call makes it ask the query again and
  // update the action.
  c.enabled_states_may_have_changed();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(action->isEnabled());
  action->trigger();
  EXPECT_EQ(runs, 1);
  // An action whose command is gone is off.
  c.unregister_command("first");
  EXPECT_FALSE(action->isEnabled());
  // A command whose name the shortcut manager does not know still runs through the registry.
  c.register_command("unknown_to_shortcuts", [&] { ++runs; });
  EXPECT_TRUE(c.trigger("unknown_to_shortcuts"));
  EXPECT_EQ(runs, 2);
}

TEST_F(CommandsTest, ReplacingKeepsTheFirstPlaceAndACommandMayRemoveItself) {
  Commands& c = Commands::instance();
  int which = 0;
  c.register_command("first", [&] { which = 1; });
  c.register_command("second", [&] { which = 2; });
  // Replaces the first callback in place; appending would put "second" ahead. The callback also
  // erases its own entry while running, so trigger must cope with the entry vanishing during the
  // call.
  c.register_command("first", [&] {
    which = 3;
    c.unregister_command("first");
  });
  const QStringList names = c.command_names();
  // At least two, since the shared registry may hold other names.
  ASSERT_GE(names.size(), 2);
  EXPECT_LT(names.indexOf("first"), names.indexOf("second"));
  EXPECT_TRUE(c.trigger("first"));
  EXPECT_EQ(which, 3);
  EXPECT_FALSE(c.has_command("first"));
}

}  // namespace
