#include <gtest/gtest.h>

#include <QTimer>
#include <memory>

#include "Platform/DeclaredPointer.h"

namespace {

// Held by code that sees only the declaration: it tests the pointer and hands it on as a QObject.
class Panel;
QObject* hand_on(const DeclaredPointer<Panel>& panel) { return panel ? panel.object() : nullptr; }

class Panel : public QTimer {
 public:
  int value = 7;
};

TEST(DeclaredPointer, GivesTheObjectTypedUntilItIsDestroyed) {
  DeclaredPointer<Panel> pointer;
  EXPECT_FALSE(pointer);
  EXPECT_TRUE(pointer.isNull());
  EXPECT_EQ(hand_on(pointer), nullptr);

  auto owner = std::make_unique<QObject>();
  auto* panel = new Panel;
  panel->setParent(owner.get());
  pointer = panel;
  ASSERT_TRUE(pointer);
  Panel* typed = pointer;
  EXPECT_EQ(typed, panel);
  EXPECT_EQ(pointer->value, 7);
  EXPECT_EQ(hand_on(pointer), static_cast<QObject*>(panel));
  EXPECT_TRUE(pointer == panel);

  // Like QPointer it never dangles.
  owner.reset();
  EXPECT_FALSE(pointer);
  EXPECT_EQ(pointer.data(), nullptr);
  EXPECT_EQ(pointer.object(), nullptr);

  Panel other;
  pointer = &other;
  pointer = nullptr;
  EXPECT_TRUE(pointer.isNull());
}

}  // namespace
