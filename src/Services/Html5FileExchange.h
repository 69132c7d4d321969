#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

class BrowserBridge;

// The browser build's file picker and leave-page guard, through the page that hosts the program.
// With an inactive bridge (the desktop) every operation returns at once. A pick waits for the
// window's focus, then a short delay, then polls the page until the browser has read the file;
// a newer pick ends the older wait, so a file is never opened twice.
class Html5FileExchange : public QObject {
  Q_OBJECT
 public:
  static Html5FileExchange& instance();
  explicit Html5FileExchange(BrowserBridge* bridge, QObject* parent = nullptr);

  // The page's functions and variables: setUnsavedChanges, the leave-page guard, upload_image
  // and upload_shader with canceled, fileType, fileName and fileData.
  static const char* const PAGE_SCRIPT;
  // Waits of a pick (tests shorten them).
  int focus_delay_ms = 500;
  int poll_interval_ms = 1000;

  // Runs the page script once (browser build only).
  void ready();
  // Lets the user pick an image or project file and opens it; with load_directly false an image
  // is only decoded and announced through image_loaded.
  void load_image(bool load_directly = true);
  // Lets the user pick a shader; its text goes to shader_picked (the shader effect dialog).
  void load_shader();
  // The main window calls this whenever it gets the focus.
  void notify_focus_in() { emit in_focus(); }

 signals:
  void in_focus();
  void image_loaded(const QVariantMap& info);
  void shader_picked(const QString& code, const QString& name);

 private:
  void _after_focus(int pick, bool shader, bool load_directly);
  void _poll(int pick, bool shader, bool load_directly);
  void _deliver(const QByteArray& data, bool load_directly);
  BrowserBridge* _bridge;
  bool _script_defined = false;
  // The number of the latest pick: a wait that sees a newer one ends.
  int _pick = 0;
};
