/*
 * Opens a video as a project. import_video() chains two halves: read_frames() does the FFmpeg work
 * and yields plain images and sound bytes, and make_project() builds the project from them. Before
 * anything is decoded, probe() measures the video and refusal() compares it with the project's
 * limits; the extracted pictures are then checked again by their real sizes. Cancelling goes
 * through one atomic flag in the Control, which is handed to every FFmpeg run and also read
 * between pictures.
 */
#include "Classes/AnimationExporters/VideoImporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "Classes/AnimationExporters/Ffmpeg.h"
#include "Classes/Frame.h"
#include "Classes/ImageImporter.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Platform/ImageOps.h"

namespace {

// ffprobe when it stands beside the encoder (as every FFmpeg build installs it), else empty.
QString probe_program(const QString& encoder) {
  const QFileInfo info(encoder);
  // A bare name such as "ffmpeg" is found through the search path and gives no folder to look in,
  // so the encoder itself will do the measuring.
  if (!info.isAbsolute()) return {};
  const QFileInfo probe(info.dir().filePath(QStringLiteral("ffprobe")));
  return probe.isFile() && probe.isExecutable() ? probe.filePath() : QString();
}

// Gives -1 for text that is no number, such as "N/A", and for numbers too large for 64 bits, so a
// failed reading differs from a real 0.
qint64 to_count(const QString& text) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? v : -1;
}

double to_seconds(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : -1.0;
}

VideoImporter::Probe from_ffprobe(const QString& program, const QString& path,
                                  const std::atomic<bool>* cancel) {
  VideoImporter::Probe probe;
  QString out, err;
  Ffmpeg::RunControl control;
  control.cancel = cancel;
  control.standard_output = &out;
  // Packets are counted, never decoded: a stream claiming huge pictures costs nothing here.
  const int code = Ffmpeg::run(program,
                               {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                                "stream=width,height,nb_read_packets,duration:format=duration", "-of",
                                "default=noprint_wrappers=1", Ffmpeg::file_argument(path)},
                               &err, control);
  if (code == Ffmpeg::CANCELLED) {
    probe.error = VideoImporter::tr("Cancelled.");
    return probe;
  }
  int width = -1, height = -1;
  for (const QString& line : out.split('\n')) {
    const QString key = line.section('=', 0, 0).trimmed();
    const QString value = line.section('=', 1);
    // Clamped before narrowing: 5000000000 would otherwise wrap to 705032704 and look like a
    // plausible width.
    if (key == QLatin1String("width")) width = int(std::min<qint64>(to_count(value), INT_MAX));
    if (key == QLatin1String("height")) height = int(std::min<qint64>(to_count(value), INT_MAX));
    if (key == QLatin1String("nb_read_packets")) probe.frames = to_count(value);
    // The key can appear for the stream and for the container; the first usable value wins. A
    // stream's "N/A" gives -1, so a later "12.5" from the container still fills it in.
    if (key == QLatin1String("duration") && probe.duration < 0) probe.duration = to_seconds(value);
  }
  // A missing frame count is no error here; refusal() turns it down with its own message.
  if (code != 0 || width <= 0 || height <= 0) {
    probe.error = VideoImporter::tr("The video could not be measured (the probe ended with %1).").arg(code);
    return probe;
  }
  probe.size = QSize(width, height);
  return probe;
}

VideoImporter::Probe from_encoder(const QString& program, const QString& path,
                                  const std::atomic<bool>* cancel) {
  VideoImporter::Probe probe;
  QString err;
  Ffmpeg::RunControl control;
  control.cancel = cancel;
  // The stream copied to nowhere: the encoder reads every packet without decoding one, and reports the
  // input's size and duration and the packets it passed on.
  const int code = Ffmpeg::run(program,
                               {"-hide_banner", "-nostdin", "-i", Ffmpeg::file_argument(path), "-map",
                                "0:v:0", "-c", "copy", "-f", "null", "-"},
                               &err, control);
  if (code == Ffmpeg::CANCELLED) {
    probe.error = VideoImporter::tr("Cancelled.");
    return probe;
  }
  // In "Video: h264 (avc1 / 0x31637661), yuv420p, 1920x1080" this finds 1920 and 1080. The tag
  // does not match, since the width must begin with a digit from 1 to 9 and follow neither a word
  // character nor a dot.
  static const QRegularExpression size_re(
      QStringLiteral(R"(Stream #0:\d+\S*: Video: .*?(?<![\w.])([1-9]\d{0,8})x([1-9]\d{0,8})(?!\w))"));
  static const QRegularExpression frames_re(QStringLiteral(R"(frame=\s*(\d+))"));
  static const QRegularExpression duration_re(QStringLiteral(R"(Duration: (\d+):(\d\d):(\d\d(?:\.\d+)?))"));
  // The input's streams come before "Stream mapping"; the output's (the same size) after.
  const QString input = err.section(QStringLiteral("Stream mapping"), 0, 0);
  const QRegularExpressionMatch size = size_re.match(input);
  // Progress is printed repeatedly, so the last match is the total: "frame= 10" followed by
  // "frame= 48" leaves 48. The whole text is searched because these lines come after the stream
  // mapping.
  QRegularExpressionMatchIterator frames = frames_re.globalMatch(err);
  while (frames.hasNext()) probe.frames = to_count(frames.next().captured(1));
  const QRegularExpressionMatch duration = duration_re.match(input);
  if (duration.hasMatch()) {
    // "00:01:02.50" becomes 0 + 60 + 2.5 = 62.5 seconds.
    probe.duration = duration.captured(1).toDouble() * 3600 + duration.captured(2).toDouble() * 60 +
                     duration.captured(3).toDouble();
  }
  if (code != 0 || !size.hasMatch()) {
    probe.error = VideoImporter::tr("The video could not be measured (the encoder ended with %1).").arg(code);
    return probe;
  }
  probe.size = QSize(int(std::min<qint64>(to_count(size.captured(1)), INT_MAX)),
                     int(std::min<qint64>(to_count(size.captured(2)), INT_MAX)));
  return probe;
}

}  // namespace

VideoImporter::Probe VideoImporter::probe(const QString& program, const QString& path,
                                          const std::atomic<bool>* cancel) {
  if (program.isEmpty()) {
    Probe none;
    none.error = tr("No video encoder is set in the preferences.");
    return none;
  }
  // Either route fills the same Probe, so callers need not know which program did the measuring.
  const QString ffprobe = probe_program(program);
  return ffprobe.isEmpty() ? from_encoder(program, path, cancel) : from_ffprobe(ffprobe, path, cancel);
}

// An empty result means the video may be imported. The order matters: the size has to pass before
// it is multiplied out, and the count has to be positive before it is compared.
QString VideoImporter::refusal(const Probe& probe) {
  if (!probe.ok()) return probe.error;
  const QSize s = probe.size;
  if (!ImageOps::is_valid_size(s.width(), s.height())) {
    return tr("The video's frames (%1 × %2) are larger than %3 pixels on a side.")
        .arg(s.width())
        .arg(s.height())
        .arg(ImageOps::MAX_SIDE);
  }
  if (probe.frames <= 0) return tr("The video's frames could not be counted.");
  const qint64 limit = Project::max_document_image_bytes;
  const qint64 frame_bytes = qint64(s.width()) * s.height() * 4;
  // Dividing the limit avoids the overflow that multiplying by a huge claimed count could cause. A
  // 1920×1080 frame takes 8294400 bytes, so a limit of 1 GiB would admit 129 frames and refuse
  // 130.
  if (probe.frames > limit / frame_bytes) {
    return tr("The video has %1 frames of %2 × %3 (%4 s): more than the %5 MB of pictures a project may "
              "hold.")
        .arg(probe.frames)
        .arg(s.width())
        .arg(s.height())
        .arg(probe.duration >= 0 ? QString::number(probe.duration, 'f', 2) : QStringLiteral("?"))
        .arg(limit >> 20);
  }
  return {};
}

VideoImporter::Frames VideoImporter::read_frames(const QString& path, Control* control) {
  Frames result;
  Control local;
  // Callers without a Control get a local one that nobody cancels, which spares null checks
  // further down.
  if (!control) control = &local;
  const QString program = Ffmpeg::program();
  const Probe measured = probe(program, path, &control->cancel);
  // Looked at before refusal(), or the "Cancelled." text from the probe would come back as an
  // error.
  if (control->cancel.load()) {
    result.cancelled = true;
    return result;
  }
  result.error = refusal(measured);
  if (!result.error.isEmpty()) return result;

  QTemporaryDir temp;
  if (!temp.isValid()) {
    result.error = tr("No temporary folder for the video: %1").arg(temp.errorString());
    return result;
  }
  const QDir dir(temp.path());
  control->frames_expected = int(std::min<qint64>(measured.frames, INT_MAX));
  Ffmpeg::RunControl run;
  run.cancel = &control->cancel;
  // The pictures come out numbered from 1: looking for the next names costs a few look-ups a tick,
  // however many were written.
  int written = 0;
  // Ffmpeg::run() calls this on the thread that is blocked in it, so `written` needs no lock.
  // After 7 pictures it looks for 0008.png; the padding has to match the %04d pattern given to
  // FFmpeg.
  run.tick = [control, &dir, &written] {
    while (QFileInfo::exists(dir.filePath(QString::number(written + 1).rightJustified(4, '0') + ".png")))
      ++written;
    control->frames_written = written;
  };
  // Never more pictures than were counted and accepted.
  const int code =
      Ffmpeg::run(program,
                  {"-y", "-nostdin", "-i", Ffmpeg::file_argument(path), "-frames:v",
                   QString::number(measured.frames), Ffmpeg::file_argument(dir.filePath("%04d.png"))},
                  nullptr, run);
  if (code == Ffmpeg::CANCELLED) {
    result.cancelled = true;
    return result;
  }
  if (code != 0) {
    result.error = tr("The video could not be read (the encoder ended with %1).").arg(code);
    return result;
  }

  // The frames in name order, sized from their headers first.
  const QStringList names = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  QSize size;
  for (const QString& name : names) {
    const QSize s = QImageReader(dir.filePath(name)).size();
    if (!s.isValid()) continue;
    if (!ImageOps::is_valid_size(s.width(), s.height())) {
      result.error = tr("The video's frames are larger than %1 pixels on a side.").arg(ImageOps::MAX_SIDE);
      return result;
    }
    // Width and height grow separately: pictures of 640×480 and 480×640 give a project size of
    // 640×640.
    size = size.expandedTo(s);
  }
  if (size.isEmpty()) {
    result.error = tr("The video has no frames that could be read.");
    return result;
  }
  const qint64 frame_bytes = qint64(size.width()) * size.height() * 4;
  // Repeats the limit with the files really produced, at the largest size found, because the first
  // check relied on the probe's figures. It comes before any picture is decoded.
  if (frame_bytes * names.size() > Project::max_document_image_bytes) {
    result.error = tr("The video has too many frames to open (%1 of %2 × %3).")
                       .arg(names.size())
                       .arg(size.width())
                       .arg(size.height());
    return result;
  }
  for (const QString& name : names) {
    if (control->cancel.load()) {
      result.cancelled = true;
      return result;
    }
    const QString file = dir.filePath(name);
    const QImage image(file);
    // Each file goes as soon as it is loaded, so the disk does not keep the full set while memory
    // fills with the same pictures.
    QFile::remove(file);
    if (!image.isNull()) result.images.append(image);
  }
  if (result.images.isEmpty()) {
    result.error = tr("The video has no frames that could be read.");
    return result;
  }
  result.size = size;

  // The sound track; a video without one simply makes no file.
  const QString audio = dir.filePath(QStringLiteral("audio.mp3"));
  Ffmpeg::RunControl sound;
  sound.cancel = &control->cancel;
  const int sound_code = Ffmpeg::run(
      program, {"-y", "-nostdin", "-i", Ffmpeg::file_argument(path), "-vn", Ffmpeg::file_argument(audio)},
      nullptr, sound);
  if (sound_code == Ffmpeg::CANCELLED) {
    result.cancelled = true;
    // make_project() goes by whether there are images, so they have to be dropped for a cancelled
    // import to yield no project.
    result.images.clear();
    return result;
  }
  // Apart from cancelling, the exit code is not looked at: when the file cannot be opened, the
  // sound stays empty and the import still succeeds.
  QFile file(audio);
  if (file.open(QIODevice::ReadOnly)) result.audio = file.readAll();
  return result;
}

// Takes the frames by value so that it can release them while it works. An error or a cancellation
// from read_frames() is passed on, and a result without images gets no project.
VideoImporter::Result VideoImporter::make_project(const QString& path, Frames frames) {
  Result result;
  result.cancelled = frames.cancelled;
  result.error = frames.error;
  if (frames.images.isEmpty()) {
    if (result.error.isEmpty() && !result.cancelled)
      result.error = tr("The video has no frames that could be read.");
    return result;
  }
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{},
                                           QFileInfo(path).completeBaseName(), frames.size);
  auto layer = std::make_shared<PixelLayer>(project.get());
  layer->set_name_to_default(0);
  project->layers.append(layer);
  for (QImage& image : frames.images) {
    ImageImporter::image_as_new_frame(*project, image, 0, false);
    // Drops this list's hold on the pixels once the frame is made, instead of keeping every source
    // picture until the end.
    image = QImage();
  }
  // The images may all have failed to become frames; a project without frames is not handed out.
  if (project->frames.isEmpty()) {
    result.error = tr("The video has no frames that could be read.");
    return result;
  }
  result.project = project;
  result.audio = frames.audio;
  return result;
}

VideoImporter::Result VideoImporter::import_video(const QString& path, Control* control) {
  return make_project(path, read_frames(path, control));
}
