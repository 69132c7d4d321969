/*
 * Declares the selection calls as invokable methods, whose default arguments let a script leave
 * out the trailing ones.
 */
#pragma once

#include <QJSValue>
#include <QObject>

class ExtensionApiHandle;

// The selection of the current project for scripts, through the canvas's selection node.
class SelectionAPI : public QObject {
  Q_OBJECT

 public:
  explicit SelectionAPI(ExtensionApiHandle* api) : _api(api) {}

  Q_INVOKABLE void clear_selection();
  Q_INVOKABLE void select_all();
  Q_INVOKABLE void select_rect(const QJSValue& rect, int operation = 0);
  // With `transform_standby` the transform is left open; the next accepted select_rect,
  // move_selection or resize_selection confirms it before its own work.
  Q_INVOKABLE void move_selection(const QJSValue& destination, bool with_content = true,
                                  bool transform_standby = false);
  Q_INVOKABLE void resize_selection(const QJSValue& new_size, bool with_content = true,
                                    bool transform_standby = false);
  Q_INVOKABLE void invert();
  Q_INVOKABLE void make_brush();
  Q_INVOKABLE QJSValue get_enclosed_image();
  Q_INVOKABLE void copy();
  Q_INVOKABLE void paste(bool in_place = false);
  Q_INVOKABLE void delete_content(bool selected_cels = true);

 private:
  // Not owned; it supplies the engine in which get_enclosed_image creates its handle.
  ExtensionApiHandle* _api;
};
