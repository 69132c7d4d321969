/*
 * Decodes a sound to PCM in memory and plays it by letting a QAudioSink read from a QBuffer.
 * set_stream only stores the bytes; length() decodes them once and caches the result, and play()
 * calls length() first so that the samples exist before it works out an offset. The sink reads
 * from the buffer while it runs, so it is stopped before the buffer is replaced or destroyed.
 */
#include "Platform/AudioPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <cstring>
#include <vector>

#include "Platform/SoundFileReader.h"

double AudioPlayer::Pcm::length_seconds() const {
  if (channels <= 0 || sample_rate <= 0) return 0.0;
  // Whole frames over the rate: 176400 bytes of stereo are 176400 / 4 = 44100 frames, which is 1.0
  // s at 44100 Hz.
  return double(samples.size() / qsizetype(2 * channels)) / double(sample_rate);
}

std::optional<AudioPlayer::Pcm> AudioPlayer::decode(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  const SoundFileReader reader(bytes);
  SNDFILE* file = reader.file();
  if (!file) return std::nullopt;
  const SF_INFO& info = reader.info();
  // The header is the file's word: check it before any buffer is sized from it.
  if (info.channels < 1 || info.channels > MAX_CHANNELS || info.samplerate < 1 ||
      info.samplerate > MAX_SAMPLE_RATE) {
    return std::nullopt;
  }
  Pcm pcm;
  pcm.channels = info.channels;
  pcm.sample_rate = info.samplerate;
  const qsizetype frame_bytes = qsizetype(2) * info.channels;
  std::vector<short> chunk(size_t(CHUNK_FRAMES) * size_t(info.channels));
  // The frame count in the header may lie (or be unknown for MP3): read until the data ends.
  while (pcm.samples.size() + frame_bytes * CHUNK_FRAMES <= MAX_DECODED_BYTES) {
    // The loop condition leaves room for a full chunk, 16384 bytes for stereo, so no append can
    // cross the limit.
    const sf_count_t got = sf_readf_short(file, chunk.data(), CHUNK_FRAMES);
    if (got <= 0) break;
    pcm.samples.append(reinterpret_cast<const char*>(chunk.data()), qsizetype(got) * frame_bytes);
    if (got < CHUNK_FRAMES) break;
  }
  return pcm;
}

AudioPlayer::AudioPlayer(QObject* parent) : QObject(parent) {}

AudioPlayer::~AudioPlayer() {
  // Members are destroyed in reverse order, _buffer before _sink, so the sink has to let go of the
  // buffer here.
  if (_sink) _sink->stop();
}

void AudioPlayer::set_stream(const QByteArray& bytes) {
  stop();
  _stream = bytes;
  _pcm.reset();
  _decoded = false;
  _sink.reset();
}

double AudioPlayer::length() const {
  if (_stream.isEmpty()) return -1.0;
  if (!_decoded) {
    _pcm = decode(_stream);
    // Set after a failed decode too, so bad bytes are not decoded again on every call.
    _decoded = true;
  }
  return _pcm ? _pcm->length_seconds() : -1.0;
}

bool AudioPlayer::has_device() const { return !QMediaDevices::defaultAudioOutput().isNull(); }

void AudioPlayer::play(double seconds) {
  const double len = length();
  if (!_pcm || seconds < 0.0 || seconds >= len) {
    stop();
    return;
  }
  _start_position = seconds;
  if (has_device()) {
    if (_sink) _sink->stop();
    QAudioFormat format;
    format.setChannelCount(_pcm->channels);
    format.setSampleRate(_pcm->sample_rate);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isFormatSupported(format)) {
      if (!_sink || _sink->format() != format) _sink = std::make_unique<QAudioSink>(device, format);
      const qsizetype frame_bytes = qsizetype(2) * _pcm->channels;
      // Cut to a whole frame before scaling to bytes, so playback cannot start inside a sample or
      // on the wrong channel: 0.5 s of 44100 Hz stereo is 22050 * 4 = 88200.
      const qsizetype offset =
          qMin(_pcm->samples.size(), qsizetype(seconds * _pcm->sample_rate) * frame_bytes);
      _buffer = std::make_unique<QBuffer>();
      _buffer->setData(_pcm->samples);
      _buffer->open(QIODevice::ReadOnly);
      _buffer->seek(offset);
      _sink->start(_buffer.get());
    }
  }
  _set_playing(true);
}

void AudioPlayer::stop() {
  if (_sink) _sink->stop();
  _buffer.reset();
  _set_playing(false);
}

void AudioPlayer::_set_playing(bool playing) {
  _playing = playing;
}
