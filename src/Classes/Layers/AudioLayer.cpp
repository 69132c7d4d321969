/*
 * Keeps a sound's bytes together with its kind and length, and works out when the sound starts on
 * the timeline. set_audio is the one place that changes the three, and it lets probe_audio decode
 * the bytes first, so they always describe the same sound. The start is stored as a frame number,
 * and playback_position turns it into seconds from the project's frames and fps.
 */
#include "Classes/Layers/AudioLayer.h"

#include <QCoreApplication>

#include "Classes/Cels/AudioCel.h"
#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Platform/SoundFileReader.h"

AudioLayer::AudioLayer(Project* project_, const QString& name_) : BaseLayer(project_) {
  if (!name_.isEmpty()) set_name(name_);
}

std::optional<std::pair<double, QString>> AudioLayer::probe_audio(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  const SoundFileReader reader(bytes);
  if (!reader.file()) return std::nullopt;
  const SF_INFO& info = reader.info();
  const int major = info.format & SF_FORMAT_TYPEMASK;
  std::optional<std::pair<double, QString>> result;
  // The rate check guards the division: 441000 frames at 44100 per second give 10 seconds.
  if (info.samplerate > 0 && info.frames >= 0) {
    const double seconds = double(info.frames) / double(info.samplerate);
    // Other formats that the library can decode, such as FLAC, leave the result empty and are
    // refused.
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64) {
      result = std::make_pair(seconds, AUDIO_TYPE_WAV);
    } else if (major == SF_FORMAT_MPEG) {
      result = std::make_pair(seconds, AUDIO_TYPE_MP3);
    }
  }
  return result;
}

bool AudioLayer::set_audio(const QByteArray& bytes) {
  if (bytes.isEmpty()) {
    _audio.clear();
    _type.clear();
    // -1 means no sound, as distinct from a sound of length 0.
    _length = -1.0;
    emit audio_changed();
    return true;
  }
  // Probing comes before any field changes, so refused bytes keep the old sound and emit no
  // signal.
  const auto probed = probe_audio(bytes);
  if (!probed) return false;
  _audio = bytes;
  _length = probed->first;
  _type = probed->second;
  emit audio_changed();
  return true;
}

void AudioLayer::set_playback_frame(int frame) {
  _playback_frame = frame;
  emit playback_frame_changed();
}

double AudioLayer::playback_position() const {
  if (!project) return 0.0;
  const double fps = project->fps();
  // Frame -12 at 24 fps gives -0.5 seconds.
  if (_playback_frame < 0) return -double(-_playback_frame) / fps;
  const int count = int(project->frames.size());
  if (_playback_frame < count) return project->frames[_playback_frame]->position_in_seconds(*project, 0);
  // Past the last frame: the whole animation plus one base frame per missing frame.
  double total = 0.0;
  for (const auto& frame : project->frames) total += frame->get_duration_in_seconds(fps);
  // With 10 frames and start frame 12 at 24 fps, 2/24 of a second is added to the total.
  return total + double(_playback_frame - count) / fps;
}

QVariantMap AudioLayer::serialize() const {
  QVariantMap record = BaseLayer::serialize();
  record["type"] = get_layer_type();
  record["playback_frame"] = _playback_frame;
  // The kind is written for the record only: deserialize ignores it, and set_audio finds it again
  // from the bytes.
  record["audio_type"] = _type;
  return record;
}

void AudioLayer::deserialize(const QVariantMap& record) {
  BaseLayer::deserialize(record);
  if (record.contains("playback_frame")) _playback_frame = record.value("playback_frame").toInt();
}

std::shared_ptr<BaseCel> AudioLayer::new_empty_cel() {
  auto cel = std::make_shared<AudioCel>();
  cel->project = project;
  return cel;
}

void AudioLayer::set_name_to_default(int number) {
  set_name(QCoreApplication::translate("AudioLayer", "Audio") + " " + QString::number(number));
}
