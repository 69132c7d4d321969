/*
 * Builds the page that edits the canvas grids and keeps each edit in the hub's config cache. The
 * stored list is the one source of truth: handlers read it with read_grids_list, change it, write
 * it back with store_grids_list and hand the same list to Global::update_grids. The count slider
 * adds or drops records and their numbered select buttons, and set_grid_selected picks which
 * record the fields show and edit. The _loading flag keeps a load from counting as an edit. In the
 * constructor the first full selection comes last, once the restore buttons exist.
 */
#include "Preferences/GridPreferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVector2D>
#include <algorithm>

#include "Platform/Color.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Preferences/PreferenceControl.h"
#include "Preferences/RestoreDefaultButton.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

const QString kPreferences = QStringLiteral("preferences");
const QString kGrids = QStringLiteral("grids");

bool is_dictionary(const QVariant& v) {
  return v.userType() == qMetaTypeId<VariantDictionary>() || v.typeId() == QMetaType::QVariantMap;
}

// A QVariantMap has string keys, so grid number 3 comes out of this conversion as the text "3";
// read_grids_list parses such keys back to numbers.
VariantDictionary to_dictionary(const QVariant& v) {
  if (v.userType() == qMetaTypeId<VariantDictionary>()) return v.value<VariantDictionary>();
  VariantDictionary d;
  const QVariantMap map = v.toMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it) d.insert(it.key(), it.value());
  return d;
}

// The size may be a QPoint (the defaults) or a QVector2D (after a slider edit). Fractions are cut
// toward zero, so 7.9 becomes 7.
QPoint to_point(const QVariant& v) {
  if (v.typeId() == QMetaType::QPoint) return v.toPoint();
  const QVector2D p = v.value<QVector2D>();
  return QPoint(int(p.x()), int(p.y()));
}

}  // namespace

// Ten colours for new grids, indexed by grid number: grid 1 gets white, grid 2 yellow. The QRgb
// constructor ignores the alpha bits, so the colours are opaque although their top byte is zero.
// The lookup in _on_grids_count_value_changed stops at index 9 and must follow any change in
// length; later grids keep the default black.
const QList<QColor>& GridPreferences::INITIAL_GRID_COLORS() {
  static const QList<QColor> colors{QColor(QRgb(0x000000)), QColor(QRgb(0xffffff)), QColor(QRgb(0xffff00)), QColor(QRgb(0x00ff00)),
                                    QColor(QRgb(0x0000ff)), QColor(QRgb(0xbebebe)), QColor(QRgb(0xffa500)), QColor(QRgb(0xffc0cb)),
                                    QColor(QRgb(0xa0522d)), QColor(QRgb(0xff7f50))};
  return colors;
}

// The keys and values match the grid_preferences table in the constructor. Keep both in step: the
// restore buttons compare against the table, so a different value here would make a fresh grid
// look already edited.
VariantDictionary GridPreferences::create_default_properties() {
  VariantDictionary d;
  d.insert(QStringLiteral("grid_type"), qint64(Global::CARTESIAN));
  d.insert(QStringLiteral("grid_size"), QPoint(2, 2));
  d.insert(QStringLiteral("grid_offset"), QPoint(0, 0));
  d.insert(QStringLiteral("grid_draw_over_tile_mode"), false);
  d.insert(QStringLiteral("is_pixelated"), false);
  d.insert(QStringLiteral("y_separated"), false);
  d.insert(QStringLiteral("grid_color"), QVariant::fromValue(Color(0, 0, 0, 1)));
  return d;
}

// With no dictionary in the cache the result is a single default grid. Otherwise the entries are
// filtered, sorted by number and renumbered by position: keys 7, "2" and 0 end up at positions 2,
// 1 and 0. The list is empty when no entry passes, so callers check their index against its size.
QList<VariantDictionary> GridPreferences::read_grids_list() {
  const QVariant stored = Global::instance().config_cache.get_value(kPreferences, kGrids);
  if (!is_dictionary(stored)) return {create_default_properties()};
  QList<QPair<qint64, VariantDictionary>> numbered;
  for (const auto& [key, value] : to_dictionary(stored).entries) {
    bool ok = key.typeId() == QMetaType::LongLong || key.typeId() == QMetaType::Int;
    qint64 n = key.toLongLong();
    if (key.typeId() == QMetaType::QString) n = key.toString().toLongLong(&ok);
    if (!ok || n < 0 || !is_dictionary(value)) continue;
    numbered.append({n, to_dictionary(value)});
  }
  // A stable sort keeps entries with equal numbers, such as 1 and "1", in their stored order.
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<VariantDictionary> list;
  for (const auto& [n, record] : numbered) {
    if (list.size() >= MAX_GRIDS) break;
    list.append(record);
  }
  return list;
}

// Rewrites the keys as 0 to n-1, which closes gaps left by dropped records. This changes the
// config cache; the file is written later, by PreferencesDialog::write_config.
void GridPreferences::store_grids_list(const QList<VariantDictionary>& list) {
  VariantDictionary d;
  for (qsizetype i = 0; i < list.size(); ++i) d.entries.append({qint64(i), QVariant::fromValue(list[i])});
  Global::instance().config_cache.set_value(kPreferences, kGrids, QVariant::fromValue(d));
}

static QVariant dictionary_variant(const QList<VariantDictionary>& list) {
  VariantDictionary d;
  for (qsizetype i = 0; i < list.size(); ++i) d.entries.append({qint64(i), QVariant::fromValue(list[i])});
  return QVariant::fromValue(d);
}

GridPreferences::GridPreferences(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GridOptions"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  // Column 1 stays free here; the loop at the end of the constructor puts the restore buttons
  // there. The controls must be direct children of this page, or control() will not find them.
  const auto add_row = [&](const QString& label_text, QWidget* control) {
    auto* label = new QLabel(label_text, this);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 2);
    ++row;
    return label;
  };

  grids_count_slider = new ValueSlider(this);
  grids_count_slider->setObjectName(QStringLiteral("GridsCount"));
  grids_count_slider->set_min_value(1);
  grids_count_slider->set_max_value(MAX_GRIDS);
  grids_count_slider->set_step(1);
  grids_count_slider->set_value(1);
  add_row(tr("Grids visible:"), grids_count_slider);
  grids_select_container = new QWidget(this);
  grids_select_container->setObjectName(QStringLiteral("GridsSelectContainer"));
  auto* flow = new QHBoxLayout(grids_select_container);
  flow->setContentsMargins(0, 0, 0, 0);
  // The stretch stays the last item and add_remove_select_button inserts in front of it, which
  // keeps the buttons packed together at the start of the row.
  flow->addStretch(1);
  add_row(tr("Editing grid:"), grids_select_container);

  auto* type = new QComboBox(this);
  type->setObjectName(QStringLiteral("GridType"));
  const QStringList type_names{tr("Rectangular"), tr("Isometric"), tr("Hexagonal Pointy Top"), tr("Hexagonal Flat Top")};
  // The item data, 0 to 3, is the number stored as grid_type and compared with Global::ISOMETRIC,
  // so the order of these names is part of the saved format.
  for (int i = 0; i < type_names.size(); ++i) type->addItem(type_names[i], qint64(i));
  add_row(tr("Grid type:"), type);
  for (const char* name : {"GridSizeValue", "GridOffsetValue"}) {
    auto* v2 = new ValueSliderV2(this);
    v2->setObjectName(QLatin1String(name));
    v2->set_step(1);
    v2->set_min_value(QVector2D(QLatin1String(name) == QLatin1String("GridSizeValue") ? 1 : -MAX_GRID_SIDE,
                                QLatin1String(name) == QLatin1String("GridSizeValue") ? 1 : -MAX_GRID_SIDE));
    v2->set_max_value(QVector2D(MAX_GRID_SIDE, MAX_GRID_SIDE));
    add_row(QLatin1String(name) == QLatin1String("GridSizeValue") ? tr("Grid size:") : tr("Grid offset:"), v2);
  }
  const QList<QPair<const char*, QString>> toggles{{"GridDrawOverTileMode", tr("Draw over Tile Mode:")},
                                                   {"GridPixelated", tr("Pixelated:")},
                                                   {"GridYSeperated", tr("Separate rows:")}};
  for (const auto& [name, text] : toggles) {
    auto* box = new QCheckBox(tr("On"), this);
    box->setObjectName(QLatin1String(name));
    add_row(text, box);
  }
  auto* color = new widgets::ColorPickerButton(this);
  color->setObjectName(QStringLiteral("GridColor"));
  add_row(tr("Grid color:"), color);

  // Each row ties a record key to a control's object name, the property kind that
  // PreferenceControl understands and the default. The object names must match those set above
  // letter for letter.
  grid_preferences = {
      {"grid_type", "GridType", "selected", qint64(Global::CARTESIAN)},
      {"grid_size", "GridSizeValue", "value", QPoint(2, 2)},
      {"grid_offset", "GridOffsetValue", "value", QPoint(0, 0)},
      {"grid_draw_over_tile_mode", "GridDrawOverTileMode", "button_pressed", false},
      {"is_pixelated", "GridPixelated", "button_pressed", false},
      {"y_separated", "GridYSeperated", "button_pressed", false},
      {"grid_color", "GridColor", "color", QVariant::fromValue(Color(0, 0, 0, 1))},
  };

  // Set-up: the key exists from the first opening on.
  const QList<VariantDictionary> list = read_grids_list();
  store_grids_list(list);
  connect(grids_count_slider, &ValueSlider::value_changed, this, &GridPreferences::_on_grids_count_value_changed);
  // With the slot connected, moving the slider from 1 to the stored count creates the select
  // buttons. A count of 1 is the value the slider already has, so button 0 is then added by hand;
  // the duplicate check in add_remove_select_button makes a second request harmless.
  grids_count_slider->set_value(double(list.size()));
  if (list.size() == 1) add_remove_select_button(0);
  for (const GridPreference& pref : grid_preferences) {
    QWidget* c = control(pref.node_path);
    if (!c) continue;
    auto* button = new RestoreDefaultButton(this);
    button->setObjectName(QStringLiteral("RestoreDefaultButton_") + pref.prop_name);
    button->setting_name = pref.prop_name;
    button->value_type = pref.value_type;
    button->default_value = pref.default_value;
    button->node = c;
    int index = grid->indexOf(c), r = 0, col = 0, rs = 0, cs = 0;
    grid->getItemPosition(index, &r, &col, &rs, &cs);
    grid->addWidget(button, r, 1);
    restore_buttons.append(button);
    // The record is updated first, then the control shows the default with its signals blocked, so
    // the handler runs once per click.
    connect(button, &QAbstractButton::clicked, this, [this, pref, button, c] {
      _on_grid_pref_value_changed(pref.default_value, pref, button);
      PreferenceControl::set_value(c, pref.value_type, pref.default_value);
    });
    PreferenceControl::on_change(c, pref.value_type, [this, pref, button](const QVariant& v) {
      _on_grid_pref_value_changed(v, pref, button);
    });
    PreferenceControl::hide_presets(c);
  }
  set_grid_selected(0);
}

QWidget* GridPreferences::control(const QString& node_path) const {
  return findChild<QWidget*>(node_path, Qt::FindDirectChildrenOnly);
}

QList<QWidget*> GridPreferences::selector_buttons() const {
  return grids_select_container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// Makes n the edited grid, repaints the select buttons and loads the record. The index must be set
// before the load, because load_grid_ui goes through the change handler, which writes to the
// record at _grid_selected.
void GridPreferences::set_grid_selected(int n) {
  _grid_selected = n;
  const QList<QWidget*> buttons = selector_buttons();
  for (QWidget* b : buttons) {
    // A tint: the selected button as it is (white), the others multiplied by dim grey.
    const bool selected = b->objectName() == QString::number(n);
    const QColor tint = selected ? QColor(Qt::white) : QColor(105, 105, 105);
    // Starting from the application's palette, not the button's own, keeps repeated calls from
    // darkening it further. Dim grey scales a channel by 105/255, about 0.41, so 240 becomes 99.
    QPalette p = QApplication::palette(b);
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Button}) {
      const QColor c = p.color(role);
      p.setColor(role, QColor::fromRgbF(c.redF() * tint.redF(), c.greenF() * tint.greenF(), c.blueF() * tint.blueF(), c.alphaF()));
    }
    b->setPalette(p);
    b->setProperty("selected_grid", selected);
  }
  const QList<VariantDictionary> list = read_grids_list();
  if (n >= 0 && n < list.size()) {
    load_grid_ui(list[n]);
    manage_button_disabling(list[n]);
  }
}

// Shows the record in the controls, then runs the change handler once per field to set the restore
// buttons. A key the record lacks is skipped in both passes, so its control keeps its earlier
// value.
void GridPreferences::load_grid_ui(const VariantDictionary& grid_data) {
  _loading = true;
  for (const GridPreference& pref : grid_preferences) {
    QWidget* c = control(pref.node_path);
    if (!c) continue;
    QVariant v = grid_data.value(pref.prop_name);
    if (!v.isValid()) continue;
    PreferenceControl::set_value(c, pref.value_type, v);
  }
  // Must be cleared before the second pass, as _on_grid_pref_value_changed returns at once while
  // it is set.
  _loading = false;
  // Every field reports its value, so the buttons follow the record.
  const QList<VariantDictionary> list = read_grids_list();
  for (RestoreDefaultButton* b : restore_buttons) {
    const GridPreference* pref = nullptr;
    for (const GridPreference& p : grid_preferences) {
      if (p.prop_name == b->setting_name) pref = &p;
    }
    if (!pref || !grid_data.value(pref->prop_name).isValid()) continue;
    _on_grid_pref_value_changed(grid_data.value(pref->prop_name), *pref, b);
  }
}

// Pixelated is offered for isometric grids alone, and separate rows needs an isometric grid that
// is also pixelated. The ticks stay as they are; just the enabled state and the caption change.
void GridPreferences::manage_button_disabling(const VariantDictionary& grid_data) {
  auto* pixelated = qobject_cast<QCheckBox*>(control(QStringLiteral("GridPixelated")));
  auto* separated = qobject_cast<QCheckBox*>(control(QStringLiteral("GridYSeperated")));
  if (!pixelated || !separated) return;
  const bool iso = grid_data.value(QStringLiteral("grid_type")).toLongLong() == Global::ISOMETRIC;
  const bool pix = grid_data.value(QStringLiteral("is_pixelated")).toBool();
  pixelated->setEnabled(iso);
  separated->setEnabled(iso && pix);
  for (QCheckBox* box : {pixelated, separated}) box->setText(box->isEnabled() ? tr("On") : tr("Disabled"));
}

void GridPreferences::add_remove_select_button(int grid_idx, bool remove) {
  auto* layout = static_cast<QHBoxLayout*>(grids_select_container->layout());
  if (remove) {
    // An immediate delete, so the button is gone from selector_buttons() as soon as this returns.
    if (QWidget* b = grids_select_container->findChild<QWidget*>(QString::number(grid_idx),
                                                                 Qt::FindDirectChildrenOnly))
      delete b;
    return;
  }
  if (grids_select_container->findChild<QWidget*>(QString::number(grid_idx), Qt::FindDirectChildrenOnly)) return;
  auto* button = new QPushButton(QString::number(grid_idx), grids_select_container);
  button->setObjectName(QString::number(grid_idx));
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
  layout->insertWidget(layout->count() - 1, button);
  connect(button, &QPushButton::clicked, this, [this, grid_idx] { set_grid_selected(grid_idx); });
}

void GridPreferences::disable_restore_default_button(RestoreDefaultButton* button, bool disable) {
  if (!button) return;
  button->setEnabled(!disable);
  button->setCursor(disable ? Qt::ArrowCursor : Qt::PointingHandCursor);
  button->setToolTip(disable ? QString() : tr("Restore default value"));
}

// The path of a field edit: read the list, change one key of the selected record, update the
// canvas grids, set the restore button and store the list. A slider reports QVector2D where the
// default is a QPoint; values_equal allows for that.
void GridPreferences::_on_grid_pref_value_changed(const QVariant& value, const GridPreference& pref,
                                                  RestoreDefaultButton* button) {
  if (_loading) return;
  Global& g = Global::instance();
  QList<VariantDictionary> list = read_grids_list();
  if (_grid_selected >= 0 && _grid_selected < list.size()) {
    VariantDictionary& record = list[_grid_selected];
    QVariant v = value;
    if (pref.prop_name == QLatin1String("grid_type")) v = qint64(value.toLongLong());
    record.insert(pref.prop_name, v);
    g.update_grids(dictionary_variant(list));
    disable_restore_default_button(button, PreferenceControl::values_equal(v, pref.default_value));
  }
  store_grids_list(list);
  manage_button_disabling(_grid_selected >= 0 && _grid_selected < list.size() ? list[_grid_selected]
                                                                                : VariantDictionary());
}

// Grows or trims the list to match the slider. From one 2x2 grid, a count of 3 adds grid 1 at 4x4
// in white and grid 2 at 8x8 in yellow, each doubling its predecessor up to MAX_GRID_SIDE.
// Lowering the count discards the records, so raising it again starts from new ones.
void GridPreferences::_on_grids_count_value_changed(double value) {
  const int count = std::clamp(int(value), 1, MAX_GRIDS);
  const int last = count - 1;
  QList<VariantDictionary> list = read_grids_list();
  const int buttons = int(selector_buttons().size());
  if (last >= buttons) {
    for (int k = buttons; k < count; ++k) {
      if (k >= list.size()) {
        VariantDictionary record = create_default_properties();
        if (k >= 1 && k - 1 < list.size()) {
          const QPoint size = to_point(list[k - 1].value(QStringLiteral("grid_size"), QPoint(2, 2)));
          record.insert(QStringLiteral("grid_size"),
                        QPoint(std::min(size.x() * 2, MAX_GRID_SIDE), std::min(size.y() * 2, MAX_GRID_SIDE)));
          if (k < 10)
            record.insert(QStringLiteral("grid_color"),
                          QVariant::fromValue(Color::from_qcolor(INITIAL_GRID_COLORS()[k])));
        }
        list.append(record);
      }
      add_remove_select_button(k);
    }
  } else {
    for (int k = int(list.size()) - 1; k >= count; --k) {
      list.removeAt(k);
      add_remove_select_button(k, true);
    }
    // Covers buttons beyond the end of the list; for those already deleted above the call finds
    // nothing.
    for (int k = buttons - 1; k >= count; --k) add_remove_select_button(k, true);
  }
  // Store before selecting: set_grid_selected reads the list from the cache again. If grid 4 was
  // selected and two grids remain, grid 1 becomes selected.
  store_grids_list(list);
  Global::instance().update_grids(dictionary_variant(list));
  set_grid_selected(std::min(_grid_selected, last));
}
