/*
 * Shows the tiles of the current tilemap cel as a grid of buttons and turns clicks, keys and menu
 * choices into placement state or tileset edits. Selection, placing state and editing mode live in
 * TileMapCelInterface; the panel changes them there and redraws from them. A cel switch picks the
 * tileset, whose signals then lead to _update_tileset, the one place that prunes the selection and
 * sets the row count for a tileset. Row numbers equal tile indices throughout, and row 0 is the
 * empty tile. A tile can also be opened as a project of its own, whose result _update_tile writes
 * back.
 */
#include "UI/TilesPanel/TileSetPanel.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Edits/TileSetEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/ResourceProject.h"
#include "Classes/TileSetCustom.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/Tools.h"
#include "UI/Canvas/TransparentChecker.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

const QString SECTION = QStringLiteral("tileset_panel");
const QString SIZE_KEY = QStringLiteral("button_size");
// Pixels kept free on each side between the button's edge and the tile image.
constexpr int INSET = 6;

QToolButton* make_button(QWidget* parent, QLayout* layout, const char* name, const QString& text,
                         bool checkable = false) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  b->setCheckable(checkable);
  // Without focus on click, the keyboard stays with whatever widget had it before.
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  layout->addWidget(b);
  return b;
}

}  // namespace

// The tiles as rows: only a count, so a rebuild costs the same for any number of tiles. The count
// changes only in a rebuild, so the view never sees tiles it was not told of.
class TileSetPanel::TileModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int count = 0;
  // The begin and end calls make the view drop its cached items, its hidden rows included, so
  // callers must hide row 0 again where that is wanted.
  void reset(int new_count) {
    beginResetModel();
    count = new_count;
    endResetModel();
  }
  // The list is flat: a valid parent is itself a tile and has no children.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : count;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::ToolTipRole) return QString::number(index.row());
    return {};
  }
  // Items are enabled but not selectable, since the selection is kept in TileMapCelInterface and
  // not in the view.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
  }
};

// Draws one tile button: a toggle button face, pressed when the tile is selected, holding the
// checkerboard and the tile scaled to fit (aspect kept) inside an inset of 6 pixels.
class TileSetPanel::TileDelegate : public QStyledItemDelegate {
 public:
  explicit TileDelegate(TileSetPanel* panel) : QStyledItemDelegate(panel), _panel(panel) {}
  // Follows the panel's button size; the view has to lay out its items again after that size
  // changes.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(_panel->_button_size, _panel->_button_size);
  }
  // Fits the tile into the inset and centres it. On a button of 36 pixels the inner square is 24 x
  // 24, so a tile of 16 x 8 is drawn at 24 x 12 and moved down by (24 - 12) / 2 = 6.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int tile = index.row();
    const bool pressed = _panel->is_tile_pressed(tile);
    QStyleOptionButton button;
    button.rect = option.rect;
    button.palette = option.palette;
    button.state =
        QStyle::State_Enabled | (pressed ? QStyle::State_On | QStyle::State_Sunken : QStyle::State_Raised);
    if (option.state & QStyle::State_MouseOver) button.state |= QStyle::State_MouseOver;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, option.widget);
    if (pressed) {
      QColor mark = option.palette.color(QPalette::Highlight);
      // The pen takes the colour while it is still opaque; only the fill made after setAlpha is
      // translucent, so the button face shows through inside a solid border.
      painter->setPen(QPen(mark, 2));
      mark.setAlpha(70);
      painter->setBrush(mark);
      painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    }
    const TileSetCustom* set = TileSetPanel::current_tileset();
    // Rebuilds can be deferred, so a row may briefly outlive its tile. Such a row keeps its empty
    // button face until the model catches up.
    if (!set || tile >= set->tile_count()) return;
    const QImage& image = set->tile_image(tile);
    const QRect inner = option.rect.adjusted(INSET, INSET, -INSET, -INSET);
    // The inner rectangle is empty once the button is no larger than twice the inset, that is 12
    // pixels.
    if (image.isNull() || inner.isEmpty()) return;
    const QSize fitted = image.size().scaled(inner.size(), Qt::KeepAspectRatio);
    const QRect target(inner.topLeft() + QPoint((inner.width() - fitted.width()) / 2,
                                                (inner.height() - fitted.height()) / 2),
                       fitted);
    // One checker serves all tiles, so its offset and rectangle are set anew before each tile is
    // painted.
    TransparentChecker& checker = *_panel->_checker;
    checker.offset = QPointF(target.topLeft());
    checker.fit_rect(QRectF(target));
    checker.paint(*painter, QTransform());
    painter->drawImage(target, image);
  }

 private:
  TileSetPanel* _panel;
};

// The order matters: _build makes the widgets that the later lines fill with the stored size and
// the shared placing state. The shortcuts come last because they extend tooltips set in _build.
TileSetPanel::TileSetPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Tiles"));
  _checker = new TransparentChecker(false, this);
  _checker->in_canvas_viewport = false;
  _checker->size = 4;
  _checker->follow_movement = true;
  _build();
  Global& g = Global::instance();
  connect(&Tools::instance(), &Tools::selected_tile_index_changed, this, &TileSetPanel::select_tile);
  connect(&g, &Global::cel_switched, this, &TileSetPanel::_on_cel_switched);
  for (QToolButton* b : {flip_horizontal, flip_vertical, rotate_left, rotate_right}) b->setEnabled(false);
  update_tip();
  tile_size_slider->set_min_value(MIN_BUTTON_SIZE);
  tile_size_slider->set_max_value(MAX_BUTTON_SIZE);
  const int stored = g.config_cache.get_value(SECTION, SIZE_KEY, MIN_BUTTON_SIZE).toInt();
  // The stored value may lie outside the range, so it is clamped before use. Setting the slider
  // without its signal keeps this load from being written back to the configuration.
  _button_size = std::clamp(stored, MIN_BUTTON_SIZE, MAX_BUTTON_SIZE);
  tile_size_slider->set_value_no_signal_update_display(_button_size);
  tile_view->setGridSize(QSize(_button_size, _button_size));
  {
    // The toggle is silenced and its handler called by hand below. toggled is not emitted when the
    // state stays the same, so an unchecked start would otherwise leave the rows and the tip
    // unset.
    const QSignalBlocker block(place_tiles);
    place_tiles->setChecked(TileMapCelInterface::placing_tiles);
  }
  _on_place_tiles_toggled(place_tiles->isChecked());
  _carry_shortcuts();
}

TileSetPanel::~TileSetPanel() {
  // The actions come from the shortcut manager, so they are detached from the panel and not
  // deleted.
  for (QAction* a : _shortcut_actions) removeAction(a);
}

// Creates all widgets and connects them. Where a button gets its first state here, it is set
// before its toggled signal is connected, so that building the panel does not run the handlers and
// write the shared state.
void TileSetPanel::_build() {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  box->addLayout(top);
  place_tiles = make_button(this, top, "PlaceTiles", tr("Place tiles"), true);
  place_tiles->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(place_tiles, &QToolButton::toggled, this, &TileSetPanel::_on_place_tiles_toggled);

  transform_buttons = new QWidget(this);
  transform_buttons->setObjectName(QStringLiteral("TransformButtons"));
  auto* transform_row = new QHBoxLayout(transform_buttons);
  transform_row->setContentsMargins(0, 0, 0, 0);
  flip_horizontal = make_button(transform_buttons, transform_row, "FlipHorizontal", QStringLiteral("\u2194"));
  flip_horizontal->setToolTip(tr("Flip horizontally"));
  flip_vertical = make_button(transform_buttons, transform_row, "FlipVertical", QStringLiteral("\u2195"));
  flip_vertical->setToolTip(tr("Flip vertically"));
  rotate_left = make_button(transform_buttons, transform_row, "RotateLeft", QStringLiteral("\u27F2"));
  rotate_left->setToolTip(tr("Rotate counter-clockwise"));
  rotate_right = make_button(transform_buttons, transform_row, "RotateRight", QStringLiteral("\u27F3"));
  rotate_right->setToolTip(tr("Rotate clockwise"));
  top->addWidget(transform_buttons);
  connect(flip_horizontal, &QToolButton::clicked, this, &TileSetPanel::_on_flip_horizontal_button_pressed);
  connect(flip_vertical, &QToolButton::clicked, this, &TileSetPanel::_on_flip_vertical_button_pressed);
  connect(rotate_left, &QToolButton::clicked, this, [this] { _on_rotate_pressed(false); });
  connect(rotate_right, &QToolButton::clicked, this, [this] { _on_rotate_pressed(true); });

  mode_buttons = new QWidget(this);
  mode_buttons->setObjectName(QStringLiteral("ModeButtons"));
  auto* mode_row = new QHBoxLayout(mode_buttons);
  mode_row->setContentsMargins(0, 0, 0, 0);
  manual_button = make_button(mode_buttons, mode_row, "Manual", tr("Manual"), true);
  manual_button->setToolTip(tr("Manual: an edit changes only the tile drawn on."));
  auto_button = make_button(mode_buttons, mode_row, "Auto", tr("Auto"), true);
  auto_button->setToolTip(tr("Auto: edited portions become new tiles, unused tiles are removed."));
  stack_button = make_button(mode_buttons, mode_row, "Stack", tr("Stack"), true);
  stack_button->setToolTip(tr("Stack: edited portions become new tiles, no tile is removed."));
  // The group is exclusive, so choosing one mode unchecks the other and exactly one stays checked.
  auto* modes = new QButtonGroup(this);
  for (QToolButton* b : {manual_button, auto_button, stack_button}) modes->addButton(b);
  switch (TileMapCelInterface::tile_editing_mode) {
    case TileMapCelInterface::MANUAL:
      manual_button->setChecked(true);
      break;
    case TileMapCelInterface::STACK:
      stack_button->setChecked(true);
      break;
    default:
      auto_button->setChecked(true);
  }
  // Any press of a mode button goes back to drawing, also on the mode already chosen.
  for (QToolButton* b : {manual_button, auto_button, stack_button})
    connect(b, &QToolButton::clicked, this, [this] { place_tiles->setChecked(false); });
  connect(manual_button, &QToolButton::toggled, this, &TileSetPanel::_on_manual_toggled);
  connect(auto_button, &QToolButton::toggled, this, &TileSetPanel::_on_auto_toggled);
  connect(stack_button, &QToolButton::toggled, this, &TileSetPanel::_on_stack_toggled);
  top->addWidget(mode_buttons);
  top->addStretch(1);
  option_button = make_button(this, top, "OptionsButton", QStringLiteral("\u22EF"));
  option_button->setToolTip(tr("Options"));
  connect(option_button, &QToolButton::clicked, this, &TileSetPanel::_on_option_button_pressed);

  tip = new QLabel(this);
  tip->setObjectName(QStringLiteral("Tip"));
  tip->setWordWrap(true);
  box->addWidget(tip);

  tile_view = new QListView(this);
  tile_view->setObjectName(QStringLiteral("TileButtons"));
  tile_view->setViewMode(QListView::IconMode);
  // Icon mode would by default let the user drag items about; the static setting keeps tiles in
  // index order.
  tile_view->setMovement(QListView::Static);
  tile_view->setResizeMode(QListView::Adjust);
  tile_view->setUniformItemSizes(true);
  // The view's own selection is off; pressed tiles are drawn by the delegate from the shared
  // selection.
  tile_view->setSelectionMode(QAbstractItemView::NoSelection);
  tile_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tile_view->setDragEnabled(false);
  tile_view->setSpacing(0);
  tile_view->setMouseTracking(true);
  tile_view->setFrameShape(QFrame::NoFrame);
  tile_view->viewport()->setCursor(Qt::PointingHandCursor);
  _model = new TileModel(this);
  tile_view->setModel(_model);
  tile_view->setItemDelegate(new TileDelegate(this));
  // Two filters are needed: mouse events go to the viewport, key events to the view itself.
  tile_view->viewport()->installEventFilter(this);
  tile_view->installEventFilter(this);
  box->addWidget(tile_view, 1);

  // As a popup window it closes by itself on a click outside.
  options_popup = new QFrame(this, Qt::Popup);
  options_popup->setObjectName(QStringLiteral("OptionsPopup"));
  options_popup->setFrameShape(QFrame::StyledPanel);
  auto* options = new QFormLayout(options_popup);
  tile_size_slider = new ValueSlider(options_popup);
  tile_size_slider->setObjectName(QStringLiteral("TileSizeSlider"));
  tile_size_slider->set_step(1);
  tile_size_slider->set_suffix(QStringLiteral("px"));
  tile_size_slider->setMinimumWidth(160);
  options->addRow(tr("Tile button size:"), tile_size_slider);
  show_empty_tile_button = new QCheckBox(tr("Show empty tile"), options_popup);
  show_empty_tile_button->setObjectName(QStringLiteral("ShowEmptyTile"));
  show_empty_tile_button->setChecked(true);
  options->addRow(show_empty_tile_button);
  connect(tile_size_slider, &ValueSlider::value_changed, this,
          &TileSetPanel::_on_tile_size_slider_value_changed);
  connect(show_empty_tile_button, &QCheckBox::toggled, this, &TileSetPanel::_on_show_empty_tile_toggled);

  tile_button_popup_menu = new QMenu(this);
  tile_button_popup_menu->setObjectName(QStringLiteral("TileButtonPopupMenu"));
  // The position in this list is the number passed to the menu handler, and the same constants
  // index the actions when the menu opens. Reordering the entries means changing those constants
  // too.
  const QStringList items{tr("Properties"), tr("Edit tile"), tr("Delete tile"), tr("Duplicate tile")};
  for (int i = 0; i < items.size(); ++i) {
    QAction* a = tile_button_popup_menu->addAction(items[i]);
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, i] { _on_tile_button_popup_menu_index_pressed(i); });
  }

  tile_properties = new QDialog(this);
  tile_properties->setObjectName(QStringLiteral("TileProperties"));
  tile_properties->setWindowTitle(tr("Tile properties"));
  auto* form = new QFormLayout(tile_properties);
  tile_probability_slider = new ValueSlider(tile_properties);
  tile_probability_slider->setObjectName(QStringLiteral("TileProbabilitySlider"));
  tile_probability_slider->set_min_value(0);
  tile_probability_slider->set_max_value(1);
  tile_probability_slider->set_step(0.01);
  // The slider runs from 0 to 1, yet a larger number can still be entered, so a tile may be given
  // a weight above 1.
  tile_probability_slider->set_allow_greater(true);
  form->addRow(tr("Probability:"), tile_probability_slider);
  tile_user_data_text_edit = new QPlainTextEdit(tile_properties);
  tile_user_data_text_edit->setObjectName(QStringLiteral("TileUserDataTextEdit"));
  form->addRow(tr("User data:"), tile_user_data_text_edit);
  connect(tile_probability_slider, &ValueSlider::value_changed, this,
          &TileSetPanel::_on_tile_probability_slider_value_changed);
  connect(tile_user_data_text_edit, &QPlainTextEdit::textChanged, this,
          &TileSetPanel::_on_tile_user_data_text_edit_text_changed);
}

// The eight actions of the "Tileset panel" group act on the panel's buttons. They live on the
// panel, not on the buttons, so a key reaches a hidden row too (a mode key while placing goes
// back to drawing), and a disabled button still refuses it.
void TileSetPanel::_carry_shortcuts() {
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  // Without a shortcut manager the panel still works by mouse, and the tooltips stay without key
  // names.
  if (!shortcuts) return;
  const QList<QPair<QString, std::function<void()>>> carried{
      {QStringLiteral("toggle_draw_tiles_mode"), [this] { place_tiles->toggle(); }},
      {QStringLiteral("tile_edit_mode_manual"), [this] { manual_button->click(); }},
      {QStringLiteral("tile_edit_mode_auto"), [this] { auto_button->click(); }},
      {QStringLiteral("tile_edit_mode_stack"), [this] { stack_button->click(); }},
      {QStringLiteral("tile_rotate_left"), [this] { rotate_left->click(); }},
      {QStringLiteral("tile_rotate_right"), [this] { rotate_right->click(); }},
      {QStringLiteral("tile_flip_horizontal"), [this] { flip_horizontal->click(); }},
      {QStringLiteral("tile_flip_vertical"), [this] { flip_vertical->click(); }},
  };
  const QHash<QString, QToolButton*> buttons{
      {QStringLiteral("toggle_draw_tiles_mode"), place_tiles},
      {QStringLiteral("tile_edit_mode_manual"), manual_button},
      {QStringLiteral("tile_edit_mode_auto"), auto_button},
      {QStringLiteral("tile_edit_mode_stack"), stack_button},
      {QStringLiteral("tile_rotate_left"), rotate_left},
      {QStringLiteral("tile_rotate_right"), rotate_right},
      {QStringLiteral("tile_flip_horizontal"), flip_horizontal},
      {QStringLiteral("tile_flip_vertical"), flip_vertical},
  };
  for (const auto& [name, run] : carried) {
    QAction* action = shortcuts->get_qaction(name);
    if (!action) continue;
    // Lets the key work from anywhere in the panel's window, not only while the panel has the
    // focus.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    _shortcut_actions.append(action);
    // The panel is the connection's context, so the actions, which may outlive it, stop calling
    // the lambdas once it is destroyed.
    connect(action, &QAction::triggered, this, run);
    QToolButton* b = buttons.value(name);
    const QString keys = shortcuts->get_shortcut_text(name);
    if (b && !keys.isEmpty()) {
      // The Place tiles button has no tooltip of its own, so its text is the base. With the key
      // text X, the rotate button would read "Rotate clockwise (X)".
      const QString base = b->toolTip().isEmpty() ? b->text() : b->toolTip();
      b->setToolTip(QStringLiteral("%1 (%2)").arg(base, keys));
    }
  }
}

// --- The placement state ---

QPointer<TileSetCustom> TileSetPanel::_current_tileset;

TileSetCustom* TileSetPanel::current_tileset() { return _current_tileset.data(); }

// With a tileset this draws at random from the selected tiles, so two calls may give different
// results; a caller that needs one tile for several steps should keep the value. Without a tileset
// it is the first selected tile, or 0 if there is none.
int TileSetPanel::selected_tile_index() {
  if (TileSetCustom* set = current_tileset())
    return set->pick_random_tile(TileMapCelInterface::selected_tiles);
  return TileMapCelInterface::selected_tiles.value(0, 0);
}

void TileSetPanel::set_selected_tile_index(int index) { TileMapCelInterface::set_selected_tile_index(index); }

// --- Size and options ---

void TileSetPanel::set_button_size(int value) {
  if (value == _button_size) return;
  // Keyboard zoom can ask for a size past the limits, so the value is clamped before it is stored.
  // The slider is then set without its signal, or it would call this method again.
  _button_size = std::clamp(value, MIN_BUTTON_SIZE, MAX_BUTTON_SIZE);
  tile_size_slider->set_value_no_signal_update_display(_button_size);
  Global& g = Global::instance();
  g.config_cache.set_value(SECTION, SIZE_KEY, _button_size);
  g.save_config();
  tile_view->setGridSize(QSize(_button_size, _button_size));
  // The grid size alone is not enough: the delegate's size hint has changed as well, so the items
  // are laid out afresh.
  tile_view->doItemsLayout();
  tile_view->viewport()->update();
}

void TileSetPanel::_on_tile_size_slider_value_changed(double value) { set_button_size(qRound(value)); }

void TileSetPanel::_on_show_empty_tile_toggled(bool toggled_on) {
  _show_empty_tile = toggled_on;
  // The row is hidden rather than removed, so the other rows keep their tile indices. With no rows
  // there is nothing to hide, and the stored flag is applied at the next rebuild.
  if (_model->count > 0) tile_view->setRowHidden(0, !toggled_on);
}

void TileSetPanel::_on_option_button_pressed() {
  // Placed once shown, when the popup has its final size.
  options_popup->adjustSize();
  options_popup->show();
  // Puts the popup's lower right corner 16 pixels left of the button's top left corner and 32
  // below it. For a button at (800, 100) and a popup of 200 x 80, the popup goes to (584, 52).
  const QPoint corner = option_button->mapToGlobal(QPoint(0, 0)) -
                        QPoint(options_popup->width(), options_popup->height()) + QPoint(-16, 32);
  options_popup->move(corner);
}

// Handles the zoom keys only together with Ctrl and reports whether it used the event. A button
// size of 36 becomes 38 or 34, subject to the clamp in set_button_size.
bool TileSetPanel::_zoom_key(QKeyEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return false;
  const ShortcutManager* shortcuts = Global::instance().shortcuts;
  // An action known to the shortcut manager decides by its own binding; the fixed keys count only
  // when there is no such action. Equal is listed with Plus because the two share a key on many
  // keyboards.
  const auto pressed = [&](const char* name, std::initializer_list<int> keys) {
    if (shortcuts && shortcuts->has_action(QLatin1String(name)))
      return shortcuts->is_action_pressed(QLatin1String(name), event, true, false);
    return std::find(keys.begin(), keys.end(), event->key()) != keys.end();
  };
  if (pressed("zoom_in", {Qt::Key_Plus, Qt::Key_Equal})) {
    set_button_size(_button_size + 2);
    return true;
  }
  if (pressed("zoom_out", {Qt::Key_Minus})) {
    set_button_size(_button_size - 2);
    return true;
  }
  return false;
}

// Serves keys that reach the panel itself; those typed in the tile view are caught earlier by the
// event filter.
void TileSetPanel::keyPressEvent(QKeyEvent* event) {
  if (_zoom_key(event)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TileSetPanel::eventFilter(QObject* watched, QEvent* event) {
  // Returning true stops the view from seeing a zoom key, while other keys go on to its normal
  // navigation.
  if (watched == tile_view && event->type() == QEvent::KeyPress)
    return _zoom_key(static_cast<QKeyEvent*>(event));
  if (watched != tile_view->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click, so both types are handled alike
    // and rapid clicks each count.
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex index = tile_view->indexAt(mouse->position().toPoint());
      // A click on the free area is swallowed and leaves the selection as it is.
      if (!index.isValid()) return true;
      if (mouse->button() == Qt::LeftButton)
        _on_tile_button_toggled(index.row(), mouse->modifiers());
      else if (mouse->button() == Qt::RightButton)
        _on_tile_button_gui_input(index.row(), mouse->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
      // The press was fully handled above, so the matching release is kept from the view, as is
      // the context menu event, since a right press already opens the tile menu.
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

// --- Tileset and rebuild ---

std::shared_ptr<Project> TileSetPanel::_project() const {
  return Global::instance().current_project_shared();
}

void TileSetPanel::set_tileset(const std::shared_ptr<TileSetCustom>& tileset) {
  // Both pointers must match: _current_tileset is static and shared between panels, while _tileset
  // belongs to this one. Another panel may have changed the first without this panel being
  // connected to the tileset.
  if (tileset.get() == _current_tileset.data() && tileset == _tileset.lock()) return;
  // The connections of the earlier tileset go first, or its changes would keep rebuilding a panel
  // that shows another one.
  for (const auto& c : _tileset_connections) disconnect(c);
  _tileset_connections.clear();
  _current_tileset = tileset.get();
  _tileset = tileset;
  if (!tileset) return;
  TileSetCustom* set = tileset.get();
  // updated rebuilds at once, while the signals for single tiles only queue a rebuild, since they
  // can come in large numbers. A change of content size needs no new rows, so it only announces
  // the placement change.
  _tileset_connections << connect(set, &TileSetCustom::updated, this, &TileSetPanel::_update_tileset)
                       << connect(set, &TileSetCustom::tile_added, this, [this] { queue_update_tileset(); })
                       << connect(set, &TileSetCustom::tile_removed, this, [this] { queue_update_tileset(); })
                       << connect(set, &TileSetCustom::tile_replaced, this,
                                  [this] { queue_update_tileset(); })
                       << connect(set, &TileSetCustom::resized_content, this,
                                  [] { emit TileMapCelInterface::notifier().placement_changed(); });
}

// Gathers many requests into one rebuild: a hundred tiles added before the scheduler runs set the
// flag once and cost one pass. Without a scheduler each request rebuilds directly.
void TileSetPanel::queue_update_tileset() {
  if (_rebuild_pending) return;
  _rebuild_pending = true;
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_deferred([this] { _update_tileset(); }, this);
  } else {
    _update_tileset();
  }
}

void TileSetPanel::_update_tileset() {
  // Cleared first, so that a change arriving during the rebuild can queue another one.
  _rebuild_pending = false;
  TileSetCustom* set = current_tileset();
  const int count = set ? set->tile_count() : 0;
  QList<int>& selected = TileMapCelInterface::selected_tiles;
  const qsizetype before = selected.size();
  // Drops indices the tileset no longer has. With 8 tiles, a selection of 2, 7, 9 becomes 2, 7,
  // and the shorter list is announced below. A selection left empty falls back to tile 0.
  selected.erase(
      std::remove_if(selected.begin(), selected.end(), [count](int i) { return i < 0 || i >= count; }),
      selected.end());
  if (selected.isEmpty())
    set_selected_tile_index(0);
  else if (selected.size() != before)
    emit TileMapCelInterface::notifier().placement_changed();
  _model->reset(count);
  // The model reset has cleared the view's hidden rows, so the choice to hide the empty tile is
  // applied again each time.
  if (count > 0 && !_show_empty_tile) tile_view->setRowHidden(0, true);
  // Must follow the pruning above, or tiles that are gone would stay marked as pressed.
  _sync_pressed();
  tile_view->doItemsLayout();
}

void TileSetPanel::_sync_pressed() {
  // A snapshot of the shared selection and not a live view of it: code here that changes the
  // selection has to call this afterwards, and the repaint then shows the new state.
  _pressed =
      QSet<int>(TileMapCelInterface::selected_tiles.cbegin(), TileMapCelInterface::selected_tiles.cend());
  tile_view->viewport()->update();
}

int TileSetPanel::tile_button_count() const { return _model->count; }

QRect TileSetPanel::tile_button_rect(int tile_index) const {
  // A hidden or unknown tile gives a null rectangle. Otherwise the result is in viewport
  // coordinates and may lie outside the visible part when the view is scrolled.
  if (tile_index < 0 || tile_index >= _model->count || tile_view->isRowHidden(tile_index)) return QRect();
  return tile_view->visualRect(_model->index(tile_index));
}

void TileSetPanel::_on_cel_switched() {
  const std::shared_ptr<Project> project = _project();
  const std::shared_ptr<BaseCel> cel = project ? project->get_current_cel() : nullptr;
  // The cast fails for a missing cel and for other kinds of cel alike; in both cases the panel
  // lets go of the tileset and shows no tiles.
  auto* tilemap = dynamic_cast<CelTileMap*>(cel.get());
  if (!tilemap) {
    set_tileset(nullptr);
    _model->reset(0);
    return;
  }
  set_tileset(tilemap->tileset);
  // set_tileset only swaps the pointers and connections, and returns early for the same tileset,
  // so the rebuild is asked for separately.
  _update_tileset();
  place_tiles->setVisible(!tilemap->place_only_mode);
  // Such a cel offers no drawing on its tiles, so the toggle is hidden and placing is switched on
  // through it, which also runs the handler that sets the rows and the tip.
  if (tilemap->place_only_mode) place_tiles->setChecked(true);
}

// --- Clicks ---

void TileSetPanel::select_tile(int tile_index) {
  if (tile_index < 0 || tile_index >= _model->count) return;
  // The signal carries only an index, so the modifiers are read from the keyboard. Picking a tile
  // elsewhere with Shift or Ctrl held thus extends the selection just as a click here does.
  _on_tile_button_toggled(tile_index, QGuiApplication::keyboardModifiers());
}

// Applies one click to the shared selection: Shift adds a range, Ctrl toggles one tile, and a
// plain click goes through the setter. Whichever it was, the pressed marks are refreshed and
// placing is switched on.
void TileSetPanel::_on_tile_button_toggled(int tile_index, Qt::KeyboardModifiers modifiers) {
  if (tile_index < 0 || tile_index >= _model->count) return;
  QList<int>& selected = TileMapCelInterface::selected_tiles;
  if (modifiers & Qt::ShiftModifier) {
    // The range starts at the highest selected index, not at the tile clicked last. With 5 and 2
    // selected, Shift on 3 sorts to 2, 5, then walks down from 5 and adds 4 and 3; Shift on 8
    // would add 6, 7 and 8.
    std::sort(selected.begin(), selected.end());
    const int from = selected.isEmpty() ? tile_index : selected.last();
    const int step = tile_index >= from ? 1 : -1;
    QSet<int> have(selected.cbegin(), selected.cend());
    // There is no loop condition because the direction varies; the break after the clicked tile
    // ends it and makes the range inclusive at both ends.
    for (int i = from;; i += step) {
      if (!have.contains(i)) {
        selected.append(i);
        have.insert(i);
      }
      if (i == tile_index) break;
    }
    emit TileMapCelInterface::notifier().placement_changed();
  } else if (modifiers & Qt::ControlModifier) {
    if (selected.contains(tile_index)) {
      // The last selected tile cannot be toggled off, so the selection does not become empty here.
      if (selected.size() > 1) selected.removeAll(tile_index);
    } else {
      selected.append(tile_index);
    }
    emit TileMapCelInterface::notifier().placement_changed();
  } else {
    set_selected_tile_index(tile_index);
  }
  _sync_pressed();
  place_tiles->setChecked(true);
}

// --- Place, modes, transforms ---

void TileSetPanel::_on_place_tiles_toggled(bool toggled_on) {
  // Set first, because update_tip below asks placing_tiles() for its text.
  TileMapCelInterface::set_placing_tiles(toggled_on);
  transform_buttons->setVisible(toggled_on);
  // Hiding the row is not enough: the shortcuts call click() on these buttons, and only a disabled
  // button ignores that.
  for (QToolButton* b : {flip_horizontal, flip_vertical, rotate_left, rotate_right})
    b->setEnabled(toggled_on);
  mode_buttons->setVisible(!toggled_on);
  update_tip();
}

void TileSetPanel::update_tip() {
  tip->setText(placing_tiles() ? tr("Select a tile to place it on the canvas.")
                               : tr("Modify tiles on the canvas."));
}

void TileSetPanel::_on_manual_toggled(bool toggled_on) {
  // A change of mode emits toggled twice, with false for the old button and true for the new one.
  // Both leave placing, but only the button switched on writes the mode.
  place_tiles->setChecked(false);
  if (toggled_on) TileMapCelInterface::set_tile_editing_mode(TileMapCelInterface::MANUAL);
}

void TileSetPanel::_on_auto_toggled(bool toggled_on) {
  place_tiles->setChecked(false);
  if (toggled_on) TileMapCelInterface::set_tile_editing_mode(TileMapCelInterface::AUTO);
}

void TileSetPanel::_on_stack_toggled(bool toggled_on) {
  place_tiles->setChecked(false);
  if (toggled_on) TileMapCelInterface::set_tile_editing_mode(TileMapCelInterface::STACK);
}

void TileSetPanel::_on_flip_horizontal_button_pressed() {
  // Inverts one flag and passes the other two on as they are, so flipping twice restores the
  // placement.
  TileMapCelInterface::set_placement_flags(!is_flipped_h(), is_flipped_v(), is_transposed());
}

void TileSetPanel::_on_flip_vertical_button_pressed() {
  TileMapCelInterface::set_placement_flags(is_flipped_h(), !is_flipped_v(), is_transposed());
}

void TileSetPanel::_on_rotate_pressed(bool clockwise) { TileMapCelInterface::rotate_placement(clockwise); }

// --- The tile menu ---

void TileSetPanel::_on_tile_button_gui_input(int tile_index, QPoint global_pos) {
  TileSetCustom* set = current_tileset();
  if (!set || tile_index < 0 || tile_index >= set->tile_count()) return;
  // Remembered for the chosen action and for the properties dialog, which both run after this
  // method has returned.
  tile_index_menu_popped = tile_index;
  const QList<QAction*> items = tile_button_popup_menu->actions();
  // The empty tile can be neither edited nor deleted; its properties and duplication stay
  // available. Deletion also depends on the tile itself allowing it.
  items[EDIT_TILE]->setEnabled(tile_index != 0);
  items[DELETE_TILE]->setEnabled(tile_index != 0 && set->tile(tile_index).can_be_removed());
  tile_button_popup_menu->popup(global_pos);
}

void TileSetPanel::_on_tile_button_popup_menu_index_pressed(int index) {
  const std::shared_ptr<TileSetCustom> tileset = _tileset.lock();
  const int tile = tile_index_menu_popped;
  // Checked again because the tileset may have shrunk or gone while the menu was open.
  if (!tileset || tile < 0 || tile >= tileset->tile_count()) return;
  switch (index) {
    case PROPERTIES: {
      // Filling the two fields emits their change signals. The flag makes those handlers return,
      // so that merely opening the dialog does not mark the project changed.
      _updating_properties = true;
      tile_probability_slider->set_value(tileset->tile(tile).probability);
      tile_user_data_text_edit->setPlainText(tileset->tile(tile).user_data);
      _updating_properties = false;
      tile_properties->adjustSize();
      const QRect area = window()->geometry();
      tile_properties->move(area.center() -
                            QPoint(tile_properties->width() / 2, tile_properties->height() / 2));
      tile_properties->show();
      break;
    }
    case EDIT_TILE:
      // Repeats the check for tile 0 already made when the menu opened, and also turns away a tile
      // without an image.
      if (tile != 0 && !tileset->tile_image(tile).isNull())
        _modify_texture_resource(tile, tileset, _project());
      break;
    case DELETE_TILE:
      _delete_tiles(tile);
      break;
    case DUPLICATE_TILE:
      _duplicate_tile(tile);
      break;
    default:
      break;
  }
}

// The two records have no undo step; they are still data of the file, so the project is marked
// changed.
void TileSetPanel::_on_tile_probability_slider_value_changed(double value) {
  const std::shared_ptr<TileSetCustom> tileset = _tileset.lock();
  const std::shared_ptr<Project> project = _project();
  const int tile = tile_index_menu_popped;
  if (_updating_properties || !tileset || !project || tile < 0 || tile >= tileset->tile_count()) return;
  PropertyEdit edit(*project, tr("Tile probability"), Project::PROJECT_PROPERTIES);
  // The step holds the tileset weakly, so it does not keep it alive, and checks the index again
  // when it runs. The backward step is empty because the edit is applied without history.
  std::weak_ptr<TileSetCustom> weak = tileset;
  edit.add_step(
      [weak, tile, value] {
        if (auto set = weak.lock(); set && tile < set->tile_count()) set->tile(tile).probability = value;
      },
      [] {});
  edit.apply_without_history();
}

void TileSetPanel::_on_tile_user_data_text_edit_text_changed() {
  const std::shared_ptr<TileSetCustom> tileset = _tileset.lock();
  const std::shared_ptr<Project> project = _project();
  const int tile = tile_index_menu_popped;
  if (_updating_properties || !tileset || !project || tile < 0 || tile >= tileset->tile_count()) return;
  const QString text = tile_user_data_text_edit->toPlainText();
  // An unchanged text ends here, before an edit could mark the project changed.
  if (tileset->tile(tile).user_data == text) return;
  PropertyEdit edit(*project, tr("Tile user data"), Project::PROJECT_PROPERTIES);
  std::weak_ptr<TileSetCustom> weak = tileset;
  edit.add_step(
      [weak, tile, text] {
        if (auto set = weak.lock(); set && tile < set->tile_count()) set->tile(tile).user_data = text;
      },
      [] {});
  edit.apply_without_history();
}

void TileSetPanel::_delete_tiles(int clicked) {
  const std::shared_ptr<TileSetCustom> tileset = _tileset.lock();
  const std::shared_ptr<Project> project = _project();
  if (!tileset || !project || clicked <= 0) return;
  // A click on a selected tile deletes the whole selection, a click on any other tile just that
  // one. With 3, 5 and 4 selected, choosing 4 gives the order 5, 4, 3.
  QList<int> tiles{clicked};
  if (TileMapCelInterface::selected_tiles.contains(clicked)) {
    tiles = TileMapCelInterface::selected_tiles;
    std::sort(tiles.begin(), tiles.end(), std::greater<int>());
    // unique drops only neighbouring repeats and so relies on the sort above it.
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
  }
  // A first pass without changes: if no tile can go, the method ends before an edit is made, and
  // no empty undo step appears.
  bool removable = false;
  for (int t : tiles)
    removable = removable || (t > 0 && t < tileset->tile_count() && tileset->tile(t).can_be_removed());
  if (!removable) return;
  // Highest first, so the indices still to go stay valid. No emitting cel: every grid on the
  // tileset renumbers its cells, each shared grid once.
  TileSetEdit edit(*project, tr("Delete tile"), tileset);
  for (int t : tiles) {
    // Asked for each tile at its turn, since the first pass only showed that at least one can be
    // removed.
    if (t > 0 && t < tileset->tile_count() && tileset->tile(t).can_be_removed())
      tileset->remove_tile_at_index(t, nullptr);
  }
  // The edit is created before the first removal and told to take the result after the last one,
  // so a single undo step spans them all.
  edit.take_after();
  edit.commit();
}

void TileSetPanel::_duplicate_tile(int index) {
  const std::shared_ptr<TileSetCustom> tileset = _tileset.lock();
  const std::shared_ptr<Project> project = _project();
  if (!tileset || !project || index < 0 || index >= tileset->tile_count()) return;
  TileSetEdit edit(*project, tr("Duplicate tile"), tileset);
  const QImage& source = tileset->tile_image(index);
  // copy() gives the new tile pixels of its own, and it is finished before add_tile changes the
  // tileset that source refers to.
  tileset->add_tile(source.copy(), nullptr, 0);
  edit.take_after();
  edit.commit();
}

// --- Editing a tile in a tab ---

void TileSetPanel::_modify_texture_resource(int index, const std::shared_ptr<TileSetCustom>& tileset,
                                            const std::shared_ptr<Project>& project) {
  if (!tileset || index < 0 || index >= tileset->tile_count()) return;
  // The editing project works on RGBA8888 whatever the tile's own format is; _update_tile converts
  // the result back. Converting a null image gives null, which the next line rejects.
  const QImage image = tileset->tile_image(index).convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return;
  // Tile 4 of a tileset named Terrain opens as "Terrain Tile: 4".
  const QString name = tileset->name + tr(" Tile: ") + QString::number(index);
  auto resource = std::make_shared<ResourceProject>(QList<std::shared_ptr<Frame>>{}, name, image.size());
  // Builds the smallest usable project: one pixel layer, and one frame with one cel that holds the
  // tile's image.
  resource->layers.append(std::make_shared<PixelLayer>(resource.get()));
  auto frame = std::make_shared<Frame>();
  frame->cels.append(std::make_shared<PixelCel>(std::make_shared<ImageExtended>(image)));
  resource->frames.append(frame);
  // Weak references, so an open tile tab does not keep a closed project or a dropped tileset
  // alive.
  const std::weak_ptr<Project> target = project;
  const std::weak_ptr<TileSetCustom> weak_tileset = tileset;
  // The resource is both sender and context, so the link lasts as long as the tab's project and
  // does not depend on the panel.
  connect(resource.get(), &ResourceProject::resource_updated, resource.get(),
          [target, weak_tileset, index](ResourceProject* edited) {
            _update_tile(edited, target, weak_tileset, index);
          });
  Global& g = Global::instance();
  g.projects.append(resource);
  // The project has to be in the list before its index is selected. With two projects open, the
  // new one gets index 2.
  g.set_current_project_index(int(g.projects.size()) - 1);
  if (g.canvas) QMetaObject::invokeMethod(g.canvas.object(), "camera_zoom");
}

// Takes the edited picture back into the tileset, or explains why it did not. The checks come
// first, then an edit without history replaces the pixels and redraws the tilemaps that use the
// tile.
void TileSetPanel::_update_tile(ResourceProject* resource_proj, const std::weak_ptr<Project>& target_project,
                                const std::weak_ptr<TileSetCustom>& tileset, int tile_index) {
  if (!resource_proj) return;
  QString warnings;
  if (resource_proj->frames.size() > 1)
    warnings += tr("This resource is intended to have 1 frame only. Extra frames will be ignored.");
  if (resource_proj->layers.size() > 1)
    warnings += tr("\nThis resource is intended to have 1 layer only. layers will be blended.");
  const QImage updated = resource_proj->get_frame_image(0);
  const std::shared_ptr<Project> project = target_project.lock();
  const std::shared_ptr<TileSetCustom> set = tileset.lock();
  Global& g = Global::instance();
  // A successful lock only shows that something still holds the object. The project must also be
  // open and still own the tileset, or the change would go into data that is no longer in use.
  const bool alive = project && set && g.projects.contains(project) && project->tilesets.contains(set) &&
                     tile_index >= 0 && tile_index < set->tile_count();
  if (alive) {
    const QImage& old = set->tile_image(tile_index);
    if (old.isNull()) return;
    if (updated.size() != set->tile_size) {
      // A tile of another size would break every grid drawing it.
      warnings += QString(warnings.isEmpty() ? "" : "\n") +
                  tr("The tile keeps its size of %1 x %2 pixels; the edited image was not written back.")
                      .arg(set->tile_size.width())
                      .arg(set->tile_size.height());
    } else {
      // The tile keeps its own format. The conversion also makes the comparison below meaningful,
      // since images of different formats would differ even with the same picture.
      const QImage fresh = updated.convertToFormat(old.format());
      if (fresh == old) return;
      TileSetEdit edit(*project, tr("Edit tile"), set);
      const QList<std::shared_ptr<BaseCel>> cels = edit.cels();
      const std::weak_ptr<TileSetCustom> weak = set;
      edit.add_step(
          [weak, cels, tile_index, fresh] {
            // The step finds the tile again through the weak pointer and does nothing if the
            // tileset or the index is gone.
            const std::shared_ptr<TileSetCustom> s = weak.lock();
            if (!s || tile_index >= s->tile_count()) return;
            *s->tile(tile_index).image = fresh;
            // The hashes describe the old pixels, so they are renewed before updated tells
            // listeners about the change.
            s->rehash_tiles();
            emit s->updated();
            for (const auto& cel : cels) {
              auto* tilemap = dynamic_cast<CelTileMap*>(cel.get());
              if (!tilemap || !tilemap->image()) continue;
              // Maps without a cell of this tile look the same as before and are skipped, which
              // saves a full redraw for each.
              const auto& cells = tilemap->grid().cells;
              if (std::none_of(cells.begin(), cells.end(),
                               [&](const auto& c) { return c.index == tile_index; }))
                continue;
              FrameScheduler* scheduler = FrameScheduler::instance();
              // Redraws of place-only maps are put off to the scheduler when there is one; other
              // maps are redrawn at once.
              if (tilemap->place_only_mode && scheduler)
                scheduler->call_deferred([tilemap] { tilemap->redraw_all_cells(); }, tilemap);
              else
                tilemap->redraw_all_cells();
            }
          },
          [] {});
      edit.apply_without_history();
    }
  }
  // Shown last, so one message gathers the notes about frames, layers and size.
  if (!warnings.isEmpty()) g.popup_error(warnings);
}
