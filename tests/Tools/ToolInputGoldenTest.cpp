/*
 * Replays fixed strokes as Qt mouse or tablet events sent to a canvas view, so camera, canvas and
 * tool work together, and compares the resulting cel with stored text. cases() lists the strokes,
 * run() prepares and replays one, describe() writes the pixels as letters, and read_golden() loads
 * the expected texts by case name. The cases share one project, view and set of global settings,
 * so run() sets these again before each stroke. When recording, the same loop collects the texts
 * and writes them without comparing. A second test uses the same view to check when tools report
 * changed pixels.
 */
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTextStream>
#include <cmath>

#include "Classes/Project.h"
#include "Tools/BaseTool.h"
#include "ToolsTestFixture.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"

// Recorded pointer strokes go through a canvas view (its camera at several zooms and a turn) and
// the canvas into the slot tool; the pixels drawn must stay those recorded in
// tests/data/tool_input/golden.txt. KAVLEN_RECORD_TOOL_GOLDEN=<file> writes the file instead.

using tools_test::ToolsFixture;

namespace {

const QString kGolden = QStringLiteral(KAVLEN_TEST_DATA_DIR "/tool_input/golden.txt");

struct Step {
  char kind;             // 'p'ress, 'm'otion, 'r'elease
  QPointF at;            // canvas pixels
  double pressure = -1;  // >= 0: a tablet pen with this pressure
};

struct Case {
  QString name;
  const char* tool;
  bool mirror;
  double zoom;
  double degrees;
  QVariantMap config;
  QList<Step> steps;
  bool shift = false;          // draw_create_line / shape_perfect held through the stroke
  bool filled = false;         // the cel starts filled (for the eraser)
  bool pressure_size = false;  // brush size follows pen pressure
};

// Presses at the first point, moves to each point including the first again, and releases at the
// last, so a path of 5 points gives 7 steps. The path must not be empty.
QList<Step> stroke(const QList<QPointF>& path, double pressure = -1) {
  QList<Step> out;
  out.append({'p', path.first(), pressure});
  for (const QPointF& p : path) out.append({'m', p, pressure});
  out.append({'r', path.last(), pressure});
  return out;
}

// The path avoids pixel edges, so a turned camera's rounding lands in the same pixel.
const QList<QPointF> kZigzag{{1.3, 1.4}, {4.6, 2.2}, {7.4, 7.7}, {9.2, 3.3}, {13.7, 9.6}};
const QList<QPointF> kDiagonal{{2.4, 2.6}, {6.5, 5.3}, {11.6, 8.4}};

QList<Case> cases() {
  const QVariantMap size1{{"brush_size", 1}}, size2{{"brush_size", 2}}, size3{{"brush_size", 3}};
  const QVariantMap thick1{{"thickness", 1}, {"fill_inside", false}};
  const QVariantMap thick2{{"thickness", 2}, {"fill_inside", false}};
  const QVariantMap filled{{"thickness", 1}, {"fill_inside", true}};
  QList<Case> out;
  // Two mirror states, three cameras and eight strokes make 48 cases.
  for (bool mirror : {false, true}) {
    for (auto [zoom, degrees] : {std::pair{1.0, 0.0}, std::pair{4.0, 0.0}, std::pair{4.0, 30.0}}) {
      const QString tag =
          QStringLiteral("%1_z%2_r%3").arg(mirror ? "mirror" : "plain").arg(zoom).arg(degrees);
      // Builds names such as "pencil1_plain_z4_r30". They are the keys of the golden file, so a
      // changed name or tag no longer finds its recorded image.
      auto name = [&](const char* what) { return QString::fromLatin1(what) + '_' + tag; };
      out.append({name("pencil1"), "Pencil", mirror, zoom, degrees, size1, stroke(kZigzag)});
      out.append({name("pencil2"), "Pencil", mirror, zoom, degrees, size2, stroke(kDiagonal)});
      // The last value holds Shift through the stroke; in the eraser case below, false and true
      // leave Shift up and start with a filled cel.
      out.append({name("pencil_line"), "Pencil", mirror, zoom, degrees, size2, stroke(kDiagonal), true});
      out.append({name("eraser3"), "Eraser", mirror, zoom, degrees, size3, stroke(kZigzag), false, true});
      out.append({name("rect1"), "RectangleTool", mirror, zoom, degrees, thick1, stroke(kDiagonal)});
      out.append({name("rect2"), "RectangleTool", mirror, zoom, degrees, thick2, stroke(kDiagonal)});
      out.append({name("ellipse_fill"), "EllipseTool", mirror, zoom, degrees, filled, stroke(kZigzag)});
      out.append({name("pen_pressure"), "Pencil", mirror, zoom, degrees, QVariantMap{{"brush_size", 3}},
                  [] {
                    QList<Step> s = stroke(kZigzag, 0.9);
                    // Steps 0 and 1 are the press and the move to the same point, so this thins
                    // the stroke at the second point of the path and the next line sets the third.
                    s[2].pressure = 0.1;
                    s[3].pressure = 0.5;
                    return s;
                  }(),
                  false, false, true});
    }
  }
  return out;
}

// Rows of one letter a pixel, with the colours named in a first line in order of appearance.
QString describe(const QImage& image) {
  QMap<QRgb, QChar> letters;
  QString legend, rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const QRgb key = c.rgba();
      // Fully transparent pixels are written alike whatever colour values they hold, and take no
      // letter.
      if (c.alpha() == 0) {
        rows += '.';
        continue;
      }
      if (!letters.contains(key)) {
        // Letters are given out in reading order, from the top left, so equal images give equal
        // texts. A cel whose first visible colour is opaque red gets the legend " a=ffff0000".
        const QChar letter = QChar(char16_t(u'a' + letters.size()));
        letters.insert(key, letter);
        legend += QStringLiteral(" %1=%2").arg(letter).arg(key, 8, 16, QLatin1Char('0'));
      }
      rows += letters[key];
    }
    rows += '\n';
  }
  return "colors:" + legend + '\n' + rows;
}

// Splits the file into sections, each a line "== name" followed by its rows. A file that cannot be
// opened gives an empty map, and the test then fails at its first case for want of a golden image.
QMap<QString, QString> read_golden() {
  QMap<QString, QString> out;
  QFile f(kGolden);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  QString name, body;
  for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
    if (line.startsWith(QLatin1String("== "))) {
      // A section is stored when the next header shows that it is complete; the last one has no
      // header after it and is stored after the loop.
      if (!name.isEmpty()) out[name] = body;
      name = line.mid(3);
      body.clear();
    } else if (!line.isEmpty()) {
      // The line break lost in the split is put back, so a body equals the output of describe()
      // exactly. The blank line the recorder leaves between sections is dropped.
      body += line + '\n';
    }
  }
  if (!name.isEmpty()) out[name] = body;
  return out;
}

class ToolInputGoldenTest : public ToolsFixture {
 protected:
  const char* kinds() const override { return "p"; }
  void SetUp() override {
    ToolsFixture::SetUp();
    use_project(QSize(16, 12));
    select_first_cel();
    canvas = std::make_unique<Canvas>();
    view = std::make_unique<CanvasView>(canvas.get());
    view->resize(240, 200);
    // Qt holds back the resize event of a widget that is not shown, so the camera is given the
    // size directly.
    view->camera()->set_viewport_size(QSizeF(view->size()));
    make_ready(canvas.get());
  }
  void TearDown() override {
    // Mirror and pen dynamics are global and would carry over into other tests.
    Global::instance().mirror_view = false;
    Tools::instance().dynamics_size = PenDynamics::NONE;
    Tools::instance().shutdown();
    // The view was built on a plain pointer to the canvas, so it goes first. The tools are shut
    // down before either.
    view.reset();
    canvas.reset();
    ToolsFixture::TearDown();
  }
  void camera_at(double zoom, double degrees) {
    CanvasCamera& camera = *view->camera();
    // The fit comes first, because zoom and angle are then set to the case's own values, whatever
    // camera the previous case left.
    camera.fit_to_frame(QSizeF(project->size()));
    camera.set_zoom(QPointF(zoom, zoom));
    camera.set_camera_angle(degrees * M_PI / 180.0);
  }
  void send(const Step& s, Qt::MouseButton b) {
    // Steps are given in canvas pixels, but events carry positions in the view. The camera's
    // transform is applied here, and the view has to undo it to find the same pixel.
    const QPointF at = view->camera()->canvas_transform().map(s.at);
    const QEvent::Type mouse = s.kind == 'p'   ? QEvent::MouseButtonPress
                               : s.kind == 'r' ? QEvent::MouseButtonRelease
                                               : QEvent::MouseMove;
    if (s.pressure >= 0) {
      const QEvent::Type type = s.kind == 'p'   ? QEvent::TabletPress
                                : s.kind == 'r' ? QEvent::TabletRelease
                                                : QEvent::TabletMove;
      // Qt names the button that caused an event apart from those held down: a move has no cause
      // but keeps the button held, and a release names the button with none held any more.
      const Qt::MouseButton button = s.kind == 'm' ? Qt::NoButton : b;
      const Qt::MouseButtons buttons = s.kind == 'r' ? Qt::NoButton : Qt::MouseButtons(b);
      QTabletEvent e(type, QPointingDevice::primaryPointingDevice(), at, at, s.pressure, 0, 0, 0, 0, 0,
                     Qt::NoModifier, button, buttons);
      QCoreApplication::sendEvent(view.get(), &e);
      // A pen step is sent as a tablet event only; a mouse event as well would give the tool the
      // same step twice.
      return;
    }
    const Qt::MouseButton button = s.kind == 'm' ? Qt::NoButton : b;
    const Qt::MouseButtons buttons = s.kind == 'r' ? Qt::NoButton : Qt::MouseButtons(b);
    QMouseEvent e(mouse, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &e);
  }
  // Returns the cel as text after one stroke. Colour, tool settings, camera and cel content are
  // set before the first step, since each affects the pixels.
  QString run(const Case& c) {
    Global& g = Global::instance();
    Tools& t = Tools::instance();
    g.mirror_view = c.mirror;
    t.dynamics_size = c.pressure_size ? PenDynamics::PRESSURE : PenDynamics::NONE;
    // A reference to the cel's own pixels, so the fill below clears what the previous case drew.
    QImage& image = pixels();
    image.fill(c.filled ? QColor(0, 0, 255) : QColor(Qt::transparent));
    project->get_current_cel()->get_image()->mark_changed();
    BaseTool* tool = use<BaseTool>(c.tool, Tools::LEFT);
    // This text is no described image, so the comparison fails and the message names the tool.
    if (!tool) return QStringLiteral("no tool ") + c.tool;
    tool->set_config(c.config);
    tool->update_config();
    t.assign_color(Color(1, 0, 0, 1), Tools::LEFT);
    camera_at(c.zoom, c.degrees);
    // The events themselves carry no modifiers; Shift reaches the tool through hold(), and is let
    // go after the last step so that it does not affect the next case.
    if (c.shift) hold(Qt::Key_Shift, true);
    for (const Step& s : c.steps) send(s, Qt::LeftButton);
    if (c.shift) hold(Qt::Key_Shift, false);
    drain();
    return describe(pixels());
  }
  std::unique_ptr<Canvas> canvas;
  std::unique_ptr<CanvasView> view;
};

TEST_F(ToolInputGoldenTest, RecordedStrokesDrawTheRecordedPixels) {
  const QByteArray record = qgetenv("KAVLEN_RECORD_TOOL_GOLDEN");
  const QMap<QString, QString> golden = read_golden();
  QString written;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name.toStdString());
    const QString got = run(c);
    if (!record.isEmpty()) {
      // The text already ends in a line break, so the one added here makes the blank line between
      // sections.
      written += QStringLiteral("== %1\n%2\n").arg(c.name, got);
      // A recording run skips the checks below, so its success says nothing about the pixels.
      continue;
    }
    // A missing entry ends the test, while a difference in pixels is noted and the other cases
    // still run.
    ASSERT_TRUE(golden.contains(c.name)) << "no golden image for " << c.name.toStdString();
    EXPECT_EQ(got.toStdString(), golden[c.name].toStdString());
    // Nothing of a stroke was left undrawn or in progress.
    EXPECT_FALSE(Tools::instance().tool_node(Tools::LEFT)->is_moving);
  }
  if (!record.isEmpty()) {
    // The file named in the environment is written once, after all cases have run.
    QFile f(QString::fromLocal8Bit(record));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write(written.toUtf8());
  }
}

}  // namespace

namespace {

// The canvas's changed flag is the tools' to set: a motion that stamps sets it, a hover, a
// motion within the same pixel and a tool that draws nothing leave it clear.
TEST_F(ToolInputGoldenTest, ToolsThatChangePixelsSetTheCanvasFlag) {
  camera_at(1.0, 0.0);
  Tools::instance().assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  ASSERT_NE(use<BaseTool>("Pencil", Tools::LEFT), nullptr);
  struct Expect {
    Step step;
    Qt::MouseButton button;
    bool changed;
  };
  // Pixels are found by rounding down, so (6.7, 2.8) is pixel (6, 2) just like (6.5, 2.5), and
  // neither that move nor the release there may set the flag.
  const QList<Expect> steps{
      {{'m', {2.5, 2.5}}, Qt::NoButton, false},   // hover
      {{'p', {2.5, 2.5}}, Qt::LeftButton, true},  // the first stamp
      {{'m', {6.5, 2.5}}, Qt::LeftButton, true},
      {{'m', {6.7, 2.8}}, Qt::LeftButton, false},  // same pixel: no tool hears it
      {{'r', {6.7, 2.8}}, Qt::LeftButton, false},
      {{'m', {9.5, 9.5}}, Qt::NoButton, false},
  };
  for (const Expect& e : steps) {
    SCOPED_TRACE(
        QStringLiteral("%1 at %2,%3").arg(e.step.kind).arg(e.step.at.x()).arg(e.step.at.y()).toStdString());
    // Starting from true makes a false result meaningful: the flag must have been cleared during
    // this event and not set again.
    canvas->sprite_changed_this_frame = true;  // the canvas clears it before the tools hear of the event
    send(e.step, e.button);
    EXPECT_EQ(canvas->sprite_changed_this_frame, e.changed);
  }
  // Pixel (4, 2) lies between the stamps at columns 2 and 6, so the single move must have drawn
  // the line between them, not just its end.
  EXPECT_EQ(pixels().pixelColor(4, 2), QColor(Qt::red));
  ASSERT_NE(use<BaseTool>("Zoom", Tools::LEFT), nullptr);
  send({'p', {3.5, 3.5}}, Qt::LeftButton);
  EXPECT_FALSE(canvas->sprite_changed_this_frame);
  // Ends the press, so that no button is still held when the tools are shut down.
  send({'r', {3.5, 3.5}}, Qt::LeftButton);
}

}  // namespace
