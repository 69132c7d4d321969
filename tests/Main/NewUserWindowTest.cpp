/*
 * Drives the real main window in a fresh home folder and checks what is drawn and laid out, not
 * just what the model holds. Each test gets its window from the fixture's start-up helper, which
 * shows it and lets events settle, then reads widgets, global services or grabbed pixels. The home
 * variable, the palettes and the global services are process-wide state, so set-up and tear-down
 * bracket every test. Settling has to follow each change of tab, project or tool before geometry
 * or pixels are read.
 */
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "../Tools/ToolsWindowSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Palettes.h"
#include "Classes/SelectionInterface.h"
#include "Main/FileCommands.h"
#include "MainTestFixture.h"
#include "UI/Timeline/TimelineIcons.h"
#include "Palette/PaletteGrid.h"
#include "Palette/PalettePanel.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "Tools/SelectionTools/BaseSelectionTool.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/ViewportContainer.h"
#include "UI/Dialogs/ExportDialog.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Timeline/AnimationPlayback.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/UI.h"

namespace {

// The real window as a new user meets it: a fresh per-user folder and a fresh home folder, with
// the program's own data folder from the build tree.
class NewUserWindowTest : public main_test::MainFixture {
 protected:
  // The order matters: HOME points at the temporary folder before the base fixture runs, so
  // whatever that reads from HOME is already the fresh one. The old value is kept first, because
  // the variable belongs to the whole test process.
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    previous_home = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    MainFixture::SetUp();
    Palettes::instance().reset();
    Global::instance().data_directories.append(QStringLiteral(KAVLEN_SHIPPED_DATA_DIR));
  }
  // The base fixture is torn down while HOME still names the temporary folder; only then are the
  // palettes reset and the old value put back for the tests that follow.
  void TearDown() override {
    MainFixture::TearDown();
    Palettes::instance().reset();
    qputenv("HOME", previous_home);
  }
  // Returns null when the window is not exposed in time. ADD_FAILURE records the failure without
  // leaving the test, so callers assert the pointer before they use it.
  Main* shown(Main::Options options = {}, QSize size = QSize(1200, 800)) {
    Main& w = start(options);
    w.resize(size);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
      ADD_FAILURE() << "the window was never exposed";
      return nullptr;
    }
    settle();
    return &w;
  }
  // Lets the window lay itself out and draw, with the frame work that follows.
  static void settle() {
    // One pass may not be enough, as a layout can post further events. Four rounds of 20 ms give
    // at least 80 ms, each followed by a drain.
    for (int i = 0; i < 4; ++i) {
      QTest::qWait(20);
      drain();
    }
  }
  // The share of the main view's pixels that show `color`.
  static double share_of(Main& w, QColor color) {
    // The 32-bit format makes each scan line an array of QRgb, which the cast in the loop below
    // relies on.
    const QImage shot = w.ui->main_viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || shot.width() * shot.height() == 0) return 0;
    qint64 hits = 0;
    for (int y = 0; y < shot.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      // qRgb sets the alpha to 255, as does color.rgb(), so the comparison depends on the three
      // colour channels alone. The match must be exact: a blended or smoothed pixel does not
      // count.
      for (int x = 0; x < shot.width(); ++x) hits += qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == color.rgb();
    }
    // The division is done in double. With 240 hits in a 40 x 20 grab the result is 240 / 800 =
    // 0.3.
    return double(hits) / (double(shot.width()) * shot.height());
  }

  // Removed with its contents when the fixture object is destroyed, which comes after TearDown.
  // Screenshots are given a folder below it.
  QTemporaryDir home;
  QByteArray previous_home;
};

}  // namespace

TEST_F(NewUserWindowTest, AFreshDataFolderShowsTheDefaultPaletteWithSwatches) {
  Main* w = shown();
  ASSERT_TRUE(w);
  auto* panel = qobject_cast<PalettePanel*>(w->ui->dockable_container->get_panel("Palettes"));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->palette_select->currentText(), "Default");
  EXPECT_GE(panel->palette_select->count(), 3);
  ASSERT_TRUE(Palettes::instance().current_palette);
  EXPECT_GE(panel->palette_grid->swatches.size(), size_t(32));
  // The panel may sit behind another tab of its stack. It is made the current page before the
  // grab, so that it has been laid out and shown.
  for (QTabWidget* stack : w->ui->dockable_container->get_tab_stacks())
    if (stack->indexOf(panel) >= 0) stack->setCurrentWidget(panel);
  settle();
  const QImage grid = panel->palette_grid->grab().toImage();
  QSet<QRgb> colours;
  // Sampling every second pixel in both directions reads a quarter of the image, which is enough
  // because a swatch covers far more than one pixel.
  for (int y = 0; y < grid.height(); y += 2)
    for (int x = 0; x < grid.width(); x += 2) colours.insert(grid.pixel(x, y));
  EXPECT_GE(colours.size(), 32) << "the swatches are drawn";
  kavlen_test::save_screenshot(grid, "new_user_palette_grid", home.filePath("shots"));
}

TEST_F(NewUserWindowTest, FilesOpenedFromTheCommandLineFillTheViewWhenShown) {
  QTemporaryDir files;
  struct Sprite {
    QSize size;
    QColor color;
  };
  // The three sizes and colours all differ, so a view that still shows another project fails on
  // the size or on the colour.
  const Sprite sprites[] = {{QSize(4, 4), QColor(220, 30, 30)}, {QSize(32, 32), QColor(30, 200, 40)},
                            {QSize(16, 8), QColor(40, 60, 210)}};
  Main::Options options;
  for (int i = 0; i < 3; ++i) {
    // One frame filled with a single colour, saved to disk and passed on as a command-line
    // argument. The project object dies at the end of each round, so the window can get the
    // picture only from the file.
    auto project = model_test::make_project(1, "p", sprites[i].size);
    auto* cel = static_cast<PixelCel*>(project->frames[0]->cels[0].get());
    cel->image()->image.fill(sprites[i].color);
    cel->image()->mark_changed();
    const QString path = QDir(files.path()).filePath(QStringLiteral("sprite%1.kvl").arg(i));
    ASSERT_TRUE(OpenSave::instance().save_kvl_file(path, false, false, project.get()));
    options.args.append(path);
  }
  // Saving used the services of this process. They are reset so that the window starts without
  // that state, and the data folder is appended again because the entry from SetUp came before the
  // reset.
  reset_services();
  Global::instance().data_directories.append(QStringLiteral(KAVLEN_SHIPPED_DATA_DIR));
  // The window opens at its size, as a second start does.
  Global::instance().config_cache.set_value("window", "size", QPoint(1200, 800));
  Main* w = shown(options);
  ASSERT_TRUE(w);
  Global& g = Global::instance();
  ASSERT_GE(g.projects.size(), 3);
  // The opened files are taken to be the last three projects, whatever stands before them. With
  // one start-up project in front there are 4, so first is 1 and the sprites are 1, 2 and 3.
  const int first = int(g.projects.size()) - 3;
  // Out of order on purpose of coverage: the view goes from 16 x 8 to 4 x 4 to 32 x 32, so it must
  // refit both downwards and upwards.
  for (int i : {2, 0, 1}) {
    SCOPED_TRACE(i);
    g.set_current_project_index(first + i);
    settle();
    EXPECT_EQ(g.current_project()->size(), sprites[i].size);
    EXPECT_GT(share_of(*w, sprites[i].color), 0.3);
  }
}

TEST_F(NewUserWindowTest, TheFirstExportFromAFreshHomeWritesItsFile) {
  Main* w = shown();
  ASSERT_TRUE(w);
  w->file_commands()->show_export_dialog();
  ExportDialog* dialog = w->file_commands()->export_dialog();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->isVisible());
  // A fresh home has no pictures folder of its own here, and the export directory is expected to
  // be the home folder itself. The PNG is looked for there after the click.
  EXPECT_EQ(Global::instance().current_project()->export_directory_path, home.path());
  dialog->export_button->click();
  EXPECT_FALSE(dialog->path_validation_alert->isVisible());
  EXPECT_FALSE(QDir(home.path()).entryList({"*.png"}, QDir::Files).isEmpty());
}

TEST_F(NewUserWindowTest, SwitchingTheRightHandTabsMovesNoDock) {
  Main* w = shown();
  ASSERT_TRUE(w);
  DockableContainer* dock = w->ui->dockable_container;
  // Positions are mapped to the window, not to each stack's parent, so a stack that moves along
  // with its parent is noticed too.
  auto geometries = [&] {
    QList<QRect> out;
    for (QTabWidget* stack : dock->get_tab_stacks()) out.append(QRect(stack->mapTo(w, QPoint()), stack->size()));
    return out;
  };
  const QList<QRect> before = geometries();
  QTabWidget* stack = nullptr;
  for (QTabWidget* s : dock->get_tab_stacks())
    if (s->indexOf(dock->get_panel("Palettes")) >= 0) stack = s;
  ASSERT_TRUE(stack);
  // The second round also covers the step from the last visible tab back to the first, and tabs
  // whose page has been shown before.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < stack->count(); ++i) {
      if (!stack->isTabVisible(i)) continue;  // hidden panels have no tab to click
      SCOPED_TRACE(stack->tabText(i).toStdString());
      stack->setCurrentIndex(i);
      settle();
      const QList<QRect> now = geometries();
      EXPECT_EQ(now, before) << QDebug::toString(now).toStdString() << "\n" << QDebug::toString(before).toStdString();
    }
  }
}

// During a transform at a window height of 800 the two-axis sliders keep a row for each axis
// at their full height, and the panel scrolls instead.
TEST_F(NewUserWindowTest, TheSelectionPanelKeepsTwoRowsAndScrolls) {
  Main* w = shown();
  ASSERT_TRUE(w);
  auto* view = w->findChild<CanvasView*>(QStringLiteral("CanvasView"));
  ASSERT_TRUE(view);
  // A fixed zoom and offset give the canvas pixels used below a known place in the view, at 8
  // screen pixels to one canvas pixel.
  view->camera()->set_zoom(QPointF(8, 8));
  view->camera()->set_offset(QPointF(16, 16));
  QTest::mouseClick(tools_test::tool_button(*w, "RectSelect"), Qt::LeftButton);
  settle();
  auto* tool = dynamic_cast<BaseSelectionTool*>(Tools::instance().tool_node(Tools::LEFT));
  ASSERT_TRUE(tool);
  // A grab or a paint in the same pass as the transform's start sees the panel as it stays.
  auto drag = [&](QPoint from, QPoint to, bool run_events = true) {
    QTest::mouseMove(view, tools_test::on_screen(view, from));
    QTest::mousePress(view, Qt::LeftButton, {}, tools_test::on_screen(view, from));
    QTest::mouseMove(view, tools_test::on_screen(view, to));
    QTest::mouseRelease(view, Qt::LeftButton, {}, tools_test::on_screen(view, to));
    // With run_events false only the pending work is drained and no time is waited, so the checks
    // meet the panel right after the transform has begun.
    if (run_events) {
      settle();
    } else {
      drain();
    }
  };
  // The first drag makes a selection. The second starts at (3, 3), inside it, and so takes hold of
  // it and begins the transform that the two asserts below require.
  drag({2, 2}, {6, 6});
  drag({3, 3}, {5, 4}, false);
  ASSERT_TRUE(Global::instance().selection->is_transforming());
  ASSERT_TRUE(tool->confirm_button()->isVisible());
  for (ValueSliderV2* vector : {tool->position_slider(), tool->size_slider()}) {
    SCOPED_TRACE(vector->objectName().toStdString());
    const QList<ValueSlider*> axes = vector->get_sliders();
    ASSERT_EQ(axes.size(), 2);
    // A slider squeezed below its minimum hint would still be there but cut off, so the height is
    // compared with the hint and not with zero.
    for (ValueSlider* axis : axes) EXPECT_GE(axis->height(), axis->minimumSizeHint().height());
    EXPECT_GE(axes[1]->geometry().top(), axes[0]->geometry().bottom()) << "the rows do not overlap";
  }
  QScrollArea* scroll = nullptr;
  // Climbs from the tool's parent and stops at the nearest scroll area, or at null when there is
  // no further parent.
  for (QWidget* p = tool->parentWidget(); p && !scroll; p = p->parentWidget()) scroll = qobject_cast<QScrollArea*>(p);
  ASSERT_TRUE(scroll);
  const int needed = tool->minimumSizeHint().height();
  // Scrolling is only demanded when the panel does not fit. If it needs 500 pixels and the
  // viewport has 420, the bar must reach at least 80.
  if (needed > scroll->viewport()->height()) {
    EXPECT_GE(scroll->verticalScrollBar()->maximum(), needed - scroll->viewport()->height());
  }
  kavlen_test::save_screenshot(w->grab().toImage(), "new_user_selection_transform", home.filePath("shots"));
}

// The timeline's buttons show pictures, never letters: each icon is drawn in the style's text
// colour, and hovering a button keeps it.
TEST_F(NewUserWindowTest, TheTimelineToolbarShowsIconsInTheTextColour) {
  Main* w = shown();
  ASSERT_TRUE(w && w->animation_timeline);
  QWidget* bar = w->findChild<QWidget*>(QStringLiteral("LayerSettingsContainer"));
  ASSERT_TRUE(bar);
  // Direct children only, so tool buttons nested in other widgets of the bar do not enter the
  // count.
  const QList<QToolButton*> toolbar = bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(toolbar.size(), 13);
  QList<QToolButton*> all = toolbar;
  all += w->animation_timeline->playback->findChildren<QToolButton*>();
  // findChild gives null for a name that is not found. The null goes into the list and is caught
  // by the assert at the top of the loop.
  for (const char* name : {"GlobalVisibilityButton", "GlobalLockButton"})
    all += w->animation_timeline->findChild<QToolButton*>(QLatin1String(name));
  // The themes service gives the icons the theme's tint (the text colour of a style without one).
  const QColor text = timeline_icon_tint();
  ASSERT_TRUE(Global::instance().theme_icon_color);
  for (QToolButton* button : all) {
    ASSERT_TRUE(button);
    SCOPED_TRACE(button->objectName().toStdString());
    if (toolbar.contains(button)) {
      EXPECT_TRUE(button->text().isEmpty()) << button->text().toStdString();
      EXPECT_FALSE(button->toolTip().isEmpty());
    }
    // Both modes are converted to non-premultiplied ARGB, so the images compare equal whenever
    // their pixels do and the colour channels can be read directly.
    const QImage normal = button->icon().pixmap(16, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage hovered = button->icon().pixmap(16, QIcon::Active).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(normal, hovered);
    int opaque = 0;
    for (int y = 0; y < normal.height(); ++y) {
      for (int x = 0; x < normal.width(); ++x) {
        const QRgb px = normal.pixel(x, y);
        // Smoothed edges are partly transparent and their stored colour can be rounded, so only
        // fully opaque pixels are held to the tint. Counting them keeps an empty icon from
        // passing.
        if (qAlpha(px) < 255) continue;
        ++opaque;
        EXPECT_EQ(QColor(px).rgb(), text.rgb()) << x << ", " << y;
      }
    }
    EXPECT_GE(opaque, 8) << "the icon shows";
  }
  // Hovered as the pointer hovers it, a button still shows its picture.
  QToolButton* add = toolbar.first();
  // The loop above examined the icon's own pixmaps. Here the pointer really enters the button and
  // the drawn widget is grabbed, so the style's hover painting is covered as well.
  QTest::mouseMove(add, add->rect().center());
  settle();
  const QImage shot = add->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int dark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) dark += QColor(shot.pixel(x, y)).rgb() == text.rgb();
  EXPECT_GE(dark, 8);
  kavlen_test::save_screenshot(bar->grab().toImage(), "new_user_timeline_toolbar", home.filePath("shots"));
  kavlen_test::save_screenshot(w->animation_timeline->grab().toImage(), "new_user_timeline",
                               home.filePath("shots"));
}
