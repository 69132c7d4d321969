/*
 * Runs an external program to its end and collects its exit code and printed text. The shorter
 * run() and is_installed() both end up in the run() that takes a RunControl, which blocks the
 * calling thread. Its loop drains the pipes, looks at the cancel flag and calls tick, in that
 * order.
 */
#include "Classes/AnimationExporters/Ffmpeg.h"

#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>

#include <csignal>
#endif

#include "Classes/SessionContext.h"

QString Ffmpeg::program() { return SessionContext::get().ffmpeg_path(); }

int Ffmpeg::run(const QString& program, const QStringList& arguments, QString* output) {
  return run(program, arguments, output, RunControl{});
}

int Ffmpeg::run(const QString& program, const QStringList& arguments, QString* output,
                const RunControl& control) {
  if (program.isEmpty()) return -1;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // A program that asks a question reads end of file at once instead of waiting for an answer.
  process.setStandardInputFile(QProcess::nullDevice());
  if (!control.standard_output) process.setStandardOutputFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
  // Should this program end in any way, the encoder goes with it instead of running on alone.
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
  process.start();
  if (!process.waitForStarted(-1)) return -1;
  QByteArray err, out;
  bool cancelled = false;
  // Both pipes are drained while it runs: a chatty program must never block on a full pipe.
  while (!process.waitForFinished(control.cancel || control.tick ? 100 : -1)) {
    // waitForFinished() also returns false for a process that has already ended; without this test
    // the loop could go on forever.
    if (process.state() == QProcess::NotRunning) break;
    err += process.readAllStandardError();
    if (control.standard_output) out += process.readAllStandardOutput();
    if (control.cancel && control.cancel->load()) {
      cancelled = true;
      process.kill();
      process.waitForFinished(-1);
      break;
    }
    if (control.tick) control.tick();
  }
  // Picks up what arrived between the last drain and the exit.
  err += process.readAllStandardError();
  if (output) *output = QString::fromLocal8Bit(err);
  if (control.standard_output)
    *control.standard_output = QString::fromUtf8(out + process.readAllStandardOutput());
  // Tested before the exit status, because a killed process does not count as a normal exit and
  // would be reported as -1.
  if (cancelled) return CANCELLED;
  if (process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

bool Ffmpeg::is_installed(const QString& program) {
  return !program.isEmpty() && run(program, {QStringLiteral("-version")}) == 0;
}

QString Ffmpeg::file_argument(const QString& path) {
  return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}
