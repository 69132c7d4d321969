/*
 * Exports a job as a video by driving FFmpeg up to three times: frames to silent video, sounds to
 * one mix, then both into the final file. Each run takes its input from a temporary folder that
 * lives as long as write(). Before the silent video is in place a failure makes write() return
 * false; after that every path returns true, and a sound problem costs only the sound. The static
 * helpers build the text FFmpeg reads, and their numbering must agree with the files write()
 * creates.
 */
#include "Classes/AnimationExporters/VideoExporter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>

#include "Classes/AnimationExporters/Ffmpeg.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Project.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"

namespace {

// Pads but never cuts: with 4 digits, 7 becomes "0007" and 12345 stays "12345". The picture files
// and the concat list both get their names here, so they need the same digit count.
QString padded(qint64 number, int digits) { return QString::number(number).rightJustified(digits, '0'); }

QString failed(int code, const QString& text) {
  return VideoExporter::tr("File failed to save. Error code %1 (%2)").arg(code).arg(text);
}

// A new file beside `output` with its extension (the program picks the container by it). It is made
// as any new file is, under the user's umask, so the video renamed over the output gets the mode every
// other export gets; over an existing output it takes that file's mode, as a saved file does.
QString file_beside(const QString& output, QString* error) {
  const QFileInfo info(output);
  // An output named just ".mp4" has an empty base name and gets "video" instead.
  const QString stem = info.completeBaseName().isEmpty() ? QStringLiteral("video") : info.completeBaseName();
  QString reason;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = QDir(info.absolutePath())
                             .filePath(QStringLiteral(".%1.%2.%3")
                                           .arg(stem)
                                           .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'))
                                           .arg(info.suffix()));
    QFile file(name);
    // NewOnly makes the open fail when the name is taken, so an existing file is never emptied.
    // The file stays behind empty to hold the name until FFmpeg writes into it.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      file.close();
      if (info.exists()) QFile::setPermissions(name, QFile::permissions(output));
      return name;
    }
    reason = file.errorString();
    // Only a name clash is worth another random number; a missing folder or a denied permission
    // would fail again, so the loop ends.
    if (QFileInfo::exists(name)) continue;
    break;
  }
  *error = failed(ProjectFileReader::ERR_FILE_CANT_OPEN, reason);
  return {};
}

// std::filesystem::rename replaces an existing target, which QFile::rename refuses to do.
// file_beside() puts the source in the target's folder, so no move across file systems is needed.
bool rename_over(const QString& from, const QString& to) {
  std::error_code ec;
  std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
  return !ec;
}

void log_failure(const QString& what, int code, const QString& output) {
  qWarning().noquote() << what << "exit code" << code;
  const QStringList lines = output.trimmed().split('\n');
  if (!lines.isEmpty() && !lines.last().isEmpty()) qWarning().noquote() << lines.last();
}

}  // namespace

QString VideoExporter::duration_text(double seconds) { return QString::number(seconds, 'g', 15); }

// Durations {0.5, 0.25} list 0001.png with 0.5, 0002.png with 0.25, then 0002.png again. The names
// are relative and FFmpeg resolves them against the list's own folder, so the list has to lie
// beside the pictures.
QByteArray VideoExporter::concat_list(const QList<double>& durations, int digits) {
  QByteArray list;
  for (qsizetype i = 0; i < durations.size(); ++i) {
    list += "file '" + padded(i + 1, digits).toUtf8() + ".png'\n";
    list += "duration " + duration_text(durations[i]).toUtf8() + '\n';
  }
  // The last picture once more, so its duration is honoured.
  if (!durations.isEmpty()) list += "file '" + padded(durations.size(), digits).toUtf8() + ".png'\n";
  return list;
}

// Starts {500, -1200} give
// "[0]adelay=500:all=1[0a];[1]atrim=start=1.2,asetpts=PTS-STARTPTS,adelay=0:all=1[1a];[0a][1a]amix=inputs=2[a]".
// Resetting the timestamps after the cut moves the rest of the sound to time zero. write() maps
// the final label [a], so the two must match.
QString VideoExporter::audio_filter(const QList<qint64>& starts_ms) {
  QString filter;
  for (qsizetype n = 0; n < starts_ms.size(); ++n) {
    const qint64 start = starts_ms[n];
    if (start >= 0) {
      filter += QStringLiteral("[%1]adelay=%2:all=1[%1a];").arg(n).arg(start);
    } else {
      filter += QStringLiteral("[%1]atrim=start=%2,asetpts=PTS-STARTPTS,adelay=0:all=1[%1a];")
                    .arg(n)
                    .arg(duration_text(double(-start) / 1000.0));
    }
  }
  for (qsizetype n = 0; n < starts_ms.size(); ++n) filter += QStringLiteral("[%1a]").arg(n);
  filter += QStringLiteral("amix=inputs=%1[a]").arg(starts_ms.size());
  return filter;
}

bool VideoExporter::write(const ExportJob& job, QString* error) {
  QString unused;
  // Lets the code below assign to *error without null checks. `unused` serves again at the mux,
  // where a failure must not reach the caller as an error.
  if (!error) error = &unused;
  error->clear();
  if (job.paths.isEmpty() || job.images.isEmpty()) {
    *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, tr("nothing to write"));
    return false;
  }
  const QString program = Ffmpeg::program();
  const QString output = QFileInfo(job.paths.first()).absoluteFilePath();
  if (QFileInfo(output).isDir()) {
    *error = failed(ProjectFileReader::ERR_FILE_CANT_OPEN, tr("%1 is a folder").arg(output));
    return false;
  }
  const int digits = 4;
  QTemporaryDir temp;
  if (!temp.isValid()) {
    *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, temp.errorString());
    return false;
  }
  const QDir dir(temp.path());

  // 1. and 2. The frames and their list.
  QList<double> durations;
  double video_length = 0.0;
  for (qsizetype i = 0; i < job.images.size(); ++i) {
    const QString name = padded(i + 1, digits) + QStringLiteral(".png");
    QImageWriter writer(dir.filePath(name), "png");
    // Uncompressed pictures are quick to write but need disk space close to their raw pixel size.
    writer.setCompression(0);
    if (!writer.write(job.images[i])) {
      *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, writer.errorString());
      return false;
    }
    const double duration = i < job.durations.size() ? job.durations[i] : 1.0;
    durations.append(duration);
    video_length += duration;
    if (job.frame_done) job.frame_done();
  }
  const QString list_path = dir.filePath(QStringLiteral("input.txt"));
  {
    QFile list(list_path);
    const QByteArray text = concat_list(durations, digits);
    if (!list.open(QIODevice::WriteOnly) || list.write(text) != text.size()) {
      *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, list.errorString());
      return false;
    }
  }

  // 3. and 4. The silent video, beside the output until the program succeeded.
  const QString video = file_beside(output, error);
  if (video.isEmpty()) return false;
  QString log;
  // "-y" is required because file_beside() has already created the target. Passthrough keeps the
  // frame times from the list instead of repeating or dropping frames to reach a constant rate.
  const int code = Ffmpeg::run(program,
                               {"-y", "-f", "concat", "-safe", "0", "-i", Ffmpeg::file_argument(list_path),
                                "-fps_mode", "passthrough", Ffmpeg::file_argument(video)},
                               &log);
  // On this path *error stays empty and the details go to the log, unlike the earlier failures,
  // which fill it in.
  if (code != 0 || !rename_over(video, output)) {
    QFile::remove(video);
    log_failure(QStringLiteral("The video encoder failed:"), code, log);
    // The caller reports it: "Video failed to export...".
    return false;
  }

  // 5. The sounds.
  QStringList sounds;
  QList<qint64> starts;
  double longest = 0.0;
  if (job.project) {
    for (const auto& layer : job.project->get_all_audio_layers()) {
      const QString type = layer->get_audio_type();
      const bool mp3 = type == AudioLayer::AUDIO_TYPE_MP3;
      if (!mp3 && type != AudioLayer::AUDIO_TYPE_WAV) continue;
      const QString path = dir.filePath(padded(sounds.size() + 1, digits) +
                                        (mp3 ? QStringLiteral(".mp3") : QStringLiteral(".wav")));
      QFile file(path);
      const QByteArray bytes = layer->audio();
      // A sound that cannot be written is left out. `sounds` and `starts` grow only together,
      // after this test, because the filter applies starts[n] to input n.
      if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) continue;
      file.close();
      sounds.append(path);
      // Rounds down on both sides of zero: 1.2345 s becomes 1234 ms and -0.0005 s becomes -1 ms,
      // which audio_filter() treats as a cut.
      starts.append(qint64(std::floor(layer->playback_position() * 1000.0)));
      longest = std::max(longest, layer->get_audio_length());
    }
  }
  if (sounds.isEmpty()) return true;

  // 6. The mix.
  const QString mixed = dir.filePath(QStringLiteral("audio.mp3"));
  QStringList mix_args{"-y"};
  for (const QString& sound : sounds) mix_args << "-i" << Ffmpeg::file_argument(sound);
  mix_args << "-filter_complex" << audio_filter(starts) << "-map"
           << "[a]" << Ffmpeg::file_argument(mixed);
  const int mix_code = Ffmpeg::run(program, mix_args, &log);
  if (mix_code != 0) {
    // The video stays without sound.
    log_failure(QStringLiteral("The sounds could not be mixed:"), mix_code, log);
    return true;
  }

  // 7. The mux, again beside the output: a failure keeps the silent video.
  const QString copy = dir.filePath(QStringLiteral("video.") + QFileInfo(output).suffix());
  if (!QFile::copy(output, copy)) return true;
  const QString muxed = file_beside(output, &unused);
  if (muxed.isEmpty()) return true;
  QStringList mux_args{"-y", "-i", Ffmpeg::file_argument(copy), "-i", Ffmpeg::file_argument(mixed)};
  if (longest > video_length) mux_args << "-shortest";
  // The picture stream is copied as it is, so it is not encoded a second time. The maps take the
  // picture from the first input and the sound from the second.
  mux_args << "-c:v"
           << "copy"
           << "-map"
           << "0:v:0"
           << "-map"
           << "1:a:0" << Ffmpeg::file_argument(muxed);
  const int mux_code = Ffmpeg::run(program, mux_args, &log);
  if (mux_code != 0 || !rename_over(muxed, output)) {
    QFile::remove(muxed);
    log_failure(QStringLiteral("The sound could not be added to the video:"), mux_code, log);
  }
  // 8. The temporary folder goes with `temp`.
  return true;
}
