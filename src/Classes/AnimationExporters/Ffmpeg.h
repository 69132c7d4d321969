#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// The external FFmpeg program, found through the ffmpeg_path preference. It always runs with an argument
// list (never a shell) and to its end; only exit code 0 is success. Paths are handed over as "file:" plus
// the absolute path, so a name that starts with "-" or holds a ":" stays a file name.
namespace Ffmpeg {

// The program from the preferences; empty when none is set.
QString program();

// Runs the program with the arguments and returns its exit code; -1 when it did not start or crashed.
// `output` (when given) receives what it printed to standard error, for the console.
int run(const QString& program, const QStringList& arguments, QString* output = nullptr);

// What a cancellable run needs: a flag that ends the program (checked several times a second) and a
// call made between the checks, on the thread that runs it.
struct RunControl {
  const std::atomic<bool>* cancel = nullptr;
  std::function<void()> tick;
  // Standard output too, for programs that answer there (ffprobe).
  QString* standard_output = nullptr;
};
// As run(), but the program is killed (and waited for) as soon as the flag is set: the result is then
// -2. The program also dies with the thread that started it, so it never outlives the run.
int run(const QString& program, const QStringList& arguments, QString* output, const RunControl& control);
constexpr int CANCELLED = -2;

// Whether the program answers "-version" with exit code 0. False when no path is set.
bool is_installed(const QString& program);

// "file:" plus the absolute path.
QString file_argument(const QString& path);

}  // namespace Ffmpeg
