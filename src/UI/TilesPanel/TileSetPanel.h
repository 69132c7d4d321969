#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>

#include "Classes/Cels/TileMapCelInterface.h"

class QAction;
class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class Project;
class ResourceProject;
class TileSetCustom;
class TransparentChecker;
class ValueSlider;

// The "Tiles" panel: the tiles of the current cel's tileset as toggle buttons painted by one
// list view (only the visible ones are drawn), the choice between placing tiles and drawing
// them with one of the editing modes, the flips and rotation of placed tiles, and per tile a
// menu to set its properties, edit its pixels in a tab, delete it or duplicate it.
//
// The tile placement state shared by every project lives in the tilemap cels' statics; the
// panel reads and sets it.
class TileSetPanel : public QWidget {
  Q_OBJECT
 public:
  using TileEditingMode = TileMapCelInterface::TileEditingMode;
  static constexpr int MIN_BUTTON_SIZE = 36;
  static constexpr int MAX_BUTTON_SIZE = 144;
  // The context menu's items.
  enum MenuItem { PROPERTIES = 0, EDIT_TILE = 1, DELETE_TILE = 2, DUPLICATE_TILE = 3 };

  explicit TileSetPanel(QWidget* parent = nullptr);
  ~TileSetPanel() override;

  // --- The tile placement state ---
  static bool placing_tiles() { return TileMapCelInterface::placing_tiles; }
  static TileEditingMode tile_editing_mode() { return TileMapCelInterface::tile_editing_mode; }
  static const QList<int>& selected_tiles() { return TileMapCelInterface::selected_tiles; }
  // A new weighted pick among the selected tiles of the current tileset at every call, or the
  // first selected index without a current tileset.
  static int selected_tile_index();
  // The selection becomes exactly `index`; the brushes follow.
  static void set_selected_tile_index(int index);
  static bool is_flipped_h() { return TileMapCelInterface::is_flipped_h; }
  static bool is_flipped_v() { return TileMapCelInterface::is_flipped_v; }
  static bool is_transposed() { return TileMapCelInterface::is_transposed; }
  static TileSetCustom* current_tileset();

  int button_size() const { return _button_size; }
  // Clamped to MIN_BUTTON_SIZE ... MAX_BUTTON_SIZE, shown on the size slider and stored in the
  // configuration; nothing happens when the value is unchanged.
  void set_button_size(int value);
  bool show_empty_tile() const { return _show_empty_tile; }
  int tile_index_menu_popped = 0;

  void set_tileset(const std::shared_ptr<TileSetCustom>& tileset);
  // Presses the tile's button as a click would; an index without a button changes nothing.
  void select_tile(int tile_index);
  void update_tip();
  // Rebuilds the tile buttons now.
  void _update_tileset();
  // Rebuilds them once at the end of the frame, however often it is asked before.
  void queue_update_tileset();
  bool rebuild_pending() const { return _rebuild_pending; }

  // Opens the tile as a project tab whose saves write the tile back.
  static void _modify_texture_resource(int index, const std::shared_ptr<TileSetCustom>& tileset,
                                       const std::shared_ptr<Project>& project);
  // Writes the tab's image back into the tile when the project and tile still exist.
  static void _update_tile(ResourceProject* resource_proj, const std::weak_ptr<Project>& target_project,
                           const std::weak_ptr<TileSetCustom>& tileset, int tile_index);

  // What the buttons show: the number of buttons, whether one is pressed, and where it is in
  // the view's viewport (empty when hidden).
  int tile_button_count() const;
  bool is_tile_pressed(int tile_index) const { return _pressed.contains(tile_index); }
  QRect tile_button_rect(int tile_index) const;

  // --- Controls ---
  QToolButton* place_tiles = nullptr;
  QWidget* transform_buttons = nullptr;
  QToolButton* flip_horizontal = nullptr;
  QToolButton* flip_vertical = nullptr;
  QToolButton* rotate_left = nullptr;
  QToolButton* rotate_right = nullptr;
  QWidget* mode_buttons = nullptr;
  QToolButton* manual_button = nullptr;
  QToolButton* auto_button = nullptr;
  QToolButton* stack_button = nullptr;
  QToolButton* option_button = nullptr;
  QFrame* options_popup = nullptr;
  ValueSlider* tile_size_slider = nullptr;
  QCheckBox* show_empty_tile_button = nullptr;
  QListView* tile_view = nullptr;
  QLabel* tip = nullptr;
  QMenu* tile_button_popup_menu = nullptr;
  QDialog* tile_properties = nullptr;
  ValueSlider* tile_probability_slider = nullptr;
  QPlainTextEdit* tile_user_data_text_edit = nullptr;

  // Handlers of the controls.
  void _on_cel_switched();
  void _on_place_tiles_toggled(bool toggled_on);
  void _on_manual_toggled(bool toggled_on);
  void _on_auto_toggled(bool toggled_on);
  void _on_stack_toggled(bool toggled_on);
  void _on_flip_horizontal_button_pressed();
  void _on_flip_vertical_button_pressed();
  void _on_rotate_pressed(bool clockwise = true);
  void _on_option_button_pressed();
  void _on_tile_size_slider_value_changed(double value);
  void _on_show_empty_tile_toggled(bool toggled_on);
  // The click logic of a tile button.
  void _on_tile_button_toggled(int tile_index, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Pops the tile's menu up at `global_pos`.
  void _on_tile_button_gui_input(int tile_index, QPoint global_pos);
  void _on_tile_button_popup_menu_index_pressed(int index);
  void _on_tile_probability_slider_value_changed(double value);
  void _on_tile_user_data_text_edit_text_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class TileModel;
  class TileDelegate;
  friend class TileDelegate;

  void _build();
  void _carry_shortcuts();
  void _sync_pressed();
  bool _zoom_key(QKeyEvent* event);
  void _delete_tiles(int clicked);
  void _duplicate_tile(int index);
  std::shared_ptr<Project> _project() const;

  static QPointer<TileSetCustom> _current_tileset;
  std::weak_ptr<TileSetCustom> _tileset;
  QList<QMetaObject::Connection> _tileset_connections;
  TileModel* _model = nullptr;
  TransparentChecker* _checker = nullptr;
  QSet<int> _pressed;
  int _button_size = MIN_BUTTON_SIZE;
  bool _show_empty_tile = true;
  bool _rebuild_pending = false;
  bool _updating_properties = false;
  QList<QAction*> _shortcut_actions;
};
