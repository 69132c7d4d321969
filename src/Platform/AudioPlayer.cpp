#include "Platform/AudioPlayer.h"

#include <sndfile.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <cstring>
#include <vector>

namespace {

struct MemoryStream {
  const QByteArray* bytes;
  sf_count_t pos = 0;
};

sf_count_t length_cb(void* user) { return static_cast<MemoryStream*>(user)->bytes->size(); }

sf_count_t seek_cb(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  const sf_count_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->bytes->size() : 0;
  const sf_count_t target = base + offset;
  if (target < 0 || target > s->bytes->size()) return -1;
  s->pos = target;
  return s->pos;
}

sf_count_t read_cb(void* ptr, sf_count_t count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  const sf_count_t left = s->bytes->size() - s->pos;
  const sf_count_t n = qBound<sf_count_t>(0, count, left);
  if (n > 0) std::memcpy(ptr, s->bytes->constData() + s->pos, size_t(n));
  s->pos += n;
  return n;
}

sf_count_t write_cb(const void*, sf_count_t, void*) { return 0; }

sf_count_t tell_cb(void* user) { return static_cast<MemoryStream*>(user)->pos; }

}  // namespace

double AudioPlayer::Pcm::length_seconds() const {
  if (channels <= 0 || sample_rate <= 0) return 0.0;
  return double(samples.size() / qsizetype(2 * channels)) / double(sample_rate);
}

std::optional<AudioPlayer::Pcm> AudioPlayer::decode(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  MemoryStream stream{&bytes};
  SF_VIRTUAL_IO io{length_cb, seek_cb, read_cb, write_cb, tell_cb};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &stream);
  if (!file) return std::nullopt;
  // The header is the file's word: check it before any buffer is sized from it.
  if (info.channels < 1 || info.channels > MAX_CHANNELS || info.samplerate < 1 ||
      info.samplerate > MAX_SAMPLE_RATE) {
    sf_close(file);
    return std::nullopt;
  }
  Pcm pcm;
  pcm.channels = info.channels;
  pcm.sample_rate = info.samplerate;
  const qsizetype frame_bytes = qsizetype(2) * info.channels;
  std::vector<short> chunk(size_t(CHUNK_FRAMES) * size_t(info.channels));
  // The frame count in the header may lie (or be unknown for MP3): read until the data ends.
  while (pcm.samples.size() + frame_bytes * CHUNK_FRAMES <= MAX_DECODED_BYTES) {
    const sf_count_t got = sf_readf_short(file, chunk.data(), CHUNK_FRAMES);
    if (got <= 0) break;
    pcm.samples.append(reinterpret_cast<const char*>(chunk.data()), qsizetype(got) * frame_bytes);
    if (got < CHUNK_FRAMES) break;
  }
  sf_close(file);
  return pcm;
}

AudioPlayer::AudioPlayer(QObject* parent) : QObject(parent) {}

AudioPlayer::~AudioPlayer() {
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
  if (_playing == playing) return;
  _playing = playing;
  emit playing_changed(playing);
}
