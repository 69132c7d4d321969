#pragma once

#include <QByteArray>

#include "Classes/Layers/BaseLayer.h"

// A sound that starts at a frame. The bytes are kept exactly as they came (MP3 or WAV); they
// are decoded only to learn the length.
class AudioLayer : public BaseLayer {
  Q_OBJECT
 public:
  static inline const QString AUDIO_TYPE_MP3 = QStringLiteral("AudioStreamMP3");
  static inline const QString AUDIO_TYPE_WAV = QStringLiteral("AudioStreamWAV");

  explicit AudioLayer(Project* project, const QString& name = QString());

  QByteArray audio() const { return _audio; }
  // Accepts WAV or MP3 bytes (false and no change otherwise); an empty array clears the sound.
  bool set_audio(const QByteArray& bytes);
  int playback_frame() const { return _playback_frame; }
  void set_playback_frame(int frame);
  // Seconds from the first frame to the sound's start (negative when it starts earlier).
  double playback_position() const;

  double get_audio_length() const { return _length; }
  QString get_audio_type() const { return _type; }
  // Length in seconds of WAV or MP3 bytes and their kind text; nullopt when neither decodes.
  static std::optional<std::pair<double, QString>> probe_audio(const QByteArray& bytes);

  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  int get_layer_type() const override { return 4; }
  std::shared_ptr<BaseCel> new_empty_cel() override;
  void set_name_to_default(int number) override;

 signals:
  void audio_changed();
  void playback_frame_changed();

 private:
  QByteArray _audio;
  QString _type;
  double _length = -1.0;
  int _playback_frame = 0;
};
