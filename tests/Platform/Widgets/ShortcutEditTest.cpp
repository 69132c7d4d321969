/*
 * Tests the shortcut editor widget on top of a real ShortcutManager: edits go in through the
 * widget's methods and their effect is read back from the manager. The fixture registers three
 * actions with one key each. The default profile refuses edits, so tests that change a binding
 * call add_profile() first, which also selects the new profile.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "Platform/ConfigFile.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/ShortcutEdit.h"

namespace {

using Binding = ShortcutManager::Binding;

class ShortcutEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.add_group("Edit menu");
    manager.add_group("Tools");
    manager.add_action("undo", "Edit menu", {}, true, {Binding::from_key(QKeySequence("Ctrl+Z"))});
    manager.add_action("redo", "Edit menu", {}, true, {Binding::from_key(QKeySequence("Ctrl+Y"))});
    manager.add_action("pencil", "Tools", {}, true, {Binding::from_key(QKeySequence("B"))});
  }
  ShortcutManager manager;
};

TEST_F(ShortcutEditTest, TheDefaultProfileIsReadOnly) {
  ShortcutEdit edit(&manager);
  EXPECT_FALSE(edit.add_binding("undo", Binding::from_key(QKeySequence("Ctrl+U"))));
  EXPECT_FALSE(edit.rename_selected_profile("Mine"));
  EXPECT_FALSE(edit.delete_selected_profile());
  // The refused Ctrl+U must leave the manager with the one binding it started from.
  EXPECT_EQ(manager.get_bindings("undo").size(), 1);
  ASSERT_TRUE(edit.action_item("pencil"));
  // Column 1 shows the binding, compared here with the binding's own display text and not with a
  // fixed string.
  EXPECT_EQ(edit.action_item("pencil")->text(1), Binding::from_key(QKeySequence("B")).to_display_text());
}

TEST_F(ShortcutEditTest, ABindingInANewProfileSurvivesAConfigurationReload) {
  ShortcutEdit edit(&manager);
  QSignalSpy edited(&edit, &ShortcutEdit::edited);
  ASSERT_TRUE(edit.add_profile("Mine"));
  EXPECT_EQ(edit.profile_option_button->currentText(), "Mine");
  ASSERT_TRUE(edit.add_binding("pencil", Binding::from_mouse(Qt::MiddleButton, Qt::ShiftModifier)));
  // Adding the profile and adding the binding are two edits, so at least two signals are due.
  EXPECT_GE(edited.count(), 2);
  ASSERT_TRUE(edit.rename_selected_profile("Ours"));
  // Through the settings file's text, as the program stores it.
  ConfigFile cfg;
  cfg.set_value("shortcuts", "profiles", manager.save_profiles());
  QTemporaryDir dir;
  ASSERT_TRUE(cfg.save(dir.filePath("config.ini")));
  ConfigFile again;
  ASSERT_TRUE(again.load(dir.filePath("config.ini")));
  ShortcutManager reloaded;
  reloaded.add_group("Tools");
  // Registered before the profiles are loaded. This manager knows only pencil, although the
  // profiles were saved by one that also had undo and redo.
  reloaded.add_action("pencil", "Tools", {}, true, {Binding::from_key(QKeySequence("B"))});
  reloaded.load_profiles(again.get_value("shortcuts", "profiles").toMap());
  EXPECT_EQ(reloaded.get_selected_profile(), "Ours");
  EXPECT_TRUE(reloaded.get_bindings("pencil").contains(Binding::from_mouse(Qt::MiddleButton, Qt::ShiftModifier)));
}

TEST_F(ShortcutEditTest, AConflictingBindingAsksFirstAndMovesOnlyWhenConfirmed) {
  ShortcutEdit edit(&manager);
  edit.add_profile("Mine");
  QStringList asked;
  bool answer = false;
  // Takes the place of the question to the user. The answer is captured by reference, so the test
  // can change it between two calls.
  edit.confirm_conflict = [&](const QString& action, const QStringList& conflicts) {
    asked = conflicts;
    EXPECT_EQ(action, "redo");
    return answer;
  };
  QSignalSpy confirmed(&edit, &ShortcutEdit::confirmed);
  const Binding ctrl_z = Binding::from_key(QKeySequence("Ctrl+Z"));
  // Ctrl+Z belongs to undo. When the answer is no, both actions keep their bindings and no signal
  // is sent.
  EXPECT_FALSE(edit.add_binding("redo", ctrl_z));
  EXPECT_EQ(asked, QStringList{"undo"});
  EXPECT_TRUE(manager.get_bindings("undo").contains(ctrl_z));
  EXPECT_FALSE(manager.get_bindings("redo").contains(ctrl_z));
  EXPECT_EQ(confirmed.count(), 0);
  answer = true;
  // The same call with a yes takes the binding away from undo and gives it to redo.
  EXPECT_TRUE(edit.add_binding("redo", ctrl_z));
  EXPECT_FALSE(manager.get_bindings("undo").contains(ctrl_z));
  EXPECT_TRUE(manager.get_bindings("redo").contains(ctrl_z));
  EXPECT_EQ(confirmed.count(), 1);
  // A binding no one has needs no question.
  asked.clear();
  EXPECT_TRUE(edit.add_binding("pencil", Binding::from_key(QKeySequence("P"))));
  EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ShortcutEditTest, CaptureTakesTheNextKeyCombination) {
  ShortcutEdit edit(&manager);
  edit.add_profile("Mine");
  edit.capture_binding("pencil");
  // capture_binding() returns while its dialog is still open, so the dialog can be found among the
  // children by its object name.
  auto* dialog = edit.findChild<QDialog*>("CaptureDialog");
  ASSERT_TRUE(dialog);
  // A modifier pressed alone is not yet a combination, so the dialog has to stay open and wait.
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(dialog, &shift);
  EXPECT_TRUE(dialog->isVisible());
  // Shift arrives here as the modifier of K, which makes the stored binding Shift+K.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_K, Qt::ShiftModifier);
  QApplication::sendEvent(dialog, &key);
  EXPECT_TRUE(manager.get_bindings("pencil").contains(Binding::from_key(QKeySequence("Shift+K"))));
}

}  // namespace
