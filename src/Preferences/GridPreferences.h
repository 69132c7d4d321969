#pragma once

#include <QColor>
#include <QList>
#include <QVariant>
#include <QWidget>

#include "Platform/VariantTypes.h"

class QCheckBox;
class QLabel;
class RestoreDefaultButton;
class ValueSlider;

// The grid page: how many canvas grids there are, which one is edited, and the seven fields of
// that grid. The list is stored as [preferences] "grids" (a dictionary from grid number to grid
// record) and every edit rebuilds the hub's grids.
class GridPreferences : public QWidget {
  Q_OBJECT
 public:
  struct GridPreference {
    QString prop_name;
    QString node_path;
    QString value_type;
    QVariant default_value;
  };

  static const QList<QColor>& INITIAL_GRID_COLORS();
  // The count slider's maximum; a stored list holds at most this many grids.
  static constexpr int MAX_GRIDS = 32;
  static constexpr int MAX_GRID_SIDE = 16384;

  explicit GridPreferences(QWidget* parent = nullptr);

  QList<GridPreference> grid_preferences;
  ValueSlider* grids_count_slider = nullptr;
  QWidget* grids_select_container = nullptr;
  QList<RestoreDefaultButton*> restore_buttons;

  int grid_selected() const { return _grid_selected; }
  void set_grid_selected(int n);

  static VariantDictionary create_default_properties();
  // The stored list, read defensively: records that are not dictionaries are dropped, the rest
  // numbered 0 upward in key order, at most MAX_GRIDS.
  static QList<VariantDictionary> read_grids_list();
  static void store_grids_list(const QList<VariantDictionary>& list);

  void load_grid_ui(const VariantDictionary& grid_data);
  void manage_button_disabling(const VariantDictionary& grid_data);
  void add_remove_select_button(int grid_idx, bool remove = false);
  void disable_restore_default_button(RestoreDefaultButton* button, bool disable);
  void _on_grid_pref_value_changed(const QVariant& value, const GridPreference& pref, RestoreDefaultButton* button);
  void _on_grids_count_value_changed(double value);

  QWidget* control(const QString& node_path) const;
  QList<QWidget*> selector_buttons() const;

 private:
  int _grid_selected = 0;
  bool _loading = false;
};
