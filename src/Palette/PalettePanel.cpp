/*
 * The panel turns clicks, drops, menu picks and dialog results into changes of the registry's
 * current palette, then shows the outcome. A handler first asks whether the palette is recorded:
 * if so, it builds a PropertyEdit of do and undo steps and commits it, and the redraw follows from
 * the project's properties_changed signal; if not, it changes the palette at once and redraws by
 * itself. Selector rows and palette names are tied by two maps that must be rebuilt whenever the
 * list of palettes changes. The colour popup spans several calls: a double click sets the swatch
 * index, showing the popup opens an edit, colour changes preview live, and hiding commits.
 */
#include "Palette/PalettePanel.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QMenu>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Palette/CreatePaletteDialog.h"
#include "Palette/EditPaletteDialog.h"
#include "Palette/PaletteGrid.h"
#include "Platform/BrowserBridge.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "Tools/Tools.h"

using widgets::ColorPicker;
using widgets::ColorPickerButton;
using widgets::ColorPickerShapeArea;

namespace {

const QString kIconFolder = QStringLiteral(":/assets/graphics/misc/");

QToolButton* _tool_button(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setToolTip(tip);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The cursor goes with the enabled state, so a button that is off also shows it under the mouse.
void _set_enabled(QToolButton* button, bool enabled) {
  button->setEnabled(enabled);
  button->setCursor(enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
}

}  // namespace

PalettePanel::PalettePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Palettes"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout;
  box->addLayout(top);
  palette_select = new QComboBox(this);
  palette_select->setObjectName(QStringLiteral("PaletteSelect"));
  // With this policy the box asks for room for 8 characters, whatever the names are, so a long
  // palette name can't force the panel wider.
  palette_select->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  palette_select->setMinimumContentsLength(8);
  top->addWidget(palette_select, 1);
  add_palette_button =
      _tool_button(this, QStringLiteral("AddPalette"), QStringLiteral("+"), tr("Create a new palette"));
  edit_palette_button =
      _tool_button(this, QStringLiteral("EditPalette"), QStringLiteral("\u270E"), tr("Edit palette"));
  top->addWidget(add_palette_button);
  top->addWidget(edit_palette_button);

  auto* row = new QHBoxLayout;
  box->addLayout(row);
  add_color_button = _tool_button(this, QStringLiteral("AddColor"), QStringLiteral("+"),
                                  tr("Add a new color (left or right tool color)"));
  delete_color_button = _tool_button(this, QStringLiteral("DeleteColor"), QStringLiteral("\u2212"),
                                     tr("Remove the selected color"));
  sort_button = _tool_button(this, QStringLiteral("Sort"), QStringLiteral("\u2630"), tr("Options"));
  sort_button->setPopupMode(QToolButton::InstantPopup);
  lock_grid =
      _tool_button(this, QStringLiteral("LockGrid"), QString(), tr("Lock the grid to the palette's width"));
  lock_grid->setCheckable(true);
  row->addWidget(add_color_button);
  row->addWidget(delete_color_button);
  row->addWidget(sort_button);
  row->addStretch(1);
  row->addWidget(lock_grid);
  // Raw presses: the button that pressed decides which tool colour is added or removed.
  add_color_button->installEventFilter(this);
  delete_color_button->installEventFilter(this);

  grid_scroll = new QScrollArea(this);
  grid_scroll->setObjectName(QStringLiteral("PaletteScroll"));
  // The grid keeps a size of its own instead of being stretched to the viewport. It takes the
  // width to fit from the viewport, which is handed over as its width source below. The grid is
  // created without a parent because setWidget makes the scroll area its owner.
  grid_scroll->setWidgetResizable(false);
  palette_grid = new PaletteGrid;
  grid_scroll->setWidget(palette_grid);
  palette_grid->set_width_source(grid_scroll->viewport());
  box->addWidget(grid_scroll, 1);

  hidden_color_picker = new ColorPickerButton(this);
  hidden_color_picker->setObjectName(QStringLiteral("HiddenColorPickerButton"));
  hidden_color_picker->hide();

  // 1-2. The sort popup and its submenu.
  sort_popup = new QMenu(sort_button);
  QAction* auto_add = sort_popup->addAction(tr("Auto add new colors"));
  auto_add->setCheckable(true);
  // The new state comes from the registry's flag, not from the toggle Qt has already applied to
  // the action. The check is set to the opposite of the flag and then copied back, so both end up
  // equal even if they differed before the click.
  connect(auto_add, &QAction::triggered, this, [auto_add] {
    Palettes& registry = Palettes::instance();
    auto_add->setChecked(!registry.auto_add_colors);
    registry.auto_add_colors = auto_add->isChecked();
  });
  sort_submenu = new QMenu(tr("Palette Sort"), sort_popup);
  sort_submenu->setObjectName(QStringLiteral("SortSubmenu"));
  // This action is a switch inside the sort menu, on by default. sort_pressed reads its check to
  // decide between sorting a copy and sorting in place.
  _new_palette_check = sort_submenu->addAction(tr("Create a new palette"));
  _new_palette_check->setCheckable(true);
  _new_palette_check->setChecked(true);
  auto add_sort = [this](const QString& text, int id) {
    QAction* action = sort_submenu->addAction(text);
    action->setData(id);
  };
  // The menu's triggered signal fires for the check as well as for the sort entries. Its own id
  // lets sort_pressed tell it apart and return without sorting.
  _new_palette_check->setData(int(Palettes::NEW_PALETTE));
  add_sort(tr("Reverse colors"), Palettes::REVERSE);
  sort_submenu->addSeparator();
  add_sort(tr("Sort by hue"), Palettes::HUE);
  add_sort(tr("Sort by saturation"), Palettes::SATURATION);
  add_sort(tr("Sort by value"), Palettes::VALUE);
  sort_submenu->addSeparator();
  add_sort(tr("Sort by lightness"), Palettes::LIGHTNESS);
  sort_submenu->addSeparator();
  add_sort(tr("Sort by red"), Palettes::RED);
  add_sort(tr("Sort by green"), Palettes::GREEN);
  add_sort(tr("Sort by blue"), Palettes::BLUE);
  add_sort(tr("Sort by alpha"), Palettes::ALPHA);
  // The submenu's entry is kept so that toggle_add_delete_buttons can turn off sorting for an
  // empty palette while the rest of the popup stays usable.
  _palette_sort_entry = sort_popup->addMenu(sort_submenu);
  connect(sort_submenu, &QMenu::triggered, this,
          [this](QAction* action) { sort_pressed(action->data().toInt()); });
  sort_button->setMenu(sort_popup);

  // 3. The lock.
  connect(lock_grid, &QToolButton::toggled, this, &PalettePanel::_on_lock_grid_toggled);
  const bool locked =
      Global::instance()
          .config_cache.get_value(QStringLiteral("palettes"), QStringLiteral("palette_locked"), true)
          .toBool();
  // setChecked emits toggled only when the state changes, and a new button starts unchecked. With
  // a stored false no signal would come, so the handler is also called directly to set the grid
  // and the icon. With a stored true it runs twice with the same value, which changes nothing
  // further.
  lock_grid->setChecked(locked);
  _on_lock_grid_toggled(locked);

  // 4. Connections.
  Palettes& registry = Palettes::instance();
  connect(&registry, &Palettes::palette_selected, this, &PalettePanel::select_palette);
  connect(&registry, &Palettes::new_palette_created, this, &PalettePanel::_new_palette_created);
  connect(&registry, &Palettes::palette_removed, this, &PalettePanel::setup_palettes_selector);
  connect(&registry, &Palettes::new_palette_imported, this, &PalettePanel::setup_palettes_selector);
  connect(&Global::instance(), &Global::project_switched, this, &PalettePanel::_project_switched);
  // activated is emitted only when the user picks a row, not when code calls setCurrentIndex, so
  // updating the selector from a registry signal doesn't select the palette again.
  connect(palette_select, qOverload<int>(&QComboBox::activated), this,
          &PalettePanel::_on_PaletteSelect_item_selected);
  connect(add_palette_button, &QToolButton::clicked, this, &PalettePanel::_on_AddPalette_pressed);
  connect(edit_palette_button, &QToolButton::clicked, this, &PalettePanel::_on_EditPalette_pressed);
  connect(palette_grid, &PaletteGrid::swatch_pressed, this, &PalettePanel::_on_PaletteGrid_swatch_pressed);
  connect(palette_grid, &PaletteGrid::swatch_double_clicked, this,
          &PalettePanel::_on_PaletteGrid_swatch_double_clicked);
  connect(palette_grid, &PaletteGrid::swatch_dropped, this, &PalettePanel::_on_PaletteGrid_swatch_dropped);
  connect(hidden_color_picker, &ColorPickerButton::color_changed, this,
          &PalettePanel::_on_ColorPicker_color_changed);
  connect(hidden_color_picker, &ColorPickerButton::popup_visibility_changed, this,
          &PalettePanel::_on_colorpicker_visibility_changed);
  // The signals connected above report later changes only, so the present state is loaded by hand.
  // The selector is filled before the redraw because select_palette looks names up in the maps
  // built there.
  _watch_current_project();
  setup_palettes_selector();
  redraw_current_palette();
  // 5. The popup edits one swatch: no presets there.
  hidden_color_picker->get_picker()->presets_row()->hide();
  hidden_color_picker->get_picker()->presets_header()->hide();
}

PalettePanel::~PalettePanel() {
  // The project is disconnected first, so its signal can't start a redraw while the panel is being
  // taken apart. The destructor is defined here rather than in the header because destroying the
  // unique_ptr needs the full PropertyEdit type.
  disconnect(_project_connection);
  // A popup edit still open when the panel goes is dropped, not committed half-way.
  _popup_edit.reset();
}

bool PalettePanel::_is_recorded(const Palette& palette) const {
  // Decides between the two ways of changing a palette. True means the change must go through an
  // undoable project edit, so callers give up when there is no current project. False means a
  // global palette that may be changed directly and saved.
  return palette.is_project_palette || Global::instance().global_palettes_readonly;
}

void PalettePanel::_watch_current_project() {
  // The old connection is dropped before the null check, so after a switch to no project the panel
  // no longer reacts to the previous one. Calling this again for the same project doesn't stack up
  // a second connection either.
  disconnect(_project_connection);
  Project* project = Global::instance().current_project();
  if (!project) return;
  // Every palette edit of the project announces itself; the panel redraws after each do, undo and redo.
  _project_connection = connect(project, &Project::properties_changed, this, [this](int what) {
    // what is a set of bits: a change that touches palettes along with other properties still
    // passes, while one without a palette bit costs no redraw.
    if (what & Project::PALETTE_PROPERTIES) {
      redraw_current_palette();
      toggle_add_delete_buttons();
    }
  });
}

// --- selector ---

void PalettePanel::setup_palettes_selector() {
  palettes_name_id.clear();
  palettes_id_name.clear();
  // Clearing and filling the box moves its current index. The blocker keeps those passing states
  // from being signalled until the function returns.
  const QSignalBlocker block(palette_select);
  palette_select->clear();
  Palettes& registry = Palettes::instance();
  int id = 0;
  for (const auto& palette : registry.palettes) {
    palette_select->addItem(palette->name);
    palettes_name_id.insert(palette->name, id);
    palettes_id_name.insert(id, palette->name);
    ++id;
  }
  Project* project = Global::instance().current_project();
  if (project && !project->palettes.isEmpty()) {
    // The separator occupies a row of its own, so it uses up an id. With three global palettes the
    // rows are 0 to 2, the separator is 3 and the first project palette is 4. Without the extra
    // increment, project palettes would map to the row above their own.
    palette_select->insertSeparator(id);
    ++id;
    for (auto it = project->palettes.cbegin(); it != project->palettes.cend(); ++it) {
      // Only the label is shortened and marked. The maps keep the project's full key, since that
      // is the name the registry is asked to select.
      const QString shown = Palettes::get_name_without_suffix(it.key(), true).trimmed();
      palette_select->addItem(tr("%1 (project palette)").arg(shown));
      palettes_name_id.insert(it.key(), id);
      palettes_id_name.insert(id, it.key());
      ++id;
    }
  }
  if (registry.current_palette && palettes_name_id.contains(registry.current_palette->name))
    palette_select->setCurrentIndex(palettes_name_id.value(registry.current_palette->name));
}

void PalettePanel::select_palette(const QString& palette_name) {
  // A name that isn't in the map leaves the selector as it is, but the buttons are still updated
  // because they depend on the current palette and not on the row.
  if (palettes_name_id.contains(palette_name)) {
    const QSignalBlocker block(palette_select);
    palette_select->setCurrentIndex(palettes_name_id.value(palette_name));
  }
  toggle_add_delete_buttons();
}

void PalettePanel::_on_PaletteSelect_item_selected(int index) {
  // Only rows that stand for a palette are in the map, so the separator's index ends here.
  if (!palettes_id_name.contains(index)) return;
  Palettes::instance().select_palette(palettes_id_name.value(index));
}

void PalettePanel::redraw_current_palette() {
  Palettes& registry = Palettes::instance();
  const bool any = bool(registry.current_palette);
  // Selecting the current palette again by name is how a redraw is started; the panel doesn't
  // paint the grid itself. Without a current palette, only the three buttons that act on one are
  // hidden.
  if (any) registry.select_palette(registry.current_palette->name);
  add_color_button->setVisible(any);
  delete_color_button->setVisible(any);
  sort_button->setVisible(any);
}

void PalettePanel::toggle_add_delete_buttons() {
  const auto& palette = Palettes::instance().current_palette;
  if (!palette) return;
  _set_enabled(add_color_button, !palette->is_full());
  _set_enabled(delete_color_button, !palette->is_empty());
  _palette_sort_entry->setEnabled(!palette->is_empty());
}

void PalettePanel::_project_switched() {
  _watch_current_project();
  Project* project = Global::instance().current_project();
  // The name is copied out before the selector is rebuilt and a palette selected. The rebuild has
  // to come before the selection, so that the new project's names are in the maps when the panel
  // looks them up.
  const QString name = project ? project->project_current_palette_name : QString();
  setup_palettes_selector();
  if (!name.isEmpty()) Palettes::instance().select_palette(name);
  redraw_current_palette();
}

void PalettePanel::_new_palette_created() {
  setup_palettes_selector();
  redraw_current_palette();
}

// --- project copies ---

std::shared_ptr<Palette> PalettePanel::undo_redo_get_or_create_local_version(
    const std::shared_ptr<Palette>& palette, PropertyEdit& edit) {
  // A project palette, or null, is returned as it is and adds no step. A global palette is
  // duplicated, and the steps that add the copy go into the edit here, ahead of the caller's.
  // Callers must therefore use the returned palette in their own steps, or they would change the
  // global one.
  if (!palette || palette->is_project_palette) return palette;
  std::shared_ptr<Palette> copy = palette->duplicate();
  // The grid's scroll position is noted before the copy is added, and a step puts it back, so the
  // view stays where it was when the copy takes the original's place. The guarded pointer lets the
  // step outlive the grid, since the edit may be redone later.
  const QPoint origin = palette_grid->grid_window_origin;
  QPointer<PaletteGrid> grid = palette_grid;
  Palettes::instance().undo_redo_add_palette(copy, edit);
  edit.add_step(
      [grid, origin] {
        if (grid) grid->grid_window_origin = origin;
      },
      [] {});
  return copy;
}

// --- adding and removing colours ---

void PalettePanel::_current_palette_add_color(const Color& color, int start_index) {
  Palettes& registry = Palettes::instance();
  const std::shared_ptr<Palette> palette = registry.current_palette;
  if (!palette) return;
  // The slot the colour will take, found before anything changes, for the undo.
  const int end = palette->is_full() ? palette->width * (palette->height + 1) : palette->colors_max;
  int slot = start_index;
  for (int i = std::max(0, start_index); i < end; ++i) {
    if (!palette->colors.count(i)) {
      slot = i;
      break;
    }
  }
  Project* project = Global::instance().current_project();
  if (_is_recorded(*palette)) {
    if (!project) return;
    PropertyEdit edit(*project, QStringLiteral("Add palette color"), Project::PALETTE_PROPERTIES);
    const auto edited = undo_redo_get_or_create_local_version(palette, edit);
    edit.add_step([edited, color, start_index] { edited->add_color(color, start_index); },
                  [edited, slot] { edited->remove_color(slot); });
    // No redraw is needed here, as the commit reaches the panel through the project's signal. The
    // direct path below has no such signal and must save and refresh itself.
    edit.commit();
    return;
  }
  palette->add_color(color, start_index);
  registry.save_palette(palette);
  redraw_current_palette();
  toggle_add_delete_buttons();
}

void PalettePanel::_current_palette_undo_redo_remove_color(int index) {
  Palettes& registry = Palettes::instance();
  const std::shared_ptr<Palette> palette = registry.current_palette;
  if (!palette) return;
  // The colour is read before the removal because the undo needs it to fill the same slot again.
  // An empty or unknown slot yields nothing and ends the call, so no edit without effect is
  // recorded.
  const std::optional<Color> old = palette->get_color(index);
  if (!old) return;
  Project* project = Global::instance().current_project();
  if (_is_recorded(*palette)) {
    if (!project) return;
    PropertyEdit edit(*project, QStringLiteral("Remove palette color"), Project::PALETTE_PROPERTIES);
    const auto edited = undo_redo_get_or_create_local_version(palette, edit);
    const Color color = *old;
    edit.add_step([edited, index] { edited->remove_color(index); },
                  [edited, color, index] { edited->add_color(color, index); });
    edit.commit();
    return;
  }
  palette->remove_color(index);
  registry.save_palette(palette);
  redraw_current_palette();
  toggle_add_delete_buttons();
}

void PalettePanel::_on_add_color_pressed(int mouse_button) {
  if (!Palettes::instance().current_palette) return;
  if (mouse_button != Qt::LeftButton && mouse_button != Qt::RightButton) return;
  // The search for a free slot starts at the palette index behind the grid's first cell, so the
  // new colour lands near what is in view. A negative result of the conversion counts as 0.
  _current_palette_add_color(Tools::instance().get_assigned_color(mouse_button),
                             std::max(0, palette_grid->convert_grid_index_to_palette_index(0)));
}

void PalettePanel::_on_delete_color_pressed(int mouse_button) {
  Palettes& registry = Palettes::instance();
  if (!registry.current_palette) return;
  // Each mouse button has its own selected swatch, so a right press removes the right tool's
  // swatch. -1 means that nothing is selected for that button.
  const int index = registry.current_palette_get_selected_color_index(mouse_button);
  if (index == -1) return;
  _current_palette_undo_redo_remove_color(index);
}

bool PalettePanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      (watched == add_color_button || watched == delete_color_button)) {
    const int button = int(static_cast<QMouseEvent*>(event)->button());
    if (watched == add_color_button) {
      _on_add_color_pressed(button);
    } else {
      _on_delete_color_pressed(button);
    }
    // The press is used up here, so the tool button doesn't handle it as well. That includes other
    // buttons, such as the middle one, which the add handler ignores.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- swatches ---

void PalettePanel::_on_PaletteGrid_swatch_pressed(int mouse_button, int index) {
  Palettes& registry = Palettes::instance();
  if (!registry.current_palette || index < 0) return;
  // The previous selection is read before anything changes it, because the grid needs it to clear
  // the old mark.
  const int old_index = registry.current_palette_get_selected_color_index(mouse_button);
  // An empty slot is tested before the Ctrl key, so Ctrl on an empty slot still adds the tool's
  // colour. On a filled slot Ctrl removes the colour and returns, as there is then nothing left to
  // select.
  if (!registry.current_palette->get_color(index)) {
    _current_palette_add_color(Tools::instance().get_assigned_color(mouse_button), index);
  } else if (palette_grid->event_modifiers & Qt::ControlModifier) {
    _current_palette_undo_redo_remove_color(index);
    return;
  }
  registry.current_palette_select_color(mouse_button, index);
  palette_grid->select_swatch(mouse_button, index, old_index);
}

void PalettePanel::_on_PaletteGrid_swatch_dropped(int source_index, int target_index) {
  Palettes& registry = Palettes::instance();
  const std::shared_ptr<Palette> palette = registry.current_palette;
  if (!palette || source_index < 0 || target_index < 0) return;
  if (source_index >= palette->colors_max || target_index >= palette->colors_max) return;
  const Qt::KeyboardModifiers keys = palette_grid->event_modifiers;
  enum Kind { MOVE, COPY, SWAP };
  // Shift is tested first, so Shift with Ctrl moves. Ctrl alone copies, and no key swaps.
  const Kind kind = (keys & Qt::ShiftModifier) ? MOVE : (keys & Qt::ControlModifier) ? COPY : SWAP;
  // The operation takes the palette as a parameter, so the same code serves the direct change and
  // the recorded step, where the target may be a project copy instead of the current palette.
  auto apply = [kind, source_index, target_index](Palette& p) {
    if (kind == MOVE) {
      const auto color = p.get_color(source_index);
      if (!color) return;
      p.remove_color(source_index);
      p.insert_color(target_index, *color);
    } else if (kind == COPY) {
      p.copy_colors(source_index, target_index);
    } else {
      p.swap_colors(source_index, target_index);
    }
  };
  Project* project = Global::instance().current_project();
  if (!_is_recorded(*palette)) {
    apply(*palette);
    registry.save_palette(palette);
    redraw_current_palette();
    return;
  }
  if (!project) return;
  PropertyEdit edit(*project, QStringLiteral("Swatch dropped"), Project::PALETTE_PROPERTIES);
  const auto edited = undo_redo_get_or_create_local_version(palette, edit);
  std::function<void()> undo;
  // Each kind has its own way back. A move removes from one slot and inserts at another, so the
  // size and the whole colour table are saved beforehand. A copy overwrites only the target, which
  // gets its old colour back or is emptied if it had none. A swap undoes itself: exchanging 2 and
  // 5 twice restores both.
  if (kind == MOVE) {
    const Palette::ColorTable table = palette->get_color_data();
    const int width = palette->width, height = palette->height, colors_max = palette->colors_max;
    undo = [edited, table, width, height, colors_max] {
      edited->width = width;
      edited->height = height;
      edited->colors_max = colors_max;
      edited->set_color_data(table);
    };
  } else if (kind == COPY) {
    const std::optional<Color> old = palette->get_color(target_index);
    undo = [edited, old, target_index] {
      if (old) {
        edited->set_color(target_index, *old);
      } else {
        edited->remove_color(target_index);
      }
    };
  } else {
    undo = [edited, source_index, target_index] { edited->swap_colors(source_index, target_index); };
  }
  edit.add_step([edited, apply] { apply(*edited); }, undo);
  edit.commit();
}

// --- the swatch colour popup ---

void PalettePanel::_on_PaletteGrid_swatch_double_clicked(int, int index, QPoint position) {
  const auto& palette = Palettes::instance().current_palette;
  if (!palette) return;
  const std::optional<Color> color = palette->get_color(index);
  if (!color) return;
  // The index must be set before the colour handler runs, since that handler ignores calls while
  // it is -1. The direct call makes edited_swatch_color match this swatch even if the picker
  // reports no change. Otherwise closing the popup untouched would write the colour left from an
  // earlier swatch.
  edited_swatch_index = index;
  hidden_color_picker->set_color(*color);
  _on_ColorPicker_color_changed(*color);
  hidden_color_picker->popup_at(position);
}

void PalettePanel::_on_ColorPicker_color_changed(const Color& color) {
  if (edited_swatch_index == -1) return;
  Palettes& registry = Palettes::instance();
  const auto palette = registry.current_palette;
  if (!palette) return;
  edited_swatch_color = color;
  palette_grid->set_swatch_color(edited_swatch_index, color);
  Tools& tools = Tools::instance();
  // A tool whose selected swatch is being edited follows the colour live. The two tests are
  // independent because both tools may have the same swatch selected.
  if (edited_swatch_index == registry.left_selected_color) tools.assign_color(color, Qt::LeftButton);
  if (edited_swatch_index == registry.right_selected_color) tools.assign_color(color, Qt::RightButton);
  if (!_is_recorded(*palette)) {
    registry.current_palette_set_color(edited_swatch_index, color);
  } else {
    // Recorded: the edit that closes the popup records the change. A read-only global palette is
    // only changed in memory meanwhile and never saved.
    palette->set_color(edited_swatch_index, color);
  }
}

void PalettePanel::_on_colorpicker_visibility_changed(bool visible) {
  Palettes& registry = Palettes::instance();
  Project* project = Global::instance().current_project();
  if (visible) {
    _popup_edit.reset();
    const auto palette = registry.current_palette;
    if (!palette || !_is_recorded(*palette) || !project || edited_swatch_index < 0) return;
    // The old colour is taken as the popup opens, before the user can change it, and serves as the
    // undo value. An empty slot counts as transparent.
    _popup_old_color = palette->get_color(edited_swatch_index).value_or(Color::transparent());
    _popup_edit = std::make_unique<PropertyEdit>(*project, QStringLiteral("Change swatch color"),
                                                 Project::PALETTE_PROPERTIES);
    _popup_global = palette->is_project_palette ? nullptr : palette;
    // A copy of a global palette is made now, before any live preview, so it starts with the
    // original colours. The new colour is written to it only by the step added on closing.
    _popup_palette = undo_redo_get_or_create_local_version(palette, *_popup_edit);
    return;
  }
  if (!_popup_edit) return;
  // The edit is moved out of the member first, so the panel no longer counts as having an open
  // edit while the commit sends its signals. A second hide then finds nothing and returns.
  std::unique_ptr<PropertyEdit> edit = std::move(_popup_edit);
  const int index = edited_swatch_index;
  const Color old = _popup_old_color, now = edited_swatch_color;
  if (_popup_global) {
    // The global palette gets its old colour back; the copy keeps the new one.
    const auto global = _popup_global;
    edit->add_step([global, index, old] { global->set_color(index, old); }, [] {});
  }
  const auto edited = _popup_palette;
  // Say swatch 3 of a read-only global palette went from red to blue: the step above makes the
  // global red again, this one makes the copy blue, and its undo makes the copy red.
  edit->add_step([edited, index, now] { edited->set_color(index, now); },
                 [edited, index, old] { edited->set_color(index, old); });
  _popup_global.reset();
  _popup_palette.reset();
  // The edit belongs to the project that was current when the popup opened. If another one is
  // current by now, the edit is destroyed without being committed.
  if (&edit->project() == project) edit->commit();
}

// --- sorting ---

void PalettePanel::sort_pressed(int id) {
  if (id == Palettes::NEW_PALETTE) return;  // the check toggles itself
  Palettes& registry = Palettes::instance();
  const std::shared_ptr<Palette> palette = registry.current_palette;
  if (!palette) return;
  Project* project = Global::instance().current_project();
  const bool new_palette = _new_palette_check->isChecked();
  const bool readonly = Global::instance().global_palettes_readonly;
  auto sort_into = [id](Palette& p) {
    if (id == Palettes::REVERSE) {
      p.reverse_colors();
    } else {
      p.sort(id);
    }
  };
  // A new palette made from a project palette, or while global ones are read-only, becomes part of
  // the project, so adding and sorting it are one undoable edit. The source palette stays
  // untouched.
  if (new_palette && (palette->is_project_palette || readonly)) {
    if (!project) return;
    PropertyEdit edit(*project, QStringLiteral("Sort Palette"), Project::PALETTE_PROPERTIES);
    auto copy = palette->duplicate();
    registry.undo_redo_add_palette(copy, edit);
    edit.add_step([copy, sort_into] { sort_into(*copy); }, [] {});
    edit.commit();
  } else if (new_palette) {
    // The copy is made first, and sort_colors is then called without a palette, unlike the last
    // branch, which names the one to sort.
    registry.copy_current_palette(true);
    registry.sort_colors(id);
    redraw_current_palette();
  } else if (palette->is_project_palette) {
    if (!project) return;
    PropertyEdit edit(*project, QStringLiteral("Sort Palette"), Project::PALETTE_PROPERTIES);
    // The sorted order can't be turned back by another sort, so the colour table is saved before
    // the step and put back whole on undo.
    const Palette::ColorTable table = palette->get_color_data();
    edit.add_step([palette, sort_into] { sort_into(*palette); },
                  [palette, table] { palette->set_color_data(table); });
    edit.commit();
  } else {
    registry.sort_colors(id, palette);
    redraw_current_palette();
  }
}

// --- the lock ---

void PalettePanel::_on_lock_grid_toggled(bool on) {
  palette_grid->set_grid_locked(on);
  lock_grid->setIcon(QIcon(kIconFolder + (on ? QStringLiteral("lock.png") : QStringLiteral("unlock.png"))));
  lock_grid->setProperty("icon_file", on ? QStringLiteral("lock.png") : QStringLiteral("unlock.png"));
  // The choice is stored on each toggle, and the constructor reads it back under the same section
  // and key.
  Global::instance().config_cache.set_value(QStringLiteral("palettes"), QStringLiteral("palette_locked"), on);
}

// --- dialogs ---

CreatePaletteDialog* PalettePanel::get_create_palette_dialog() {
  // The dialog is built on first use and kept. Its signals are connected only here, so opening it
  // again doesn't connect them twice. If it has been deleted meanwhile, the QPointer is null and a
  // new one is made.
  if (!create_palette_dialog) {
    create_palette_dialog = new CreatePaletteDialog(this);
    connect(create_palette_dialog, &CreatePaletteDialog::saved, this,
            &PalettePanel::_on_create_palette_dialog_saved);
  }
  return create_palette_dialog;
}

EditPaletteDialog* PalettePanel::get_edit_palette_dialog() {
  if (!edit_palette_dialog) {
    edit_palette_dialog = new EditPaletteDialog(this);
    connect(edit_palette_dialog, &EditPaletteDialog::deleted, this,
            &PalettePanel::_on_edit_palette_dialog_deleted);
    connect(edit_palette_dialog, &EditPaletteDialog::exported, this,
            [this](const QString& path) { _on_edit_palette_dialog_exported(path); });
    connect(edit_palette_dialog, &EditPaletteDialog::saved, this,
            &PalettePanel::_on_edit_palette_dialog_saved);
  }
  return edit_palette_dialog;
}

void PalettePanel::_on_AddPalette_pressed() {
  get_create_palette_dialog()->open(Palettes::instance().current_palette);
}

void PalettePanel::_on_EditPalette_pressed() {
  get_edit_palette_dialog()->open(Palettes::instance().current_palette);
}

void PalettePanel::_on_create_palette_dialog_saved(int preset, const QString& palette_name,
                                                   const QString& comment, int width, int height,
                                                   bool add_alpha_colors, int colors_from, bool is_global) {
  Palettes::instance().create_new_palette(preset, palette_name, comment, width, height, add_alpha_colors,
                                          colors_from, is_global);
}

void PalettePanel::_on_edit_palette_dialog_saved(const QString& palette_name, const QString& comment,
                                                 int width, int height, bool is_global) {
  Palettes::instance().current_palette_edit(palette_name, comment, width, height, is_global);
  setup_palettes_selector();
  redraw_current_palette();
}

void PalettePanel::_on_edit_palette_dialog_deleted(bool permanent) {
  Palettes& registry = Palettes::instance();
  const std::shared_ptr<Palette> palette = registry.current_palette;
  if (!palette) return;
  Project* project = Global::instance().current_project();
  if (palette->is_project_palette) {
    if (!project) return;
    PropertyEdit edit(*project, QStringLiteral("Remove project palette"), Project::PALETTE_PROPERTIES);
    // The steps hold the palette by shared pointer, so it stays alive with its colours after the
    // project has let it go, and undo can add the same object back. The permanent flag plays no
    // part for project palettes, as undo must be able to restore them.
    edit.add_step(
        [this, palette] {
          Palettes::instance().palette_delete_and_reselect(true, palette);
          setup_palettes_selector();
        },
        [this, palette] {
          Palettes::instance().add_palette_as_project_palette(palette);
          setup_palettes_selector();
        });
    edit.commit();
    return;
  }
  registry.palette_delete_and_reselect(permanent);
  setup_palettes_selector();
  redraw_current_palette();
}

bool PalettePanel::_on_edit_palette_dialog_exported(const QString& path) {
  Global& g = Global::instance();
  const auto& palette = Palettes::instance().current_palette;
  if (!palette) return false;
  const QImage image = palette->convert_to_image(true);
  const QString file_name = Project::safe_base_name(palette->name);
  // In the browser there is no target path: the data goes out as a download named after the
  // palette, always as PNG, and the path argument isn't used.
  if (BrowserBridge::instance().is_active()) {
    if (image.isNull()) {
      g.popup_error(tr("The palette has no colors to export."));
      return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    BrowserBridge::instance().download_buffer(bytes, file_name + ".png", QStringLiteral("image/png"));
    return true;
  }
  // suffix returns what follows the last dot, so "sky.v2.png" gives "png". An ending outside the
  // list leaves format empty, and the export stops before any file is opened.
  const QString extension = QFileInfo(path).suffix();
  QByteArray format;
  if (extension == QLatin1String("png")) format = "PNG";
  if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) format = "JPEG";
  if (extension == QLatin1String("webp")) format = "WEBP";
  if (format.isEmpty()) {
    g.popup_error(
        tr("Cannot export the palette to \"%1\": use a .png, .jpg, .jpeg or .webp file.").arg(path));
    return false;
  }
  if (image.isNull()) {
    g.popup_error(tr("The palette has no colors to export."));
    return false;
  }
  // Written beside the target and renamed over it only when complete.
  QSaveFile file(path);
  QImageWriter writer;
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) {
    writer.setDevice(&file);
    writer.setFormat(format);
    // JPEG can't store transparency, so the image is converted to plain RGB first. The other
    // formats get it unchanged.
    ok = writer.write(format == "JPEG" ? image.convertToFormat(QImage::Format_RGB888) : image);
  }
  if (ok) ok = file.commit();
  if (!ok) {
    file.cancelWriting();
    // The failure may come from the image writer or from opening or committing the file. While the
    // writer still reports UnknownError, its initial value, it has nothing to tell, and the file's
    // own message is shown instead.
    const QString reason =
        writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString();
    g.popup_error(tr("Failed to export the palette to \"%1\". Error code %2 (%3)")
                      .arg(path)
                      .arg(int(file.error()))
                      .arg(reason));
    return false;
  }
  return true;
}
