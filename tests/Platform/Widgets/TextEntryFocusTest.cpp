/*
 * Checks which widgets count as taking typed text, using a table of widget kinds: editable fields
 * do, while read-only fields, a plain combo box and a button do not.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <functional>

#include "Platform/Widgets/TextEntryFocus.h"

TEST(TextEntryFocusTest, EditableTextFieldsTakeTextOthersDoNot) {
  struct Case {
    const char* name;
    // A function and not a finished widget, so each widget is created when its turn comes and is
    // deleted at the end of that round.
    std::function<QWidget*()> make;
    bool takes;
  };
  const Case cases[] = {
      {"line edit", [] { return new QLineEdit; }, true},
      {"read-only line edit",
       [] {
         auto* w = new QLineEdit;
         w->setReadOnly(true);
         return w;
       },
       false},
      {"plain text edit", [] { return new QPlainTextEdit; }, true},
      {"read-only plain text edit",
       [] {
         auto* w = new QPlainTextEdit;
         w->setReadOnly(true);
         return w;
       },
       false},
      {"rich text edit", [] { return new QTextEdit; }, true},
      {"spin box", [] { return new QSpinBox; }, true},
      {"editable combo box",
       [] {
         auto* w = new QComboBox;
         w->setEditable(true);
         return w;
       },
       true},
      {"plain combo box", [] { return new QComboBox; }, false},
      {"button", [] { return new QPushButton; }, false},
  };
  // Null is a permitted argument and means that no text is taken.
  EXPECT_FALSE(TextEntryFocus::takes_text(nullptr));
  for (const Case& c : cases) {
    std::unique_ptr<QWidget> w(c.make());
    // The name is printed on failure, since the loop gives all cases the same source line.
    EXPECT_EQ(TextEntryFocus::takes_text(w.get()), c.takes) << c.name;
  }
}
