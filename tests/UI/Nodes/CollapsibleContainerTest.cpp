/*
 * Drives a CollapsibleContainer through its setters and through clicks on its header button, then
 * checks which content widgets are visible and where the arrow stands: -90 degrees when collapsed,
 * 0 when expanded. Each case starts from a fresh container with two labels. Visibility is read
 * right after a change, while a turn of the arrow is polled with a time limit because it takes a
 * while.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "UI/Nodes/CollapsibleContainer.h"
#include "UI/Nodes/IconImage.h"

namespace {

// The condition is tested before the clock, so it runs at least once and a state already reached
// costs no wait. qWait keeps the event loop going; a plain sleep would leave the arrow's turn
// standing still.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 2000) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > timeout_ms) return false;
    QTest::qWait(5);
  }
  return true;
}

struct Filled {
  CollapsibleContainer container{"Effect"};
  QLabel* a = new QLabel("a");
  QLabel* b = new QLabel("b");
  Filled() {
    container.add_content(a);
    container.add_content(b);
    container.resize(200, 120);
  }
};

TEST(CollapsibleContainer, CollapsedInCodeThenOneClickExpands) {
  Filled f;
  f.container.set_visible_children(false);
  f.container.show();
  EXPECT_FALSE(f.a->isVisible());
  EXPECT_FALSE(f.b->isVisible());
  EXPECT_TRUE(f.container.get_button()->isVisible());
  EXPECT_TRUE(wait_until([&] { return f.container.arrow()->rotation_degrees() == -90.0; }));
  EXPECT_EQ(f.container.content(), (QList<QWidget*>{f.a, f.b}));

  QTest::mouseClick(f.container.get_button(), Qt::LeftButton);
  EXPECT_TRUE(f.a->isVisible());
  EXPECT_TRUE(f.b->isVisible());
  EXPECT_TRUE(f.container.visible_content());
  EXPECT_TRUE(wait_until([&] { return f.container.arrow()->rotation_degrees() == 0.0; }));
  QTest::mouseClick(f.container.get_button(), Qt::LeftButton);
  EXPECT_FALSE(f.a->isVisible());
  EXPECT_TRUE(wait_until([&] { return f.container.arrow()->rotation_degrees() == -90.0; }));
}

TEST(CollapsibleContainer, ContentShownFromOutsideStaysHiddenWhileCollapsed) {
  Filled f;
  f.container.show();
  f.container.set_visible_children(false);
  f.a->show();
  f.a->setVisible(true);
  EXPECT_FALSE(f.a->isVisible());
  // isVisibleTo does not depend on the container itself being shown, so this proves that the label
  // is still hidden within it.
  EXPECT_FALSE(f.a->isVisibleTo(&f.container));
  f.container.set_visible_children(true);
  EXPECT_TRUE(f.a->isVisible());
  f.a->hide();
  f.a->show();  // expanded: outside changes are the caller's business
  EXPECT_TRUE(f.a->isVisible());
}

TEST(CollapsibleContainer, ReadyStepNamesAndAppliesTheHeaderState) {
  {
    // Collapsed by default, but the content keeps its own visibility until toggled.
    Filled f;
    f.container.show();
    EXPECT_EQ(f.container.objectName(), "CollapsibleContainer");
    EXPECT_TRUE(f.a->isVisible());
    // Read without a wait: a new container has its arrow at the collapsed angle from the start.
    EXPECT_DOUBLE_EQ(f.container.arrow()->rotation_degrees(), -90.0);
    EXPECT_GE(f.container.get_button()->minimumWidth(), f.container.label()->sizeHint().width());
  }
  {
    Filled f;
    f.container.setObjectName("Outline");
    f.container.set_visible_content(true);
    f.container.show();
    EXPECT_EQ(f.container.objectName(), "Outline");
    EXPECT_TRUE(f.a->isVisible());
    EXPECT_TRUE(wait_until([&] { return f.container.arrow()->rotation_degrees() == 0.0; }));
  }
  {
    // Controls that callers add to the header are not content.
    Filled f;
    // A child of the header button that never went through add_content, so collapsing has to leave
    // it alone.
    auto* extra = new QPushButton("x", f.container.get_button());
    f.container.set_visible_children(false);
    f.container.show();
    EXPECT_TRUE(extra->isVisible());
    EXPECT_FALSE(f.container.content().contains(extra));
  }
}

}  // namespace
