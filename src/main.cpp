#include "Main/Main.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "HandleExtensions/Extensions.h"
#include "Main/WindowCommands.h"
#include "Platform/FrameScheduler.h"
#include "Themes/Themes.h"
#include "Services/Global.h"
#include "Services/ExtensionsApi/PanelAPI.h"
#include "Services/OpenSave.h"
#include "Version.h"

namespace {

struct SystemOptions {
  bool headless = false;
  bool quit = false;
  QStringList user_args;
};

// The system options come before "--"; everything after it belongs to the program.
SystemOptions split_arguments(const QStringList& args) {
  SystemOptions out;
  bool after_separator = false;
  for (const QString& arg : args) {
    if (after_separator) {
      out.user_args.append(arg);
    } else if (arg == QLatin1String("--")) {
      after_separator = true;
    } else if (arg == QLatin1String("--headless")) {
      out.headless = true;
    } else if (arg == QLatin1String("--quit")) {
      out.quit = true;
    } else {
      out.user_args.append(arg);
    }
  }
  return out;
}

QStringList raw_arguments(int argc, char* argv[]) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
  return args;
}

// Whether a window system can be reached; without one the program runs as with --headless.
bool display_available() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("offscreen") || platform.startsWith("minimal") || platform.startsWith("vnc"))
    return true;
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD) || defined(Q_OS_NETBSD) || defined(Q_OS_OPENBSD)
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty()) return false;
  if (display.startsWith(':')) {
    // A local display listens on its socket; a stale DISPLAY would make the platform abort.
    QByteArray number = display.mid(1);
    if (const int dot = number.indexOf('.'); dot >= 0) number.truncate(dot);
    return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + QString::fromLatin1(number));
  }
  return true;
#else
  return true;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  SystemOptions options = split_arguments(raw_arguments(argc, argv));
  // The version alone is answered before any window system is touched.
  if (options.user_args.size() == 1 && (options.user_args.first() == QLatin1String("--version") ||
                                        options.user_args.first() == QLatin1String("--kavlen-version"))) {
    std::printf("%s\n", KAVLEN_VERSION);
    return 0;
  }
  if (!options.headless && !display_available()) options.headless = true;
  if (options.headless) qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kavlen"));
  QApplication::setApplicationVersion(QStringLiteral(KAVLEN_VERSION));
  // Qt has taken its own options out of argv by now.
  const QStringList remaining = QCoreApplication::arguments().mid(1);
  options.user_args = split_arguments(remaining).user_args;

  FrameScheduler scheduler;
  scheduler.start();
  Global::instance().current_version = QStringLiteral(KAVLEN_VERSION);

  Main::Options main_options;
  main_options.args = options.user_args;
  main_options.headless = options.headless;
  main_options.quit_after_cli = options.quit;
  Main window(main_options);
  // The manager starts before the window's own steps, so that the scenes of extensions enabled
  // at start exist before the window announces that it has opened.
  auto* extensions = new Extensions(&window);
  QPointer<Extensions> manager(extensions);
  OpenSave::instance().install_extension = [manager](const QString& path) {
    if (manager) manager->ask_to_install(path);
  };
  Extensions::connect_preferences_window(extensions);
  extensions->ready();
  window.ready();
  // Panels that extensions add or remove reach the Window menu.
  PanelAPI::connect_window_menu(window.findChild<WindowCommands*>());
  // The style and the first theme's look, at the stored interface scale.
  if (!main_options.headless) Themes::instance().apply_scale(Global::instance().shrink);
  return QApplication::exec();
}
