#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <memory>

class BaseLayer;
class LayerEffect;
class LayerEffectButton;
class Project;
class QCheckBox;
class QFrame;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Edits the current layer's list of non-destructive shader effects: adds them from templates,
// switches them on and off, edits their parameters, re-orders them by dragging a row's header,
// deletes them and bakes one into the layer's pixels ("Apply"). Every change of the list is an
// undoable edit; the switches and parameter edits are changes without history.
class LayerEffectsSettings : public QDialog {
  Q_OBJECT

 public:
  explicit LayerEffectsSettings(QWidget* parent = nullptr);

  // The dialog under `window` (made on first use) shown for the current layer.
  static LayerEffectsSettings* open_for(QWidget* window);

  // The templates: the built-in effects (whose shader loads), then one per user shader file.
  QList<std::shared_ptr<LayerEffect>> effects;
  QCheckBox* enabled_switch = nullptr;
  QToolButton* add_button = nullptr;
  QMenu* add_menu = nullptr;

  // The template's index of a built-in name, -1 when it is not offered.
  int template_index(const QString& name) const;
  // A template for a user shader file (category "Loaded"); false when it does not load.
  bool add_user_template(const QString& file_path);

  // "Add layer effect": a duplicate of the template appended to the current layer.
  void add_effect(int template_index);
  // "Delete layer effect".
  void delete_effect(int index);
  // "Re-arrange layer effect": one step even when the order stays the same.
  void rearrange_effect(int from_index, int to_index);
  // "Apply layer effect": renders the effect into every cel of the layer (each distinct image
  // once, with its first frame's values) and removes it, as one step. When a render fails nothing
  // changes, the effect stays and the error dialog says why; returns false then.
  bool apply_effect(int index);
  static void move_effect(BaseLayer* layer, int from_index, int to_index);

  int row_count() const { return int(_rows.size()); }
  QWidget* row(int index) const { return _rows.value(index); }
  // Folds a row's parameters out (or in).
  void set_row_expanded(int index, bool expanded);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  Project* _project() const;
  BaseLayer* _layer() const;
  void _add_template(const QString& name, const QString& shader_path, const QString& category);
  void _rebuild_menu();
  void _build_rows();
  void _clear_rows();
  void _add_row(int index);
  void _set_param(const std::shared_ptr<LayerEffect>& effect, const QString& name, const QVariant& value);
  void _set_enabled(const std::shared_ptr<LayerEffect>& effect, bool on);
  void _on_highlight(LayerEffectButton* target, const QRect& band);

  QList<QWidget*> _rows;
  QVBoxLayout* _rows_layout = nullptr;
  QScrollArea* _scroll = nullptr;
  QFrame* _highlight = nullptr;
  QMetaObject::Connection _layer_connection;
};
