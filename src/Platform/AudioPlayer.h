#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>
#include <optional>

class QAudioSink;
class QBuffer;

// Plays WAV or MP3 bytes from a position. The bytes are decoded on the first play, in chunks, to
// 16-bit samples; without an audio device the player keeps its state and stays silent.
class AudioPlayer : public QObject {
  Q_OBJECT
 public:
  // Decoded sound: interleaved 16-bit samples.
  struct Pcm {
    int channels = 0;
    int sample_rate = 0;
    QByteArray samples;
    double length_seconds() const;
  };
  static constexpr int MAX_CHANNELS = 8;
  static constexpr int MAX_SAMPLE_RATE = 384000;
  static constexpr int CHUNK_FRAMES = 4096;
  // At most this many bytes of decoded samples are kept; the rest of a longer sound is cut.
  static constexpr qsizetype MAX_DECODED_BYTES = qsizetype(256) * 1024 * 1024;

  // nullopt when the bytes are not a sound libsndfile reads or its header is out of range.
  static std::optional<Pcm> decode(const QByteArray& bytes);

  explicit AudioPlayer(QObject* parent = nullptr);
  ~AudioPlayer() override;

  void set_stream(const QByteArray& bytes);
  const QByteArray& stream() const { return _stream; }
  // Starts at `seconds` from the start; a position outside the sound stops instead.
  void play(double seconds);
  void stop();
  bool is_playing() const { return _playing; }
  // Where the last play started, in seconds.
  double start_position() const { return _start_position; }
  // -1 when there is no sound.
  double length() const;
  // False when no audio device exists (the player is silent then).
  bool has_device() const;

 private:
  void _set_playing(bool playing);
  QByteArray _stream;
  // Decoded on first need.
  mutable std::optional<Pcm> _pcm;
  mutable bool _decoded = false;
  bool _playing = false;
  double _start_position = 0.0;
  std::unique_ptr<QAudioSink> _sink;
  std::unique_ptr<QBuffer> _buffer;
};
