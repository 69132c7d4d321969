#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Project;

// The command line: files opened by the first pass, options run against the current project by the
// second. Both passes see every argument; only the target after --output is never opened as a file.
class CLI {
  Q_DECLARE_TR_FUNCTIONS(CLI)

 public:
  // A handler that returns a value sets the export request to it.
  using Handler = std::function<std::optional<bool>(Project* project, const QString& next_arg)>;
  struct Option {
    QStringList names;
    Handler handler;
    QString help;
  };

  // Where the first pass sends what it finds.
  struct FileHandlers {
    // False when the file did not open.
    std::function<bool(const QString& path)> open_file;
    std::function<void(const QString& url)> import_lospec_palette;
  };

  struct OptionsResult {
    bool export_requested = false;
    // An unknown option was reported; the program is to quit with status 0.
    bool unknown_option = false;
    // Only meaningful when an export ran.
    bool export_succeeded = true;
  };

  static const QList<Option>& args_list();

  // Sørensen–Dice coefficient over adjacent character pairs.
  static double similarity(const QString& argument, const QString& option);

  // The help page; with ansi, bold and coloured spans become terminal escape sequences.
  static QString help_page(const QString& executable_name, bool ansi);

  // Pass 1. `last_session_project` is cleared when a file argument names it. Returns the file
  // arguments that did not open: refused by the handler, or naming no file while being neither an
  // option nor the value of an option that takes one.
  static QStringList handle_files(const QStringList& args, const FileHandlers& handlers,
                                  QString& last_session_project, const QString& executable_dir,
                                  const QString& pwd);
  // Whether an option asks for an export or a fact about the project: those must not answer for
  // the start-up project when a file that was to be opened did not open.
  static bool asks_about_project(const QStringList& args);
  // Names each file that did not open on standard error.
  static void report_not_opened(const QStringList& not_opened);
  // Pass 2, then the export when an option asked for it. A relative or missing folder in
  // --output is taken from working_dir (empty: the process's current folder).
  static OptionsResult handle_options(const QStringList& args, Project* project,
                                      const QString& working_dir = QString());
  // The folder relative paths resolve against: the last usable rel-dir, else pwd (empty: the
  // process's current folder).
  static QString working_directory(const QStringList& args, const QString& pwd);

  // Every printed line goes here; by default standard output.
  static void set_output(std::function<void(const QString&)> sink);
  static void print(const QString& line);

 private:
  static QList<Option> _build_args_list();
  static QStringList _pairs(const QString& text);
};
