#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// A named arrangement of a DockableContainer, kept as a JSON document:
//   {"root": node, "hidden": [names], "floating": [{"name", "x", "y", "width", "height"}],
//    "tabs_visible": bool, "reset_path": text}
// where a node is {"type": "split", "orientation": "horizontal"|"vertical", "ratio": 0..1,
// "first": node, "second": node} or {"type": "tabs", "panels": [names], "current": name}.
class DockableLayout : public QObject {
  Q_OBJECT

 public:
  explicit DockableLayout(QObject* parent = nullptr);
  DockableLayout(const QString& name, const QJsonObject& data, QObject* parent = nullptr);

  QString name() const { return _name; }
  void set_name(const QString& name) { _name = name; }
  QString path() const { return _path; }
  void set_path(const QString& path) { _path = path; }
  // The built-in layout this one came from, for reset(); empty when there is none.
  QString reset_path() const { return _reset_path; }
  void set_reset_path(const QString& path) { _reset_path = path; }
  bool save_on_change() const { return _save_on_change; }
  void set_save_on_change(bool on) { _save_on_change = on; }

  // The arrangement, without name and reset path.
  QJsonObject data() const { return _data; }
  // Replaces the arrangement; emits changed() and, with save_on_change, writes the file.
  void set_data(const QJsonObject& data);

  // Reads a layout file; the name is the file's base name. A damaged or missing file falls back to
  // the reset path (the one in this object when the file cannot say) with a console message.
  // False when neither gave an arrangement.
  bool load(const QString& path);
  // Writes the file atomically; false (with a console message) on failure.
  bool save() const;
  // Takes the arrangement of the reset path; false when there is none or it cannot be read.
  bool reset();
  // A new layout with the same arrangement, name and reset path, not saving on change.
  DockableLayout* copy(QObject* parent = nullptr) const;

  // The whole file document: the arrangement plus the reset path.
  QJsonObject to_json() const;
  // A usable arrangement has a root node of a known type.
  static bool is_valid(const QJsonObject& data);
  static std::optional<QJsonObject> read_file(const QString& path, QString* error = nullptr);

 signals:
  void changed();

 private:
  QString _name;
  QString _path;
  QString _reset_path;
  bool _save_on_change = false;
  QJsonObject _data;
};
