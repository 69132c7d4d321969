/*
 * Covers reference pictures from loading a file and shading its pixels to dragging them on the
 * canvas and saving their records. Tests of a single picture use ReferenceImage or the shader
 * directly. Tests of the layer mostly use a fixture whose made-up mouse events enter through
 * Canvas::handle_input, and they read the outcome from the picture's placement, the undo history,
 * the changed flag and the records kept in the project. The current project and the can_draw flag
 * live in the Global singleton, so which project is current matters throughout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/ReferenceImage.h"
#include "UI/Canvas/ReferenceImageShader.h"
#include "UI/Canvas/ReferenceImages.h"

namespace {

QImage solid(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGBA8888);
  image.fill(color);
  return image;
}

// The file lasts only as long as dir, so the caller has to keep dir alive while the path is in
// use.
QString write_png(const QTemporaryDir& dir, const QString& name, QSize size) {
  const QString path = dir.filePath(name);
  solid(size.width(), size.height(), QColor(200, 100, 50)).save(path, "PNG");
  return path;
}

// A PNG whose header claims sides of 20000: refused before any pixel.
QString write_huge_header_png(const QTemporaryDir& dir) {
  // Type and data share one array because a PNG chunk's checksum covers both, but not the length
  // in front of them.
  QByteArray ihdr("IHDR");
  auto be32 = [](quint32 v) {
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
  };
  // The size of 5 is given explicitly because the bytes include zeros, which would end a C string
  // early. The data is 4 + 4 + 5 = 13 bytes, the length written below.
  ihdr += be32(20000) + be32(20000) + QByteArray("\x08\x06\x00\x00\x00", 5);
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png += be32(13) + ihdr +
         be32(quint32(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), ihdr.size())));
  const QString path = dir.filePath("huge.png");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(png);
  return path;
}

// Follows Qt's rules for mouse events: a move names no button but reports the held ones, and a
// release names its button but no longer counts it as held. The positions stay zero because
// handle_input receives the canvas point separately.
QMouseEvent mouse(QEvent::Type type, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  return QMouseEvent(type, QPointF(0, 0), QPointF(0, 0), type == QEvent::MouseMove ? Qt::NoButton : button,
                     held, Qt::NoModifier);
}

// The member order matters. The guard is built first and destroyed last, the project is current
// before the Canvas is built, and layer refers into canvas.
struct Fixture {
  canvas_test::ViewSettingsGuard guard;
  std::shared_ptr<Project> project = canvas_test::make_current(1, "p", QSize(64, 64));
  Canvas canvas;
  ReferenceImages& layer = *canvas.reference_image_container;

  ReferenceImage* add(QSize size, QPointF position = QPointF(32, 32)) {
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(layer.add_reference_image_from_image(solid(size.width(), size.height(), Qt::red)));
    ReferenceImage* picture = layer.pictures(project.get()).last();
    // Adding a picture fits it to the canvas, which would scale a 20x20 one by 64 / 20 = 3.2.
    // Scale 1 makes its size on the canvas equal its size in pixels, which the hit points in the
    // tests rely on.
    picture->position = position;
    picture->scale = QPointF(1, 1);
    return picture;
  }
  void press(QPointF at) {
    auto e = mouse(QEvent::MouseButtonPress);
    canvas.handle_input(&e, at, true);
  }
  void move(QPointF at) {
    auto e = mouse(QEvent::MouseMove);
    canvas.handle_input(&e, at, true);
  }
  void release(QPointF at) {
    auto e = mouse(QEvent::MouseButtonRelease);
    canvas.handle_input(&e, at, true);
  }
  void drag(QPointF from, QPointF to) {
    press(from);
    // Going through the midpoint gives each drag two move events, so the tests also cover a
    // placement that is updated more than once.
    move((from + to) / 2);
    move(to);
    release(to);
  }
};

}  // namespace

TEST(ReferenceImageTest, FitsIntoTheCanvasWithOneScale) {
  struct Case {
    QSize picture;
    double scale;
  };
  // The smaller side ratio wins: 32x16 gives min(64 / 32, 64 / 16) = 2, and 128x32 gives min(0.5,
  // 2) = 0.5. An empty picture has no ratio and keeps scale 1, but is still centred.
  for (const Case& c : {Case{{32, 16}, 2.0}, Case{{16, 64}, 1.0}, Case{{128, 32}, 0.5}, Case{{}, 1.0}}) {
    canvas_test::make_current(1, "p", QSize(64, 64));
    ReferenceImage picture;
    // Set before the picture is created, because the fit and the centre come from the project's
    // canvas size.
    picture.project = Global::instance().current_project();
    picture.create_from_image(c.picture.isEmpty() ? QImage()
                                                  : solid(c.picture.width(), c.picture.height(), Qt::red));
    EXPECT_EQ(picture.scale, QPointF(c.scale, c.scale)) << c.picture.width() << "x" << c.picture.height();
    EXPECT_EQ(picture.position, QPointF(32, 32));
    EXPECT_EQ(picture.rotation, 0.0);
  }
}

TEST(ReferenceImageTest, RecordsReadInTheirOrderAndRoundTrip) {
  QTemporaryDir dir;
  const QString path = write_png(dir, "ref.png", QSize(32, 16));
  canvas_test::make_current(1, "p", QSize(64, 64));
  ReferenceImage picture;
  picture.project = Global::instance().current_project();
  QSignalSpy changed(&picture, &ReferenceImage::properties_changed);
  // Only a path: centred, fitted, white at half opacity.
  picture.deserialize({{"image_path", path}});
  EXPECT_TRUE(picture.has_texture());
  EXPECT_EQ(picture.position, QPointF(32, 32));
  EXPECT_EQ(picture.scale, QPointF(2, 2));
  EXPECT_EQ(picture.overlay_color, Color(1, 1, 1, 0.5f));
  // One deserialize sends one signal, however many properties it sets.
  EXPECT_EQ(changed.count(), 1);

  // The coordinates, the two scales and the colour channels all differ, so a key read into the
  // wrong field shows up in the round trip.
  picture.position = QPointF(3.5, -7);
  picture.scale = QPointF(0.25, 3);
  picture.rotation = M_PI / 2;
  picture.overlay_color = Color(0.25f, 0.5f, 0.75f, 1.0f);
  picture.filter = picture.monochrome = true;
  picture.color_clamping = 0.3;
  const QVariantMap record = picture.serialize();
  // The record holds degrees while the picture holds radians: pi / 2 is written as 90.
  EXPECT_DOUBLE_EQ(record["rotation_degrees"].toDouble(), 90.0);
  EXPECT_EQ(record["image_path"].toString(), path);
  ReferenceImage copy;
  copy.project = picture.project;
  copy.deserialize(record);
  EXPECT_EQ(copy.serialize(), record);

  // A file that is gone: no texture, the saved placement.
  ReferenceImage gone;
  gone.project = picture.project;
  gone.deserialize({{"image_path", dir.filePath("missing.png")}, {"x", 10.0}, {"y", 20.0}, {"scale_x", 3.0}});
  EXPECT_FALSE(gone.has_texture());
  EXPECT_EQ(gone.position, QPointF(10, 20));
  // The missing scale_y falls back to 1; without a texture there is no size to fit.
  EXPECT_EQ(gone.scale, QPointF(3, 1));
}

TEST(ReferenceImageTest, OpensOnlyAbsoluteRegularFilesWithinTheSizeLimit) {
  QTemporaryDir dir;
  const QString good = write_png(dir, "good.png", QSize(4, 4));
  const QString fifo = dir.filePath("pipe.png");
  // Opening a pipe for reading blocks until someone writes to it, so a loader that opened it
  // before checking the file type would hang here.
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  struct Case {
    QString path;
    bool opens;
  };
  // The relative path is refused for its form alone, the pipe, the directory and /dev/zero for not
  // being regular files, and the huge PNG for its stated size.
  for (const Case& c : {Case{good, true}, Case{"good.png", false}, Case{fifo, false}, Case{dir.path(), false},
                        Case{write_huge_header_png(dir), false}, Case{"/dev/zero", false}}) {
    QString error;
    const QImage image = ReferenceImage::load_picture(c.path, &error);
    EXPECT_EQ(!image.isNull(), c.opens) << c.path.toStdString() << ": " << error.toStdString();
    // Every refusal has to come with a message.
    if (!c.opens) {
      EXPECT_FALSE(error.isEmpty());
    }
  }
}

TEST(ReferenceImageShaderTest, MonochromeClampingAndTint) {
  QImage source(3, 1, QImage::Format_RGBA8888);
  source.setPixelColor(0, 0, QColor(255, 0, 0, 255));
  source.setPixelColor(1, 0, QColor(0, 255, 0, 255));
  // White with zero alpha: premultiplied, it has to come out as 0 in every mode, or its hidden
  // colour would bleed through.
  source.setPixelColor(2, 0, QColor(255, 255, 255, 0));
  auto shade = [&](ReferenceImageShader::Parameters p) { return ReferenceImageShader::shade(source, p); };
  struct Case {
    const char* what;
    ReferenceImageShader::Parameters p;
    QRgb first, second;
  };
  ReferenceImageShader::Parameters plain, mono, clamped, tinted;
  mono.monochrome = true;
  mono.monchrome_color = Color(1, 0, 0, 1);
  // Full clamping squeezes each colour channel to the middle, 0.5 * 255 rounded to 128, and leaves
  // alpha alone.
  clamped.clamping = 1.0;
  // Red 255 is multiplied by the tint's 0.5 and then by its alpha 0.5, giving 64. Green is only
  // halved by the alpha, giving 128.
  tinted.tint = Color(0.5f, 1, 1, 0.5f);
  for (const Case& c : {
           Case{"plain", plain, qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 255)},
           // Luminance of red 0.2126 -> 54, of green 0.7152 -> 182, in red only.
           Case{"monochrome", mono, qRgba(54, 0, 0, 255), qRgba(182, 0, 0, 255)},
           Case{"clamped to the middle", clamped, qRgba(128, 128, 128, 255), qRgba(128, 128, 128, 255)},
           // Premultiplied output: half opacity halves the stored colour.
           Case{"tinted", tinted, qRgba(64, 0, 0, 128), qRgba(0, 128, 0, 128)},
       }) {
    const QImage out = shade(c.p);
    // For this format pixel() returns the stored premultiplied value, so the expected colours are
    // premultiplied as well.
    EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(out.pixel(0, 0), c.first) << c.what << " " << std::hex << out.pixel(0, 0);
    EXPECT_EQ(out.pixel(1, 0), c.second) << c.what << " " << std::hex << out.pixel(1, 0);
    EXPECT_EQ(out.pixel(2, 0), 0u) << c.what;
  }
  // Large pictures run in bands on threads: the same as the one-thread result, row for row.
  QImage big(300, 300, QImage::Format_RGBA8888);
  // The pixels vary by row and by column, so a band written to the wrong place does not match.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) big.setPixelColor(x, y, QColor(x % 256, y % 256, (x * y) % 256, 200));
  const QImage whole = ReferenceImageShader::shade(big, mono);
  const QImage strip = ReferenceImageShader::shade(big.copy(0, 150, 300, 1), mono);
  // This QImage wraps the row inside whole without copying it, so whole has to stay alive during
  // the comparison.
  EXPECT_EQ(QImage(whole.constScanLine(150), 300, 1, QImage::Format_ARGB32_Premultiplied), strip);
}

TEST(ReferenceImageTest, ShadesAgainOnlyWhenAParameterChanges) {
  ReferenceImage picture;
  picture.create_from_image(solid(8, 8, Qt::blue));
  picture.shaded();
  picture.shaded();
  picture.position = QPointF(5, 5);
  picture.shaded();
  // Three calls cost one shading: the repeat changes nothing, and the position is not an input of
  // the shader.
  EXPECT_EQ(picture.shade_count(), 1);
  // A plain field write with no change_properties call, so shaded() has to notice the new value
  // itself.
  picture.monochrome = true;
  picture.shaded();
  picture.color_clamping = 0.5;
  picture.shaded();
  EXPECT_EQ(picture.shade_count(), 3);
}

TEST(ReferenceImagesTest, PicturesFollowTheCurrentProjectAndItsRecords) {
  QTemporaryDir dir;
  const QString path = write_png(dir, "a.png", QSize(8, 8));
  Fixture fx;
  Global& g = Global::instance();
  ReferenceImage* first = fx.add(QSize(4, 4));
  fx.add(QSize(6, 6));
  // Built without becoming current, so its records are in place before the layer first sees it.
  auto other = model_test::make_project(1, "p", QSize(16, 16));
  other->document_reference_images = {QVariantMap{{"image_path", path}, {"x", 1.0}}};
  g.projects.append(other);
  g.set_current_project(other);
  // The other project's pictures are made from its records when it is first shown.
  const QList<ReferenceImage*> shown = fx.layer.pictures(other.get());
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->position.x(), 1.0);
  // The record has no scale, so the picture is fitted: 16 / 8 = 2.
  EXPECT_EQ(shown[0]->scale, QPointF(2, 2));
  g.set_current_project(fx.project);
  const QList<ReferenceImage*> back = fx.layer.pictures(fx.project.get());
  ASSERT_EQ(back.size(), 2);
  // Switching back returns the same object, so pointers to a picture survive a change of project.
  EXPECT_EQ(back[0], first);
  // Every change rewrites the records the file saves and repaints where the picture was and is.
  QSignalSpy areas(&fx.canvas, &Canvas::area_changed);
  first->position = QPointF(9, 9);
  // Writing the position alone announces nothing; this call triggers the repaint and the new
  // record.
  first->change_properties();
  ASSERT_EQ(areas.count(), 1);
  const QRect area = areas[0][0].value<QList<QRect>>().value(0);
  // A 4x4 picture centred on 32 starts at 30, and centred on 9 it starts at 7. The one rectangle
  // has to cover both, or the old place would keep a stale image.
  EXPECT_TRUE(area.contains(QRect(30, 30, 4, 4)) && area.contains(QRect(7, 7, 4, 4)))
      << area.x() << "," << area.y();
  // The view toggle shows and hides the layer.
  g.set_show_reference_images(false);
  EXPECT_FALSE(fx.layer.is_visible());
  g.set_show_reference_images(true);
  EXPECT_TRUE(fx.layer.is_visible());
  EXPECT_EQ(fx.project->document_reference_images.size(), 2);
  EXPECT_EQ(fx.project->document_reference_images[0].toMap()["x"].toDouble(), 9.0);
}

TEST(ReferenceImagesTest, DragsTransformByModeAndUndoInOneStep) {
  Fixture fx;
  ReferenceImage* picture = fx.add(QSize(20, 20));
  fx.project->set_reference_image_index(0);
  // Starts unchanged, so that undoing the drag can be seen to clear the flag again.
  fx.project->set_has_changed(false);
  struct Case {
    ReferenceImages::Mode mode;
    QPointF to;
    QPointF position, scale;
    double degrees;
    QString readout;
  };
  QSignalSpy readouts(&Global::instance(), &Global::on_cursor_position_text_changed);
  // SCALE adds the horizontal travel in hundredths, 1 + 50 / 100 = 1.5, and ignores the 80
  // vertical. MOVE lands on whole pixels: 32 + 10.7 = 42.7 becomes 42, and 32 - 4.8 = 27.2 becomes
  // 27. ROTATE goes from right of the centre to below it, a quarter turn with y pointing down.
  for (const Case& c :
       {Case{ReferenceImages::SCALE, {80, 110}, {32, 32}, {1.5, 1.5}, 0, "Moving: (100, 100) -> (150, 150)"},
        Case{ReferenceImages::MOVE, {40.7, 25.2}, {42, 27}, {1, 1}, 0, "Moving to: (32, 32) -> (42, 27)"},
        Case{ReferenceImages::ROTATE, {32, 62}, {32, 32}, {1, 1}, 90, "Rotating: 0° -> 90°"}}) {
    fx.layer.mode = c.mode;
    readouts.clear();
    // For ROTATE the press is at (62, 32), level with the centre, so the starting angle is 0. That
    // is outside the picture, which spans 22 to 42, yet the current picture still follows the
    // drag.
    fx.drag(QPointF(30, 30) + (c.mode == ReferenceImages::ROTATE ? QPointF(32, 2) : QPointF()), c.to);
    EXPECT_EQ(picture->position, c.position) << c.mode;
    EXPECT_EQ(picture->scale, c.scale) << c.mode;
    EXPECT_NEAR(picture->rotation * 180 / M_PI, c.degrees, 1e-9) << c.mode;
    ASSERT_FALSE(readouts.isEmpty());
    EXPECT_EQ(readouts.last()[0].toString(), c.readout);
    EXPECT_EQ(fx.project->undo_redo->get_current_action_name(), "Transform Content");
    EXPECT_TRUE(fx.project->has_changed());
    // One undo takes back the whole drag, although it consisted of several moves.
    fx.project->undo_redo->undo();
    EXPECT_EQ(picture->position, QPointF(32, 32));
    EXPECT_EQ(picture->scale, QPointF(1, 1));
    EXPECT_EQ(picture->rotation, 0.0);
    EXPECT_FALSE(fx.project->has_changed());
    fx.project->undo_redo->redo();
    EXPECT_EQ(picture->position, c.position);
    // Puts the picture back to its starting placement for the next mode.
    fx.project->undo_redo->undo();
  }
  EXPECT_TRUE(Global::instance().can_draw);
}

TEST(ReferenceImagesTest, CancelRestoresAndRecordsAndAClickChoosesOrDeselects) {
  Fixture fx;
  ShortcutManager manager;
  manager.add_group("reference_images");
  manager.add_action("cancel_reference_transform", "reference_images", {}, true,
                     {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_Escape))});
  manager.add_action("reference_quick_menu", "reference_images", {}, true,
                     {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_Q))});
  // Installs a pointer to a local object, so it has to be cleared again before this test returns.
  CanvasCamera::use_shortcut_manager(&manager);
  ReferenceImage* a = fx.add(QSize(10, 10), QPointF(10, 10));
  ReferenceImage* b = fx.add(QSize(10, 10), QPointF(40, 40));
  ReferenceImage* c = fx.add(QSize(10, 10), QPointF(44, 44));
  // The quick menu lists every picture, with or without a current one.
  QKeyEvent quick(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier);
  fx.canvas.handle_input(&quick, QPointF(0, 0), false);
  ASSERT_TRUE(fx.layer.reference_menu());
  EXPECT_EQ(fx.layer.reference_menu()->actions().size(), 5);  // "None", a separator, three pictures
  // Action 0 is "None" and 1 the separator, so action 3 is the second picture, index 1.
  fx.layer.reference_menu()->actions()[3]->trigger();
  EXPECT_EQ(fx.project->reference_index, 1);
  fx.project->set_reference_image_index(0);
  fx.layer.mode = ReferenceImages::MOVE;
  fx.press(QPointF(10, 10));
  fx.move(QPointF(20, 20));
  EXPECT_EQ(a->position, QPointF(20, 20));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Escape arrives while the button is still down. The cancel restores the placement and is
  // recorded as a step of its own.
  fx.canvas.handle_input(&escape, QPointF(20, 20), false);
  EXPECT_EQ(a->position, QPointF(10, 10));
  EXPECT_EQ(fx.project->undo_redo->get_current_action_name(), "Cancel Transform Content");
  // The button comes up only after the cancel, so the release must find no drag left to finish.
  fx.release(QPointF(20, 20));
  CanvasCamera::use_shortcut_manager(nullptr);

  // A click on one picture chooses it; on empty canvas it deselects and drawing works again.
  fx.project->set_reference_image_index(0);
  // Picture b spans 35 to 45 and c spans 39 to 49 on both axes. A y of 38 is above c, so only b is
  // hit.
  fx.press(QPointF(40, 38));
  fx.release(QPointF(40, 38));
  EXPECT_EQ(fx.project->reference_index, 1);
  fx.press(QPointF(60, 5));
  fx.release(QPointF(60, 5));
  EXPECT_EQ(fx.project->reference_index, -1);
  EXPECT_TRUE(Global::instance().can_draw);

  // Where pictures 1 and 2 overlap: the menu lists "None" and both under their own numbers.
  fx.project->set_reference_image_index(0);
  // (42, 42) is inside both b and c, so the click cannot choose by itself and opens the menu.
  fx.press(QPointF(42, 42));
  fx.release(QPointF(42, 42));
  QMenu* menu = fx.layer.reference_menu();
  ASSERT_TRUE(menu);
  QList<int> ids;
  // The separator is skipped because its empty data would read as 0, the same id as "None".
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) ids.append(action->data().toInt());
  // The ids are the picture index plus one, which keeps 0 free for "None". Picture a is not under
  // the point and is left out.
  EXPECT_EQ(ids, (QList<int>{0, 2, 3}));
  menu->actions().last()->trigger();
  EXPECT_EQ(fx.project->get_current_reference_image(), c);
  menu->actions().first()->trigger();
  EXPECT_EQ(fx.project->reference_index, -1);
  (void)b;
}

TEST(ReferenceImagesTest, MenuLabelsCountInDecimalAndAreCut) {
  EXPECT_EQ(ReferenceImages::menu_label(10, "/a/b.png"), "(10) b.png...");
  // The name is cut after 18 characters. The dots are added in every case, even after a short or
  // empty name.
  EXPECT_EQ(ReferenceImages::menu_label(1, "/x/a_very_long_file_name.png"), "(1) a_very_long_file_n...");
  EXPECT_EQ(ReferenceImages::menu_label(3, ""), "(3) ...");
}

TEST(ReferenceImagesTest, UndoChangesThePictureItWasMadeForAndSkipsAFreedOne) {
  Fixture fx;
  ReferenceImage* a = fx.add(QSize(10, 10), QPointF(10, 10));
  ReferenceImage* b = fx.add(QSize(10, 10), QPointF(40, 40));
  fx.project->set_reference_image_index(0);
  fx.layer.mode = ReferenceImages::MOVE;
  fx.drag(QPointF(10, 10), QPointF(15, 15));
  // Makes b current between the drag and the undo: the step must act on the picture it recorded,
  // not on whichever is current.
  fx.project->set_reference_image_index(1);
  fx.project->undo_redo->undo();
  EXPECT_EQ(a->position, QPointF(10, 10));
  EXPECT_EQ(b->position, QPointF(40, 40));
  fx.project->undo_redo->redo();
  EXPECT_EQ(a->position, QPointF(15, 15));
  // Removal marks the project changed and is not undone; the step over the freed picture is skipped.
  fx.project->set_has_changed(false);
  // Takes a out of the layer and the records, but the step from the drag stays in the history.
  fx.layer.remove_reference_image(0);
  EXPECT_TRUE(fx.project->has_changed());
  EXPECT_EQ(fx.project->reference_index, -1);
  EXPECT_EQ(fx.project->document_reference_images.size(), 1);
  // From here that step refers to a destroyed picture, so undo has to detect this and do nothing.
  delete a;
  fx.project->undo_redo->undo();
  EXPECT_EQ(b->position, QPointF(40, 40));
}

TEST(ReferenceImagesTest, ImportSocketsAddAPictureAndMarkTheProject) {
  QTemporaryDir dir;
  Fixture fx;
  OpenSave& open_save = OpenSave::instance();
  // The singleton keeps this function, which captures the local fx by reference, so it is reset at
  // the end of the test.
  open_save.add_reference_image_from_path = [&](const QString& p) {
    return fx.layer.add_reference_image_from_path(p);
  };
  QSignalSpy imported(&open_save, &OpenSave::reference_image_imported);
  fx.project->set_has_changed(false);
  open_save.import_reference_image_from_path(dir.filePath("none.png"));
  // A failed import leaves no trace: no signal, no changed flag, and the project still counts as
  // empty.
  EXPECT_EQ(imported.count(), 0);
  EXPECT_FALSE(fx.project->has_changed());
  EXPECT_TRUE(fx.project->is_empty());
  open_save.import_reference_image_from_path(write_png(dir, "r.png", QSize(16, 32)));
  EXPECT_EQ(imported.count(), 1);
  // Opening a file would otherwise reuse the tab and drop the picture.
  EXPECT_FALSE(fx.project->is_empty());
  EXPECT_TRUE(fx.project->has_changed());
  ASSERT_EQ(fx.project->document_reference_images.size(), 1);
  const QVariantMap record = fx.project->document_reference_images[0].toMap();
  // 16x32 in a 64x64 canvas gives min(4, 2) = 2.
  EXPECT_EQ(record["scale_x"].toDouble(), 2.0);
  // The import writes the default overlay, at half opacity, into the record.
  EXPECT_EQ(record["overlay_color_a"].toDouble(), 0.5);
  open_save.add_reference_image_from_path = nullptr;
}
