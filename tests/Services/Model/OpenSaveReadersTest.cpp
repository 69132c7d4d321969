#include <gtest/gtest.h>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Services/Model/OpenSaveReaders.h"

namespace {

QImage _filled(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}

}  // namespace

// Equal display times give one rate and durations 1; mixed ones a rate of 1 and each frame its own
// seconds; frames of another size than the first are cropped or padded from the top left.
TEST(OpenSaveReaders, AnimatedPngFramesSetTheRateOrTheirOwnDurations) {
  struct Case {
    const char* what;
    QList<double> times;
    double fps;
    QList<double> durations;
  };
  const Case cases[] = {
      {"equal quarter seconds", {0.25, 0.25, 0.25}, 4.0, {1, 1, 1}},
      {"mixed", {0.1, 0.3}, 1.0, {0.1, 0.3}},
      {"all zero", {0, 0}, 1.0, {1, 1}},
      {"zero among others", {0.5, 0}, 1.0, {0.5, 0.1}},
  };
  for (const Case& c : cases) {
    QList<OpenSaveReaders::AnimationFrame> frames;
    for (double t : c.times) frames.append({_filled({3, 2}, Qt::red), t});
    const auto project = OpenSaveReaders::aimg_project("/x/anim%201.png", frames);
    ASSERT_TRUE(project) << c.what;
    EXPECT_EQ(project->name(), "anim 1.png") << c.what;
    EXPECT_DOUBLE_EQ(project->fps(), c.fps) << c.what;
    ASSERT_EQ(project->frames.size(), c.durations.size()) << c.what;
    for (int i = 0; i < c.durations.size(); ++i)
      EXPECT_DOUBLE_EQ(project->frames[i]->duration, c.durations[i]) << c.what << " frame " << i;
  }
  const auto mixed = OpenSaveReaders::aimg_project(
      "a.png",
      {{_filled({3, 2}, Qt::red), 1}, {_filled({5, 1}, Qt::blue), 1}, {_filled({1, 1}, Qt::green), 1}});
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->size(), QSize(3, 2));
  const QImage cropped = mixed->frames[1]->cels[0]->get_image()->image,
               padded = mixed->frames[2]->cels[0]->get_image()->image;
  EXPECT_EQ(cropped.size(), QSize(3, 2));
  EXPECT_EQ(cropped.pixelColor(2, 0), QColor(Qt::blue));
  EXPECT_EQ(cropped.pixelColor(2, 1).alpha(), 0);
  EXPECT_EQ(padded.pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(padded.pixelColor(1, 1).alpha(), 0);
  EXPECT_FALSE(OpenSaveReaders::aimg_project("a.png", {}));
}

// A GIF project is the logical screen at 1 frame per second, each frame its delay (0.1 s when it
// has none), saved beside the source as ".kvl"; too many frames for the document limit are refused.
TEST(OpenSaveReaders, GifFramesLastTheirDelaysOnTheScreenSize) {
  GifAnimation gif;
  gif.size = QSize(4, 3);
  gif.frames = {{_filled({4, 3}, Qt::red), 25, false}, {_filled({4, 3}, Qt::blue), 0, false}};
  const auto project = OpenSaveReaders::gif_project("/d/run%20cycle.gif", gif);
  ASSERT_TRUE(project);
  EXPECT_EQ(project->name(), "run cycle");
  EXPECT_EQ(project->file_name, "run cycle");
  EXPECT_EQ(project->save_path, "/d/run%20cycle.kvl");
  EXPECT_EQ(project->size(), QSize(4, 3));
  EXPECT_DOUBLE_EQ(project->fps(), 1.0);
  ASSERT_EQ(project->frames.size(), 2);
  EXPECT_DOUBLE_EQ(project->frames[0]->duration, 0.25);
  EXPECT_DOUBLE_EQ(project->frames[1]->duration, 0.1);
  EXPECT_EQ(project->frames[1]->cels[0]->get_image()->image.pixelColor(3, 2), QColor(Qt::blue));

  const qint64 saved = Project::max_document_image_bytes;
  Project::max_document_image_bytes = 4 * 3 * 4;  // room for one frame
  QString error;
  EXPECT_FALSE(OpenSaveReaders::gif_project("a.gif", gif, &error));
  Project::max_document_image_bytes = saved;
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(OpenSaveReaders::kvl_path_of("/a.b/c"), "/a.b/c.kvl");
}
