/*
 * Handles the command line: handle_files opens the files named in the arguments, and
 * handle_options applies the options to a project and exports it if asked. One table of names,
 * handlers and help texts serves the lookup, the suggestions for mistyped options and the help
 * page. A handler receives the argument after its option, writes its setting into the project or
 * the shared Export instance, and returns a value only to change whether an export is wanted. The
 * export therefore waits until all options have been read. Lines for the user go through print,
 * whose target can be replaced.
 */
#include "Main/CLI.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Services/Export.h"
#include "Services/Global.h"
#include "Version.h"

namespace {

// Created on first use and empty until set_output is called; while it is empty, print writes to
// stdout.
std::function<void(const QString&)>& output_sink() {
  static std::function<void(const QString&)> sink;
  return sink;
}

// A prefix without a dash: the folder follows in the same argument, or in a later one if this one
// names no folder.
const QString kRelDir = QStringLiteral("rel-dir=");

bool is_whole_number(const QString& text, int* value) {
  // Surrounding blanks are refused here, as toInt() would accept them.
  if (text.isEmpty() || text.trimmed() != text) return false;
  bool ok = false;
  const int v = text.toInt(&ok);
  // Written only on success, so the caller's variable keeps its value when the text is no number.
  if (ok && value) *value = v;
  return ok;
}

QString current_version() {
  const QString version = Global::instance().current_version;
  return version.isEmpty() ? QStringLiteral(KAVLEN_VERSION) : version;
}

bool stdout_has_colour() {
  const QByteArray term = qgetenv("TERM");
  // Output sent to a file or a pipe gets no escape codes.
  return isatty(fileno(stdout)) && !term.isEmpty() && term != "dumb";
}

std::optional<bool> print_version(Project*, const QString&) {
  CLI::print(current_version());
  return std::nullopt;
}

std::optional<bool> print_size(Project* project, const QString&) {
  const QSize s = project->size();
  CLI::print(QStringLiteral("(%1, %2)").arg(s.width()).arg(s.height()));
  return std::nullopt;
}

std::optional<bool> print_framecount(Project* project, const QString&) {
  CLI::print(QString::number(project->frames.size()));
  return std::nullopt;
}

// The value asks handle_options for an export; the handlers that return nullopt leave an earlier
// request standing.
std::optional<bool> request_export(Project*, const QString&) { return true; }

std::optional<bool> request_spritesheet(Project*, const QString&) {
  Export::instance().current_tab = Export::SPRITESHEET;
  return true;
}

// Carries the working folder from handle_options to set_output_path, because the common handler
// signature has no place for it.
QString& options_working_dir() {
  static QString dir;
  return dir;
}

std::optional<bool> set_output_path(Project* project, const QString& path) {
  // The option came last, without a value: the former target stays.
  if (path.isEmpty()) return std::nullopt;
  // Splits at the last separator of either kind. "out/walk.v2.gif" gives the folder "out", the
  // name "walk.v2" and the format for "gif".
  const int slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  const QString file = path.mid(slash + 1);
  const QString dir = slash < 0 ? QString() : path.left(slash);
  const int dot = file.lastIndexOf('.');
  project->file_name = dot < 0 ? file : file.left(dot);
  // A folder given without a root is taken from the working folder, as the files are.
  const QString base = options_working_dir().isEmpty() ? QDir::currentPath() : options_working_dir();
  // A folder containing a backslash is kept as written and not joined to the working folder.
  project->export_directory_path = dir.isEmpty() ? QDir::cleanPath(base)
                                                 : (QDir::isRelativePath(dir) && !dir.contains('\\')
                                                        ? QDir::cleanPath(QDir(base).filePath(dir))
                                                        : dir);
  project->file_format = Export::get_file_format_from_extension(dot < 0 ? QString() : file.mid(dot + 1));
  return std::nullopt;
}

std::optional<bool> set_scale(Project*, const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  // Zero or a negative size would make an export without pixels: such a scale is refused.
  // Beyond an int the percentage cannot be held.
  if (!ok || !std::isfinite(value) || value <= 0.0 || value * 100.0 >= double(INT_MAX)) return std::nullopt;
  // A whole percentage; the small bias keeps 1.15 at 115 despite its binary form.
  Export::instance().resize = int(std::floor(value * 100.0 + 1e-9));
  return std::nullopt;
}

// `frame` is a zero-based index that the callers have clamped to the project. Choosing a frame
// also switches the export to the selected frames.
void select_frame(Project* project, int frame) {
  project->selected_cels.append(QPoint(frame, project->current_layer));
  project->change_cel(frame);
  Export::instance().frame_current_tag = Export::SELECTED_FRAMES;
}

std::optional<bool> set_frames(Project* project, const QString& text) {
  if (text.isEmpty() || project->frames.isEmpty()) return std::nullopt;
  const int last_index = int(project->frames.size()) - 1;
  const QStringList parts = text.split('-');
  // The user counts frames from 1, the project from 0. With 10 frames, "2-4" selects the indices 1
  // to 3, "3-" runs from 2 to 9 because an unreadable bound keeps its default, and "0-99" is
  // clamped to 0 to 9.
  if (text.contains('-') && parts.size() >= 2) {
    project->selected_cels.clear();
    int first = 0;
    int last = last_index;
    int value = 0;
    if (is_whole_number(parts[0], &value)) first = value - 1;
    if (is_whole_number(parts[1], &value)) last = value - 1;
    first = std::clamp(first, 0, last_index);
    last = std::clamp(last, 0, last_index);
    for (int f = first; f <= last; ++f) select_frame(project, f);
    return std::nullopt;
  }
  int n = 0;
  // "3" selects index 2, and a number beyond the end selects the last frame. Text that is no
  // number leaves the earlier selection alone.
  if (is_whole_number(text, &n)) {
    project->selected_cels.clear();
    select_frame(project, std::clamp(n - 1, 0, last_index));
  }
  return std::nullopt;
}

std::optional<bool> set_direction(Project*, const QString& text) {
  Export& ex = Export::instance();
  const QString arg = text.toLower();
  // Words match by part and in any case, so "Ping-Pong" reaches the third branch through "ping".
  if (arg == QStringLiteral("0") || arg.contains(QStringLiteral("forward"))) {
    ex.direction = Export::FORWARD;
  } else if (arg == QStringLiteral("1") || arg.contains(QStringLiteral("backward"))) {
    ex.direction = Export::BACKWARDS;
  } else if (arg == QStringLiteral("2") || arg.contains(QStringLiteral("ping"))) {
    ex.direction = Export::PING_PONG;
  } else {
    // An unknown or missing value keeps the direction and prints the current one.
    CLI::print(Export::direction_name(ex.direction));
  }
  return std::nullopt;
}

std::optional<bool> print_help(Project*, const QString&) {
  const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  CLI::print(CLI::help_page(exe.isEmpty() ? QStringLiteral("kavlen") : exe, stdout_has_colour()));
  return std::nullopt;
}

// For table entries that need no action in handle_options. `rel-dir=` is read by handle_files and
// working_directory and is listed for the help page.
std::optional<bool> nothing(Project*, const QString&) { return std::nullopt; }

}  // namespace

// Each row holds the names, the handler and the help text; a new row is enough for the lookup, the
// suggestions and the help page.
QList<CLI::Option> CLI::_build_args_list() {
  return {
      {{kRelDir}, nothing, tr("(Default='PWD') The directory using which relative paths are resolved.")},
      {{QStringLiteral("--version"), QStringLiteral("--kavlen-version")},
       print_version,
       tr("Prints current Kavlen version")},
      {{QStringLiteral("--size")}, print_size, tr("Prints size of the given project")},
      {{QStringLiteral("--framecount")}, print_framecount, tr("Prints total frames in the current project")},
      {{QStringLiteral("--export"), QStringLiteral("-e")},
       request_export,
       tr("Indicates given project should be exported")},
      {{QStringLiteral("--spritesheet"), QStringLiteral("-s")},
       request_spritesheet,
       tr("Indicates given project should be exported as spritesheet")},
      {{QStringLiteral("--output"), QStringLiteral("-o")},
       set_output_path,
       tr("[path] Name of output file (with extension)")},
      {{QStringLiteral("--scale")}, set_scale, tr("[integer] Scales up the export image by a number")},
      {{QStringLiteral("--frames"), QStringLiteral("-f")},
       set_frames,
       tr("[integer-integer] Used to specify frame range")},
      {{QStringLiteral("--direction"), QStringLiteral("-d")},
       set_direction,
       tr("[0, 1, 2] Specifies direction")},
      {{QStringLiteral("--json")},
       [](Project*, const QString&) -> std::optional<bool> {
         Export::instance().export_json = true;
         return std::nullopt;
       },
       tr("Export the JSON data of the project")},
      {{QStringLiteral("--split-layers")},
       [](Project*, const QString&) -> std::optional<bool> {
         Export::instance().split_layers = true;
         return std::nullopt;
       },
       tr("Each layer exports separately")},
      {{QStringLiteral("--sheet_layers_as_separate_files")},
       [](Project*, const QString&) -> std::optional<bool> {
         Export::instance().sheet_layers_as_separate_files = true;
         return std::nullopt;
       },
       tr("Spritesheets in split layer mode will export multiple files for each layer.")},
      {{QStringLiteral("--help"), QStringLiteral("-h"), QStringLiteral("-?")},
       print_help,
       tr("Displays this help page")},
      {{QStringLiteral("--scene")}, nothing, tr("Used internally by the runtime; it has no effect here.")},
  };
}

const QList<CLI::Option>& CLI::args_list() {
  // Built once, on the first call, so the help texts keep the language set at that time.
  // handle_options stores pointers to the handlers in this list, which stay valid because it is
  // static and never changed.
  static const QList<Option> list = _build_args_list();
  return list;
}

QStringList CLI::_pairs(const QString& text) {
  QStringList pairs;
  // "--size" gives "--", "-s", "si", "iz" and "ze"; a text shorter than two characters gives none.
  for (int i = 0; i + 1 < text.size(); ++i) pairs.append(text.mid(i, 2));
  return pairs;
}

double CLI::similarity(const QString& argument, const QString& option) {
  if (argument == option) return 1.0;
  // Without this test, two texts of one character each would lead to a division of zero by zero.
  if (argument.size() < 2 || option.size() < 2) return 0.0;
  const QStringList a = _pairs(argument);
  const QStringList b = _pairs(option);
  QSet<QString> in_option(b.begin(), b.end());
  int hits = 0;
  for (const QString& pair : a) {
    if (in_option.contains(pair)) ++hits;
  }
  // The Dice coefficient over pairs of letters. "--sise" and "--size" have five pairs each and
  // share "--", "-s" and "si", so the result is 2 * 3 / 10 = 0.6.
  return 2.0 * hits / double(a.size() + b.size());
}

QString CLI::help_page(const QString& executable_name, bool ansi) {
  const auto span = [ansi](const QString& text, const char* code) {
    // The closing code resets all attributes, so each span stands alone and spans are not nested.
    return ansi ? QStringLiteral("\x1b[%1m%2\x1b[0m").arg(QLatin1String(code), text) : text;
  };
  const auto bold = [&](const QString& t) { return span(t, "1"); };
  const auto orange = [&](const QString& t) { return span(t, "38;5;208"); };
  const auto green = [&](const QString& t) { return span(t, "32"); };
  const auto bold_green = [&](const QString& t) { return span(t, "1;32"); };
  const QString rule = QString(73, '=');

  QStringList lines;
  lines << QString() << ' ' + rule << QString();
  lines << tr("Help for Kavlen's CLI.") << QString() << tr("Usage:");
  lines << '\t' + bold(executable_name) + ' ' + orange(QStringLiteral("[SYSTEM OPTIONS]")) +
               QStringLiteral(" -- ") + green(QStringLiteral("[USER OPTIONS]")) +
               QStringLiteral(" [FILES]...");
  lines << QString() << tr("Use -h in place of [SYSTEM OPTIONS] to see [SYSTEM OPTIONS].")
        << tr("Or use -h in place of [USER OPTIONS] to see [USER OPTIONS].");
  lines << QString() << tr("some useful ") + bold(QStringLiteral("[SYSTEM OPTIONS]")) + tr(" are:");
  lines << orange(QStringLiteral("--headless")) + QStringLiteral("     ") + tr("Run in headless mode.");
  lines << orange(QStringLiteral("--quit")) + QStringLiteral("         ") +
               tr("Close kavlen after current command.");
  lines << QString() << QString() << bold(QStringLiteral("[USER OPTIONS]")) + ':' << QString()
        << tr("(The terms in [ ] reflect the valid type for corresponding argument).");
#ifdef Q_OS_WIN
  lines
      << tr("NOTE: If your files are using relative paths (e.g. example.kvl instead of path/to/example.kvl) "
            "it is recommended to set") +
             ' ' + green(QStringLiteral("rel-dir='%CD%'")) + tr(" (for Windows).");
#else
  lines << QString();
#endif
  // Taken from the same table as the lookup, so the page lists every option that is accepted.
  for (const Option& option : args_list()) {
    lines << bold_green(option.names.join(QStringLiteral(", "))) + QStringLiteral("\t\t") + option.help;
  }
  lines << rule;
  return lines.join('\n');
}

QStringList CLI::handle_files(const QStringList& args, const FileHandlers& handlers,
                              QString& last_session_project, const QString& executable_dir,
                              const QString& pwd) {
  // Options whose next argument is a value. It is needed only to keep such a value out of the list
  // of files that could not be opened; `--output` is missing because its value is skipped outright
  // below.
  static const QStringList takes_value{QStringLiteral("--scale"), QStringLiteral("--frames"),
                                       QStringLiteral("-f"), QStringLiteral("--direction"),
                                       QStringLiteral("-d")};
  QStringList not_opened;
  QString working_dir;
  bool searching_dir = false;
  bool after_output = false;
  bool option_value = false;
  for (const QString& arg : args) {
    // Saved before `option_value` is overwritten: the flag set by the previous argument describes
    // this one.
    const bool is_value = option_value;
    option_value = takes_value.contains(arg);
    // The export's target is no input: a re-run must not open its own earlier output.
    if (after_output) {
      after_output = false;
      continue;
    }
    if (arg == QStringLiteral("--output") || arg == QStringLiteral("-o")) {
      after_output = true;
      continue;
    }
    // A palette link ends the walk, so later arguments are neither opened nor reported.
    if (arg.startsWith(QStringLiteral("lospec-palette://"))) {
      if (handlers.import_lospec_palette) handlers.import_lospec_palette(arg);
      return not_opened;
    }
    // After a `rel-dir=` that names no folder, each following argument is tried as the folder
    // until one fits, and none of them is opened as a file. For "rel-dir=" followed by "/tmp", the
    // second argument becomes the working folder.
    if (arg.startsWith(kRelDir) || searching_dir) {
      const QString dir = arg.startsWith(kRelDir) ? arg.mid(kRelDir.size()) : arg;
      if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        searching_dir = true;
        working_dir.clear();
      } else {
        searching_dir = false;
        working_dir = dir;
      }
      continue;
    }
    QString path = arg;
    if (QDir::isRelativePath(arg)) {
      // The executable's folder is tried first, so a file there wins over one of the same name in
      // the working folder. A `rel-dir=` affects only the files named after it.
      path = QDir(executable_dir).filePath(arg);
      if (!QFileInfo(path).isFile()) path = QDir(working_dir.isEmpty() ? pwd : working_dir).filePath(arg);
    }
    if (!QFileInfo(path).isFile()) {
      // Options and their values name no file; anything else was meant as one.
      if (!arg.startsWith('-') && !is_value) not_opened.append(arg);
      continue;
    }
    path = QDir::cleanPath(path);
    // Clearing the caller's variable shows that the last session's project was named here and need
    // not be opened again. Absolute paths are compared, so two spellings of one path match.
    if (!last_session_project.isEmpty() &&
        QFileInfo(path).absoluteFilePath() == QFileInfo(last_session_project).absoluteFilePath()) {
      last_session_project.clear();
    }
    // Without a handler the file is neither opened nor reported.
    if (handlers.open_file && !handlers.open_file(path)) not_opened.append(arg);
  }
  return not_opened;
}

bool CLI::asks_about_project(const QStringList& args) {
  static const QStringList options{QStringLiteral("--export"),      QStringLiteral("-e"),
                                   QStringLiteral("--spritesheet"), QStringLiteral("-s"),
                                   QStringLiteral("--size"),        QStringLiteral("--framecount")};
  // Whole arguments are compared, so "--export=x" does not count.
  return std::any_of(args.begin(), args.end(), [](const QString& arg) { return options.contains(arg); });
}

void CLI::report_not_opened(const QStringList& not_opened) {
  for (const QString& arg : not_opened) {
    const QString line = tr("Could not open \"%1\": nothing was exported or printed.").arg(arg);
    // Goes to stderr, apart from the values that print writes to stdout.
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

QString CLI::working_directory(const QStringList& args, const QString& pwd) {
  QString working_dir;
  bool searching_dir = false;
  for (const QString& arg : args) {
    if (!arg.startsWith(kRelDir) && !searching_dir) continue;
    const QString dir = arg.startsWith(kRelDir) ? arg.mid(kRelDir.size()) : arg;
    // Follows the same rule as handle_files, but over all arguments: the last `rel-dir=` decides,
    // and one that names no folder discards the earlier choice until a folder follows.
    searching_dir = dir.isEmpty() || !QFileInfo(dir).isDir();
    working_dir = searching_dir ? QString() : dir;
  }
  if (!working_dir.isEmpty()) return QDir(working_dir).absolutePath();
  // `pwd` is returned as given; only a folder from `rel-dir=` is made absolute here.
  return pwd.isEmpty() ? QDir::currentPath() : pwd;
}

CLI::OptionsResult CLI::handle_options(const QStringList& args, Project* project,
                                       const QString& working_dir) {
  OptionsResult result;
  // Without a project no option is handled, not even `--help`, and the default result is returned.
  if (!project) return result;
  // Has to be set before the loop, as set_output_path reads it when its option comes up.
  options_working_dir() = working_dir;
  // The list keeps the table's order for the suggestions, which a QHash would not; the hash serves
  // the exact lookup.
  QList<QPair<QString, const Handler*>> lookup;
  QHash<QString, const Handler*> by_name;
  for (const Option& option : args_list()) {
    for (const QString& name : option.names) {
      lookup.append({name, &option.handler});
      by_name.insert(name, &option.handler);
    }
  }
  for (int i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    // Files and option values are passed over here; a handler has already received its value
    // through `next`.
    if (!arg.startsWith('-')) continue;
    const QString next = i + 1 < args.size() ? args[i + 1] : QString();
    if (const Handler* handler = by_name.value(arg)) {
      // Only a returned value changes the request, so in "-e --scale 2" the scale leaves the
      // export wanted.
      if (const std::optional<bool> request = (*handler)(project, next)) result.export_requested = *request;
      continue;
    }
    const QString rule(10, '=');
    print(rule);
    print(tr("Unknown option: %1").arg(arg));
    for (const auto& [name, handler] : lookup) {
      // With this threshold "--sise" (0.6) brings up "--size".
      if (similarity(arg, name) >= 0.4) print(tr("Similar option: %1").arg(name));
    }
    print(rule);
    // An unknown option withdraws an export already asked for and ends the walk, but settings made
    // by earlier options remain.
    result.export_requested = false;
    result.unknown_option = true;
    return result;
  }
  // Runs after the loop, so "-e -o out.png" and "-o out.png -e" do the same.
  if (result.export_requested) result.export_succeeded = Export::instance().external_export(project);
  return result;
}

// An empty function brings back the output to stdout.
void CLI::set_output(std::function<void(const QString&)> sink) { output_sink() = std::move(sink); }

void CLI::print(const QString& line) {
  if (output_sink()) {
    output_sink()(line);
    return;
  }
  std::fputs(line.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  // Flushed line by line, so a reader at the other end of a pipe gets each line at once.
  std::fflush(stdout);
}
