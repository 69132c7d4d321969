/*
 * Decodes small WAV byte arrays built in memory, then checks where playback may start. The first
 * test cuts one sound apart at fixed header offsets, reorders the pieces, and runs each variant
 * through the static decode call. The second drives one player through its states in order: no
 * stream, stream set, refused starts, playing, stopped.
 */
#include <gtest/gtest.h>

#include "Platform/AudioPlayer.h"
#include "TestSupport/WavFixture.h"

TEST(AudioPlayer, DecodesWavAndRefusesWhatIsNotSound) {
  const QByteArray mono = timeline_test::make_wav(0.5, 8000, 1);
  // The fixture's header takes 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the data
  // chunk's own header. The cuts below at 12 and 36 rely on that layout.
  const QByteArray stereo = timeline_test::make_wav(0.25, 16000, 2);
  // Metadata libsndfile would parse: a list chunk of nonsense before the data (its parser once
  // looped forever on one), a cut list chunk after it, chunks out of the usual order.
  const QByteArray damaged_list = QByteArray("LIST\x1a\0\0\0", 8) + QByteArray(26, char(0xFF));
  QByteArray list_before = mono;
  // Offset 36 is the start of the data chunk, so the list lands between format and data. Its
  // stated size, 0x1a, matches the 26 bytes of filler, so a reader can step over it.
  list_before.insert(36, damaged_list);
  const QByteArray cut_list_after = mono + QByteArray("LIST\xff\0\0\0abc", 11);
  const QByteArray data_first = mono.left(12) + mono.mid(36) + mono.mid(12, 24);
  // A ten-byte ID3 tag: libsndfile looks behind one for the sound.
  const QByteArray id3 = QByteArray("ID3\x04\0\0\0\0\0\x0a", 10) + QByteArray(10, 'x');
  struct Case {
    const char* name;
    QByteArray bytes;
    bool ok;
    int channels;
    double seconds;
  };
  const QList<Case> cases = {
      {"mono", mono, true, 1, 0.5},
      {"stereo", stereo, true, 2, 0.25},
      {"empty", QByteArray(), false, 0, 0},
      {"text", QByteArray("not a sound at all, just words"), false, 0, 0},
      {"header only", mono.left(20), false, 0, 0},
      {"damaged list chunk", list_before, true, 1, 0.5},
      {"cut list chunk after the data", cut_list_after, true, 1, 0.5},
      {"data before the format", data_first, true, 1, 0.5},
      {"data cut short", mono.left(mono.size() - 800), true, 1, 0.45},
      {"no format chunk", mono.left(12) + mono.mid(36), false, 0, 0},
      {"damaged list chunk behind a tag", id3 + list_before, true, 1, 0.5},
      {"a tag before nothing known", id3 + QByteArray("FORM....AIFF"), false, 0, 0},
      {"a tag running past the end", id3.left(15), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pcm = AudioPlayer::decode(c.bytes);
    // An assert leaves the test on a mismatch, so the dereferences below are reached with a
    // decoded value in hand.
    ASSERT_EQ(pcm.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(pcm->channels, c.channels);
    // With 800 bytes cut from the 8000 of the mono sound, 400 two-byte frames are gone, so the
    // length is 0.5 - 400/8000 = 0.45 seconds.
    EXPECT_NEAR(pcm->length_seconds(), c.seconds, 1e-6);
  }
}

TEST(AudioPlayer, PlaysOnlyInsideTheSound) {
  AudioPlayer player;
  EXPECT_DOUBLE_EQ(player.length(), -1.0);
  player.play(0.0);
  EXPECT_FALSE(player.is_playing());
  player.set_stream(timeline_test::make_wav(1.0));
  EXPECT_NEAR(player.length(), 1.0, 1e-6);
  // The end is exclusive: 1.0 equals the length of the sound and is refused just like 5.0.
  for (double at : {-0.1, 1.0, 5.0}) {
    player.play(at);
    EXPECT_FALSE(player.is_playing()) << at;
  }
  player.play(0.5);
  EXPECT_TRUE(player.is_playing());
  EXPECT_DOUBLE_EQ(player.start_position(), 0.5);
  player.stop();
  EXPECT_FALSE(player.is_playing());
}
