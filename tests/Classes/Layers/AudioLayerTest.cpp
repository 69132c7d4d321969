/*
 * Feeds encoded silence to audio layers and checks which bytes they accept, what length and type
 * they report, and where playback starts on the timeline. Sound is generated through libsndfile at
 * run time, so the results depend partly on the encoders it was built with. A layer is taken from
 * a small project, because the project's list of audio layers and its frame timing are checked
 * along with it.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <vector>

#include "../ModelTestUtil.h"
#include "TestSupport/SoundFiles.h"

namespace {

// Silence at 8 kHz in the given container.
QByteArray encode(int format, double seconds) { return kavlen_test::encoded_silence(format, seconds); }

}  // namespace

TEST(AudioLayerTest, WavLengthAndBytesKept) {
  model_test::reset_global();
  const QByteArray wav = encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.5);
  ASSERT_FALSE(wav.isEmpty());
  auto p = model_test::make_project(1, "a");
  auto* layer = qobject_cast<AudioLayer*>(p->layers[0].get());
  QSignalSpy changed(layer, &AudioLayer::audio_changed);
  // A layer without sound reports a length of -1 and an empty type.
  EXPECT_DOUBLE_EQ(layer->get_audio_length(), -1.0);
  EXPECT_EQ(layer->get_audio_type(), "");
  ASSERT_TRUE(layer->set_audio(wav));
  EXPECT_EQ(layer->audio(), wav);
  EXPECT_NEAR(layer->get_audio_length(), 1.5, 1e-9);
  EXPECT_EQ(layer->get_audio_type(), AudioLayer::AUDIO_TYPE_WAV);
  EXPECT_EQ(p->get_all_audio_layers().size(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(layer->serialize().value("audio_type").toString(), AudioLayer::AUDIO_TYPE_WAV);
}

TEST(AudioLayerTest, Mp3LengthWhenTheEncoderIsAvailable) {
  const QByteArray mp3 = encode(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2.0);
  // An empty array means the encoder is not there, which skips the test instead of failing it.
  if (mp3.isEmpty()) GTEST_SKIP() << "libsndfile was built without an MP3 encoder";
  const auto probed = AudioLayer::probe_audio(mp3);
  ASSERT_TRUE(probed.has_value());
  EXPECT_EQ(probed->second, AudioLayer::AUDIO_TYPE_MP3);
  EXPECT_NEAR(probed->first, 2.0, 0.1);  // encoder padding
}

TEST(AudioLayerTest, RejectsWhatIsNotSound) {
  model_test::reset_global();
  auto p = model_test::make_project(1, "a");
  auto* layer = qobject_cast<AudioLayer*>(p->layers[0].get());
  const QByteArray wav = encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5);
  ASSERT_TRUE(layer->set_audio(wav));
  // The first entry gives its length because it contains zero bytes, at which a plain C string
  // would end. The last is a real WAV cut off inside its header. A refused call leaves the earlier
  // sound in place.
  for (const QByteArray& junk : {QByteArray("RIFF\x10\0\0\0WAVE", 12), QByteArray(100, 'x'), wav.left(20)}) {
    EXPECT_FALSE(layer->set_audio(junk));
    EXPECT_EQ(layer->audio(), wav);
  }
  // AIFF holds real sound, yet this container is refused.
  EXPECT_FALSE(AudioLayer::probe_audio(encode(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0.5)).has_value());
  // Empty bytes are no error: they clear the sound. The layer then leaves the default list but is
  // still counted when false is passed.
  EXPECT_TRUE(layer->set_audio(QByteArray()));
  EXPECT_TRUE(p->get_all_audio_layers().isEmpty());
  EXPECT_EQ(p->get_all_audio_layers(false).size(), 1);
}

TEST(AudioLayerTest, PlaybackPosition) {
  model_test::reset_global();
  auto p = model_test::make_project(3, "a");
  p->set_fps(4);
  // At 4 fps the frames last 0.25, 0.5 and 0.25 s, so frame 2 starts at 0.75 s. Outside the three
  // frames a step counts 0.25 s: -2 gives -0.5, and 4 lies one step past the end at 1.0, giving
  // 1.25.
  p->frames[1]->set_duration(2);
  auto* layer = qobject_cast<AudioLayer*>(p->layers[0].get());
  struct Case {
    int frame;
    double seconds;
  };
  for (const Case& c : {Case{0, 0.0}, Case{2, 0.75}, Case{-2, -0.5}, Case{4, 1.25}}) {
    layer->set_playback_frame(c.frame);
    EXPECT_DOUBLE_EQ(layer->playback_position(), c.seconds) << c.frame;
  }
}
