#include "Classes/AnimationExporters/Ffmpeg.h"

#include <QFileInfo>
#include <QProcess>

#include "Services/Global.h"

QString Ffmpeg::program() { return Global::instance().ffmpeg_path; }

int Ffmpeg::run(const QString& program, const QStringList& arguments, QString* output) {
  if (program.isEmpty()) return -1;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted(-1)) return -1;
  process.waitForFinished(-1);
  if (output) *output = QString::fromLocal8Bit(process.readAllStandardError());
  if (process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

bool Ffmpeg::is_installed(const QString& program) {
  return !program.isEmpty() && run(program, {QStringLiteral("-version")}) == 0;
}

QString Ffmpeg::file_argument(const QString& path) {
  return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}
