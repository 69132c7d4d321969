/*
 * Tests a container of dockable panels through its public interface, mostly by comparing the
 * layout document it exports with the one it was given. Small JSON builders make layout trees,
 * stack_text() flattens an exported tree to a short string, and the fixture supplies a visible
 * container with four labels as panels. A test applies a layout first, then moves, hides, floats
 * or drops panels and reads the tree, the widgets or the signals again. Where sizes or visibility
 * are checked after a change, pending events often have to be processed first, because Qt does
 * much of its layout work through the event loop.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "Platform/DockableLayout.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Platform/Widgets/DockableDropIndicator.h"
#include "Platform/Widgets/DockableFloatingWindow.h"
#include "Platform/Widgets/DockableSplit.h"

namespace {

// Shared by the whole file, because a Qt message handler is a plain function and cannot carry
// state of its own.
QStringList g_messages;

// Keeps the text and passes nothing on, so messages do not reach the console while this handler is
// installed.
void capture(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages.append(text); }

// Console messages of one block of a test.
struct MessageCapture {
  // qInstallMessageHandler() returns the handler it replaces. The destructor needs it to end the
  // capture together with its scope.
  QtMessageHandler previous;
  // The list is shared, so a capture starts by emptying it. A capture nested in another would also
  // wipe what the outer one had gathered.
  MessageCapture() : previous(qInstallMessageHandler(capture)) { g_messages.clear(); }
  ~MessageCapture() { qInstallMessageHandler(previous); }
  // Matches a part of the text, so tests depend on a name or path being mentioned and not on the
  // wording of the message.
  bool any_contains(const QString& part) const {
    for (const QString& m : g_messages) {
      if (m.contains(part)) return true;
    }
    return false;
  }
};

// Builds a stack node. Without a current panel the key is left out altogether, so tabs({"Canvas"})
// gives just the type and a list of one name, and the choice of the front tab is left to the
// container.
QJsonObject tabs(const QStringList& names, const QString& current = {}) {
  QJsonObject o{{"type", "tabs"}, {"panels", QJsonArray::fromStringList(names)}};
  if (!current.isEmpty()) o.insert("current", current);
  return o;
}

// Builds a split node, where the ratio is the share of the first child. Values pass through
// unchecked, which lets a test ask for a damaged ratio such as 7.0.
QJsonObject split(const char* orientation, double ratio, const QJsonObject& first,
                  const QJsonObject& second) {
  return {{"type", "split"},
          {"orientation", orientation},
          {"ratio", ratio},
          {"first", first},
          {"second", second}};
}

// Tools | (Canvas over Timeline).
QJsonObject three_way() {
  // On a container of 800 by 600 these ratios give Tools about 240 pixels of the width and Canvas
  // about 420 of the height, leaving some 180 to the lower stack.
  return {
      {"root", split("horizontal", 0.3, tabs({"Tools"}),
                     split("vertical", 0.7, tabs({"Canvas"}), tabs({"Timeline", "Palettes"}, "Timeline")))},
      {"tabs_visible", true}};
}

// Walks the tree depth first. A stack becomes its panel names in brackets, and a split the first
// letter of its orientation followed by its two children, so three_way() reads "(h [Tools] (v
// [Canvas] [Timeline,Palettes]))". Ratios, current tabs and hidden panels do not appear in the
// text and need checks of their own. A node that is not "tabs" is read as a split.
std::string stack_text(const QJsonObject& node) {
  if (node["type"] == "tabs")
    return "[" + node["panels"].toVariant().toStringList().join(",").toStdString() + "]";
  return "(" + node["orientation"].toString().left(1).toStdString() + " " +
         stack_text(node["first"].toObject()) + " " + stack_text(node["second"].toObject()) + ")";
}

// The value is wrapped in an array because a QJsonDocument takes only an object or an array at its
// top. As text, two layouts that differ can be read in the failure output.
std::string json_text(const QJsonValue& v) {
  return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
}

// Const, so that chained look-ups read values.
const QJsonObject layout_of(const DockableContainer& c) { return c.get_layout(); }

// A short write counts as a failure too, since write() returns the number of bytes it took. The
// file is closed when f goes out of scope.
bool write_file(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// gtest builds a new fixture for each test, so no arrangement carries over from one test to the
// next.
class DockableContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: get_panel_names() is compared in this order, and panels that a layout
    // leaves out are expected to follow it as well.
    const char* names[] = {"Tools", "Canvas", "Timeline", "Palettes"};
    const char* colours[] = {"#6a8caf", "#2b2b2b", "#8f6aaf", "#6aaf7d"};
    for (int i = 0; i < 4; ++i) {
      auto* panel = new QLabel(QString(names[i]));
      // Layouts and look-ups know a panel by its object name, so it is set before add_panel().
      panel->setObjectName(names[i]);
      panel->setAlignment(Qt::AlignCenter);
      panel->setStyleSheet(QString("background: %1; color: white;").arg(colours[i]));
      ASSERT_TRUE(container.add_panel(panel));
    }
    container.resize(800, 600);
    container.show();
    // Visibility and splitter sizes mean little before the window is really on screen, so a
    // failure here ends the set-up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
  }

  // Looks the stack up anew on each call. Moving panels can remove stacks and create others, so a
  // pointer kept across a move may no longer be the right one. The result is null while the panel
  // floats.
  QTabWidget* stack(const QString& panel) { return container.get_stack_of(panel); }
  // Given in the container's coordinates, because the drag events are sent to the container and
  // not to the stack.
  QPoint centre_of(QWidget* w) { return w->mapTo(&container, w->rect().center()); }

  // Share of the first child of a split, measured on the widgets.
  static double measured_ratio(QSplitter* s) {
    // The sizes leave out the handle between the children: 240 and 560 give 240 / 800 = 0.3.
    const QList<int> sizes = s->sizes();
    return double(sizes[0]) / (sizes[0] + sizes[1]);
  }

  // Plays a whole drag by hand, with enter, move and drop at the same point. The events go through
  // sendEvent(), so each one has been handled when the call returns and no drag loop of the system
  // is involved.
  void drop(const QString& name, QPoint at, bool* indicator_shown = nullptr) {
    // The events hold only a pointer to this data, so it has to outlive all three of them.
    std::unique_ptr<QMimeData> mime(container.make_drag_data(name));
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&container, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&container, &move);
    // Read between move and drop, because the indicator is expected to be gone once the panel has
    // landed.
    if (indicator_shown) *indicator_shown = container.drop_indicator()->isVisible();
    QDropEvent dropped(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&container, &dropped);
  }

  DockableContainer container;
};

}  // namespace

// Checks the exported document and the widgets separately. A container that merely handed back the
// JSON it was given would pass the first half, so the ratios are also measured on the splitters.
TEST_F(DockableContainerTest, LayoutRoundTripKeepsTreeAndRatios) {
  container.set_layout(three_way());
  const QJsonObject out = container.get_layout();
  EXPECT_EQ(stack_text(out["root"].toObject()), "(h [Tools] (v [Canvas] [Timeline,Palettes]))");
  EXPECT_EQ(out["root"]["second"]["second"]["current"], "Timeline");
  // The tolerance is far below one pixel. A ratio worked out again from whole pixels, such as 239
  // of 796 (about 0.30025), would not pass.
  EXPECT_NEAR(out["root"]["ratio"].toDouble(), 0.3, 1e-9);
  EXPECT_NEAR(out["root"]["second"]["ratio"].toDouble(), 0.7, 1e-9);
  EXPECT_TRUE(out["hidden"].toArray().isEmpty());

  // The widgets follow the ratios, also after the container is resized.
  auto* outer = qobject_cast<DockableSplit*>(container.root_node());
  ASSERT_NE(outer, nullptr);
  auto* inner = qobject_cast<DockableSplit*>(outer->widget(1));
  ASSERT_NE(inner, nullptr);
  for (QSize size : {QSize(800, 600), QSize(1200, 500), QSize(640, 900)}) {
    container.resize(size);
    // The new size reaches the nested splitters through events, so they run before measuring. The
    // wider tolerance below allows for rounding to whole pixels.
    QApplication::processEvents();
    EXPECT_NEAR(measured_ratio(outer), 0.3, 0.01) << size.width();
    EXPECT_NEAR(measured_ratio(inner), 0.7, 0.01) << size.width();
  }

  // Applying the exported layout to a fresh container gives the same document.
  DockableContainer other;
  // A layout only arranges panels that the container already has, so the same names are added
  // before it is applied.
  for (const QString& name : container.get_panel_names()) {
    auto* p = new QLabel(name);
    p->setObjectName(name);
    other.add_panel(p);
  }
  other.set_layout(out);
  EXPECT_EQ(other.get_layout(), out);
}

TEST_F(DockableContainerTest, UserMovedHandleChangesRatio) {
  container.set_layout(three_way());
  auto* outer = qobject_cast<DockableSplit*>(container.root_node());
  ASSERT_NE(outer, nullptr);
  QSignalSpy changed(&container, &DockableContainer::layout_changed);
  // A QSplitter also has a handle 0, which stays hidden. The one between the first and second
  // child is handle 1.
  QSplitterHandle* handle = outer->handle(1);
  const QPoint grip = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip + QPoint(160, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(160, 0));
  const double ratio = layout_of(container)["root"]["ratio"].toDouble();
  EXPECT_NEAR(ratio, measured_ratio(outer), 0.01);
  // Tools starts at about 240 of 800 pixels and gains the 160 of the drag, so the ratio comes near
  // 0.5. The bound of 0.45 leaves room for the handle and for rounding.
  EXPECT_GT(ratio, 0.45);
  // One drag may be reported in several steps, so the exact number of signals is left open.
  EXPECT_GE(changed.count(), 1);
}

TEST_F(DockableContainerTest, UnknownAndMissingPanels) {
  MessageCapture messages;
  // An unknown name stands in each place that can hold one: two stacks, the hidden list and the
  // floating list. Tools is also named twice in its stack and must come out once.
  QJsonObject layout{
      {"root", split("horizontal", 0.5, tabs({"Tools", "Ghost", "Tools"}), tabs({"Canvas", "Phantom"}))},
      {"hidden", QJsonArray{"Nobody"}},
      {"floating",
       QJsonArray{QJsonObject{{"name", "Spook"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}}},
  };
  container.set_layout(layout);
  EXPECT_TRUE(messages.any_contains("Ghost"));
  EXPECT_TRUE(messages.any_contains("Phantom"));
  EXPECT_TRUE(messages.any_contains("Nobody"));
  EXPECT_TRUE(messages.any_contains("Spook"));
  const QJsonObject out = container.get_layout();
  // Panels the layout did not name join the first stack, hidden.
  EXPECT_EQ(stack_text(out["root"].toObject()), "(h [Tools,Timeline,Palettes] [Canvas])");
  EXPECT_EQ(out["hidden"].toVariant().toStringList(), QStringList({"Timeline", "Palettes"}));
  EXPECT_TRUE(container.is_panel_hidden("Timeline"));
  EXPECT_FALSE(container.get_panel("Timeline")->isVisible());
  EXPECT_TRUE(container.get_panel("Tools")->isVisible());

  // Damaged trees: wrong types, a split with one usable side, a very deep nesting.
  QJsonObject deep = tabs({"Canvas"});
  // Each round makes the tree so far the first child of a new split with an empty stack beside it,
  // so Canvas ends up 200 splits down.
  for (int i = 0; i < 200; ++i) deep = split("vertical", 0.5, deep, tabs({}));
  // The last document has a sound tree and is damaged only in its lists: "hidden" is a string, and
  // "floating" holds a number and a string where objects belong.
  const QJsonObject broken[] = {
      QJsonObject{{"root", 5}},
      QJsonObject{{"root", QJsonObject{{"type", "wheel"}}}},
      QJsonObject{{"root", split("horizontal", 7.0, tabs({"Canvas"}), QJsonObject{{"type", "split"}})}},
      QJsonObject{{"root", deep}},
      QJsonObject{{"root", tabs({"Canvas"})}, {"hidden", "Canvas"}, {"floating", QJsonArray{1, "x"}}},
  };
  // One container takes them in turn, so each document also meets what the one before left behind.
  // No particular arrangement is asked for, only that nothing gets lost: four panels, at least one
  // stack, and each panel either hidden or in a stack.
  for (const QJsonObject& b : broken) {
    container.set_layout(b);
    EXPECT_EQ(container.get_panel_names().size(), 4);
    // value(0) gives a null pointer for an empty list, so a container without stacks fails the
    // check and does not crash the test.
    EXPECT_NE(container.get_tab_stacks().value(0), nullptr);
    for (const QString& name : container.get_panel_names()) {
      EXPECT_TRUE(container.is_panel_hidden(name) || container.get_stack_of(name)) << name.toStdString();
    }
  }
}

TEST_F(DockableContainerTest, MovePanelsBetweenStacksAndToEdges) {
  container.set_layout(three_way());
  // Canvas was alone in its stack, so this move empties it. Index 0 puts the panel ahead of Tools,
  // and it also becomes the current tab.
  ASSERT_TRUE(container.move_panel("Canvas", stack("Tools"), 0));
  // The emptied stack is gone and its split collapsed into the sibling.
  EXPECT_EQ(stack_text(layout_of(container)["root"].toObject()), "(h [Canvas,Tools] [Timeline,Palettes])");
  EXPECT_EQ(stack("Tools")->currentWidget(), container.get_panel("Canvas"));

  // The area names the side on which the new stack appears. Top makes a vertical split with the
  // moved panel first, while Right, used next, makes a horizontal one with the moved panel second.
  ASSERT_TRUE(container.move_panel_to_edge("Palettes", stack("Canvas"), DockableContainer::DropArea::Top));
  EXPECT_EQ(stack_text(layout_of(container)["root"].toObject()),
            "(h (v [Palettes] [Canvas,Tools]) [Timeline])");
  ASSERT_TRUE(container.move_panel_to_edge("Canvas", stack("Timeline"), DockableContainer::DropArea::Right));
  EXPECT_EQ(stack_text(layout_of(container)["root"].toObject()),
            "(h (v [Palettes] [Tools]) (h [Timeline] [Canvas]))");
  // A lone panel cannot split its own stack; reordering within a stack works.
  EXPECT_FALSE(container.move_panel_to_edge("Canvas", stack("Canvas"), DockableContainer::DropArea::Left));
  // Without an index the panel goes to the end, giving [Canvas,Timeline]; the second call then
  // moves it to the front. The stack it left is empty, so the right-hand split collapses as well.
  ASSERT_TRUE(container.move_panel("Timeline", stack("Canvas")));
  ASSERT_TRUE(container.move_panel("Timeline", stack("Canvas"), 0));
  EXPECT_EQ(stack_text(layout_of(container)["root"].toObject()),
            "(h (v [Palettes] [Tools]) [Timeline,Canvas])");
  EXPECT_FALSE(container.move_panel("Nobody", stack("Canvas")));
  QApplication::processEvents();
  // Rebuilding the tree can give widgets a new parent, and setParent() hides a widget in Qt. So
  // each stack and its front panel are checked to be shown again.
  for (QTabWidget* s : container.get_tab_stacks()) {
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->currentWidget()->isVisible());
  }
}

TEST_F(DockableContainerTest, DroppingOnStacksMovesPanels) {
  container.set_layout(three_way());
  QApplication::processEvents();
  QTabWidget* canvas = stack("Canvas");
  const QRect r(canvas->mapTo(&container, QPoint(0, 0)), canvas->size());

  // Over the middle: joins the stack.
  bool indicator = false;
  // Tools was alone too. Joining Canvas removes its stack and with it the outer horizontal split,
  // so the vertical split becomes the root.
  drop("Tools", centre_of(canvas), &indicator);
  EXPECT_TRUE(indicator);
  EXPECT_FALSE(container.drop_indicator()->isVisible());
  EXPECT_EQ(stack("Tools"), stack("Canvas"));
  EXPECT_EQ(stack_text(layout_of(container)["root"].toObject()), "(v [Canvas,Tools] [Timeline,Palettes])");

  // Near the left edge: splits the stack, the panel on the left.
  canvas = stack("Canvas");
  // The width that Tools gave up is handed out while events are processed. Measured earlier, the
  // rectangle could still be the old one.
  QApplication::processEvents();
  const QRect r2(canvas->mapTo(&container, QPoint(0, 0)), canvas->size());
  QTabWidget* target = nullptr;
  DockableContainer::DropArea area{};
  QRect shown;
  // Five pixels inside the left edge and halfway down, so that the top and bottom edges are far
  // away.
  const QPoint left_edge(r2.left() + 5, r2.center().y());
  ASSERT_TRUE(container.drop_target_at(left_edge, &target, &area, nullptr, &shown));
  EXPECT_EQ(area, DockableContainer::DropArea::Left);
  // The preview covers the half that the new stack would take, in whole pixels: a stack 401 pixels
  // wide must give 200.
  EXPECT_EQ(shown.width(), r2.width() / 2);
  drop("Palettes", left_edge);
  EXPECT_EQ(stack_text(layout_of(container)["root"].toObject()),
            "(v (h [Palettes] [Canvas,Tools]) [Timeline])");

  // Another container's drag and foreign data are refused.
  DockableContainer stranger;
  // The data names a panel that this container does have, so the refusal has to come from whose
  // drag it is and not from an unknown name.
  std::unique_ptr<QMimeData> theirs(stranger.make_drag_data("Timeline"));
  QDragEnterEvent enter(centre_of(stack("Canvas")), Qt::MoveAction, theirs.get(), Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(&container, &enter);
  EXPECT_FALSE(enter.isAccepted());
  QMimeData text;
  text.setText("Timeline");
  // Sent without an enter event before it, so the drop itself must reject the data. Plain text
  // that happens to be a panel's name moves nothing.
  QDropEvent foreign(centre_of(stack("Canvas")), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&container, &foreign);
  EXPECT_NE(stack("Timeline"), stack("Canvas"));
  Q_UNUSED(r);
}

TEST_F(DockableContainerTest, HideAndShow) {
  container.set_layout(three_way());
  QSignalSpy changed(&container, &DockableContainer::layout_changed);
  container.set_panel_hidden("Canvas", true);
  QApplication::processEvents();
  EXPECT_TRUE(container.is_panel_hidden("Canvas"));
  // A stack with nothing shown is hidden itself, and the other side takes the room.
  EXPECT_FALSE(stack("Canvas")->isVisible());
  // The stack had about 180 of the 600 pixels. More than 500 shows that it took over the 420 of
  // Canvas.
  EXPECT_GT(stack("Timeline")->height(), 500);
  EXPECT_EQ(layout_of(container)["hidden"].toVariant().toStringList(), QStringList({"Canvas"}));
  // Palettes is still shown in this stack, so the stack stays and the other panel comes to the
  // front.
  container.set_panel_hidden("Timeline", true);
  EXPECT_TRUE(stack("Timeline")->isVisible());
  EXPECT_EQ(stack("Timeline")->currentWidget(), container.get_panel("Palettes"));
  // One signal for each of the two calls above.
  EXPECT_EQ(changed.count(), 2);

  container.set_panel_hidden("Canvas", false);
  container.set_panel_hidden("Timeline", false);
  QApplication::processEvents();
  EXPECT_TRUE(container.get_panel("Canvas")->isVisible());
  // Timeline is in front again, although Palettes had taken its place in the meantime.
  EXPECT_EQ(stack("Timeline")->currentWidget(), container.get_panel("Timeline"));
  // The split comes back at its old ratio.
  auto* inner = qobject_cast<QSplitter*>(qobject_cast<QSplitter*>(container.root_node())->widget(1));
  EXPECT_NEAR(measured_ratio(inner), 0.7, 0.01);

  container.set_tabs_visible(false);
  EXPECT_FALSE(stack("Timeline")->tabBar()->isVisible());
  // toBool(true) returns true for a missing key, so this passes only when the key is present and
  // false.
  EXPECT_FALSE(layout_of(container)["tabs_visible"].toBool(true));
  container.set_tabs_visible(true);
  // Canvas is alone in its stack and loses its tab bar, while Timeline shares one with Palettes
  // and keeps it.
  container.set_hide_single_tab(true);
  EXPECT_FALSE(stack("Canvas")->tabBar()->isVisible());
  EXPECT_TRUE(stack("Timeline")->tabBar()->isVisible());
}

TEST_F(DockableContainerTest, FloatAndDockBack) {
  container.set_layout(three_way());
  const QRect geometry(40, 50, 320, 240);
  ASSERT_TRUE(container.float_panel("Timeline", geometry));
  DockableFloatingWindow* window = container.get_floating_window("Timeline");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isWindow());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(container.get_panel("Timeline")->window(), window);
  // While it floats, the panel belongs to no stack, although the exported tree below still lists
  // it in its old place.
  EXPECT_EQ(container.get_stack_of("Timeline"), nullptr);

  // The tree keeps its place, so that it docks back there after the layout is applied again.
  const QJsonObject out = container.get_layout();
  EXPECT_EQ(stack_text(out["root"].toObject()), "(h [Tools] (v [Canvas] [Timeline,Palettes]))");
  const QJsonObject f = out["floating"].toArray().at(0).toObject();
  EXPECT_EQ(f["name"], "Timeline");
  EXPECT_EQ(QRect(f["x"].toInt(), f["y"].toInt(), f["width"].toInt(), f["height"].toInt()), geometry);

  // A floating hidden panel hides its window.
  container.set_panel_hidden("Timeline", true);
  EXPECT_FALSE(window->isVisible());
  container.set_panel_hidden("Timeline", false);
  EXPECT_TRUE(window->isVisible());

  // Applying the exported layout floats it again at the same place.
  container.set_layout(out);
  ASSERT_TRUE(container.is_panel_floating("Timeline"));
  // Looked up again and not read through the earlier pointer, since applying a layout sets up the
  // floating panels anew.
  EXPECT_EQ(container.get_floating_window("Timeline")->geometry(), geometry);

  // Closing the window docks the panel back into the stack it left.
  container.get_floating_window("Timeline")->close();
  // The panel is docked by the time close() returns; no events are processed in between.
  EXPECT_FALSE(container.is_panel_floating("Timeline"));
  EXPECT_EQ(stack("Timeline"), stack("Palettes"));
  // Index 0 is where it stood before, ahead of Palettes.
  EXPECT_EQ(stack("Timeline")->indexOf(container.get_panel("Timeline")), 0);
  QApplication::processEvents();
  EXPECT_TRUE(container.get_panel("Timeline")->isVisible());

  // A lone panel floated and docked again, its stack gone meanwhile, lands in the first stack.
  ASSERT_TRUE(container.float_panel("Tools", geometry));
  // Tools had its stack to itself, so floating it removes the stack and the outer split. Timeline
  // kept its place earlier because Palettes was still in the same stack.
  EXPECT_EQ(stack_text(layout_of(container)["root"].toObject()), "(v [Canvas] [Timeline,Palettes])");
  ASSERT_TRUE(container.dock_panel("Tools"));
  EXPECT_EQ(stack("Tools"), stack("Canvas"));
}

TEST_F(DockableContainerTest, SaveOnChangeWritesTheFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  DockableLayout layout("Mine", three_way());
  layout.set_path(dir.filePath("Mine.json"));
  layout.set_reset_path(":/layouts/Default.json");
  layout.set_save_on_change(true);
  // Passing the object, and not bare JSON, ties the two together: later changes in the container
  // go into this layout and, while saving is on, into its file. The test still owns the object.
  container.set_layout(&layout);
  EXPECT_EQ(container.current_layout(), &layout);

  container.set_panel_hidden("Palettes", true);
  // Read straight after the change with no events run between, so the file has to be written
  // within the call itself.
  auto saved = DockableLayout::read_file(layout.path());
  ASSERT_TRUE(saved.has_value());
  // as_const picks the operator[] that returns a value. The other overload returns a reference and
  // inserts a key that is missing.
  EXPECT_EQ(std::as_const(*saved)["hidden"].toVariant().toStringList(), QStringList({"Palettes"}));
  EXPECT_EQ(std::as_const(*saved)["reset_path"], ":/layouts/Default.json");

  container.move_panel("Tools", stack("Canvas"));
  saved = DockableLayout::read_file(layout.path());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(stack_text(std::as_const(*saved)["root"].toObject()), "(v [Canvas,Tools] [Timeline,Palettes])");
  // Written in place through a temporary file: nothing else is left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Mine.json"}));

  // Loading the file gives the arrangement back, named after the file.
  DockableLayout loaded;
  ASSERT_TRUE(loaded.load(layout.path()));
  EXPECT_EQ(loaded.name(), "Mine");
  EXPECT_EQ(loaded.data(), layout.data());
  EXPECT_EQ(loaded.reset_path(), ":/layouts/Default.json");

  // A layout that does not save on change leaves the file alone.
  layout.set_save_on_change(false);
  // The container shows Palettes again, but the file must go on listing it as hidden, the state of
  // the last save.
  container.set_panel_hidden("Palettes", false);
  saved = DockableLayout::read_file(layout.path());
  EXPECT_EQ(std::as_const(*saved)["hidden"].toVariant().toStringList(), QStringList({"Palettes"}));
}

TEST_F(DockableContainerTest, DamagedFileFallsBackToResetPath) {
  QTemporaryDir dir;
  const QString reset = dir.filePath("builtin.json");
  ASSERT_TRUE(write_file(reset, QJsonDocument(three_way()).toJson()));
  // In turn: JSON cut off in the middle, valid JSON that is not an object, an object whose root is
  // not a tree, and bytes that are no JSON at all.
  const QByteArray damaged[] = {"{\"root\": {\"type\": \"tabs\", \"panels\": [\"Tools\"", "[1, 2, 3]",
                                "{\"root\": \"nothing\"}", QByteArray(64, '\0')};
  for (const QByteArray& bytes : damaged) {
    const QString path = dir.filePath("Broken.json");
    ASSERT_TRUE(write_file(path, bytes));
    MessageCapture messages;
    DockableLayout layout;
    layout.set_reset_path(reset);
    // load() still returns true, because the reset path supplied a usable layout. That the file
    // was damaged shows only in the message, which names its path.
    ASSERT_TRUE(layout.load(path));
    EXPECT_TRUE(messages.any_contains(path));
    EXPECT_EQ(layout.data(), three_way());
    // The name comes from the file that was asked for and not from the one that stood in for it,
    // which would give "builtin".
    EXPECT_EQ(layout.name(), "Broken");
  }
  // With no reset path there is nothing to fall back to.
  DockableLayout orphan;
  {
    // Here the capture only keeps the expected messages off the console; nothing is read from it.
    MessageCapture messages;
    // The file still holds the last damaged bytes of the loop above, whereas missing.json was
    // never written.
    EXPECT_FALSE(orphan.load(dir.filePath("Broken.json")));
    EXPECT_FALSE(orphan.load(dir.filePath("missing.json")));
  }

  // reset() of the applied layout brings the built-in arrangement back into the container.
  DockableLayout layout("Mine", three_way());
  layout.set_reset_path(reset);
  container.set_layout(&layout);
  // The state to return to is taken from the container and not from three_way(), because an export
  // also carries keys such as "hidden" and "floating".
  const QJsonObject applied = container.get_layout();
  container.move_panel("Tools", stack("Canvas"));
  container.set_panel_hidden("Timeline", true);
  // Called on the layout alone. No set_layout() follows, so the container has to pick up the
  // change by itself.
  ASSERT_TRUE(layout.reset());
  EXPECT_EQ(json_text(container.get_layout()), json_text(applied));
  EXPECT_FALSE(container.is_panel_hidden("Timeline"));
}

TEST_F(DockableContainerTest, PanelsComeAndGo) {
  container.set_layout(three_way());
  auto* extra = new QLabel("Extra");
  extra->setObjectName("Extra");
  ASSERT_TRUE(container.add_panel(extra));
  // No layout names the new panel, so it joins the first stack.
  EXPECT_EQ(stack("Extra"), container.get_tab_stacks().first());
  auto* twin = new QLabel("Twin");
  // The clash lies in the object name; the label's own text differs.
  twin->setObjectName("Extra");
  {
    MessageCapture messages;
    EXPECT_FALSE(container.add_panel(twin));
  }
  // A refused panel is not taken over, so the test still has to delete it.
  delete twin;
  // take_panel() gives the panel back without a parent, so from here on the caller owns it.
  std::unique_ptr<QWidget> taken(container.take_panel("Extra"));
  EXPECT_EQ(taken.get(), extra);
  EXPECT_EQ(taken->parent(), nullptr);
  EXPECT_FALSE(container.get_panel_names().contains("Extra"));

  // Tabs and windows show the panel's title, and follow it.
  container.get_panel("Canvas")->setWindowTitle("Leinwand");
  EXPECT_EQ(stack("Canvas")->tabText(0), "Leinwand");
  container.float_panel("Canvas", QRect(0, 0, 100, 100));
  container.get_panel("Canvas")->setWindowTitle("Toile");
  EXPECT_EQ(container.get_floating_window("Canvas")->windowTitle(), "Toile");
  // Canvas was alone in its stack, which went when the panel floated, so it now joins Tools. That
  // is why the tree at the end starts with [Tools,Canvas].
  container.dock_panel("Canvas");

  // A panel deleted by its owner simply leaves the container.
  container.float_panel("Palettes", QRect(0, 0, 100, 100));
  // One panel is deleted while it floats and the next while it is docked, to cover both cases. No
  // call tells the container; it has to notice the deletion.
  delete container.get_panel("Palettes");
  delete container.get_panel("Timeline");
  EXPECT_EQ(container.get_panel_names(), QStringList({"Tools", "Canvas"}));
  EXPECT_TRUE(layout_of(container)["floating"].toArray().isEmpty());
  // Its emptied stack stays, hidden, until the next layout drops it.
  EXPECT_EQ(stack_text(layout_of(container)["root"].toObject()), "(h [Tools,Canvas] [])");
  EXPECT_FALSE(container.get_tab_stacks().at(1)->isVisible());
}

// A real tab drag. The offscreen platform ends every drag at once without a drop, so this covers
// starting a drag from the tab bar and letting go outside or inside the window.
TEST_F(DockableContainerTest, TabDraggedOutOfTheWindowFloats) {
  container.set_layout(three_way());
  QApplication::processEvents();
  QTabBar* bar = stack("Tools")->tabBar();
  const QPoint tab = bar->tabRect(0).center();
  // The offset only decides whether a drag starts. Where it ends is judged by the cursor position,
  // which is therefore set before each call.
  auto drag = [&](QPoint by) {
    QTest::mousePress(bar, Qt::LeftButton, {}, tab);
    QTest::mouseMove(bar, tab + by);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, tab + by);
  };
  // With the cursor in the middle of the window the drag starts but ends inside, so the panel
  // stays docked.
  QCursor::setPos(container.frameGeometry().center());
  drag({30, 30});
  EXPECT_FALSE(container.is_panel_floating("Tools"));
  const QPoint outside = container.frameGeometry().bottomRight() + QPoint(300, 200);
  // Set before the short drag as well, so that only the missing drag can keep the panel docked in
  // the next check.
  QCursor::setPos(outside);
  drag({1, 0});  // below the drag distance: no drag at all
  EXPECT_FALSE(container.is_panel_floating("Tools"));
  drag({30, 30});
  ASSERT_TRUE(container.is_panel_floating("Tools"));
  // The corner of the new window lands exactly where the cursor was when the drag ended.
  EXPECT_EQ(container.get_floating_window("Tools")->geometry().topLeft(), outside);
}
