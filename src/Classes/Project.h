#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVariantMap>
#include <QVector2D>
#include <array>
#include <memory>
#include <optional>

#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/StructureChange.h"
#include "Classes/Tiles.h"
#include "Classes/UndoSnapshot.h"
#include "Platform/Color.h"
#include "Platform/UndoRedo.h"

class AnimationTag;
class AudioLayer;
class BaseCel;
class BaseLayer;
class BinaryReader;
class Frame;
class ImageExtended;
class Palette;
class PixelCel;
class SelectionMap;
class TileSetCustom;
class ZipArchive;

// One open document (one tab): a grid of frames by layers with one cel per frame and layer.
// Held by std::shared_ptr in Global's project list; no QObject parent. Every document change
// goes through a named undo action; only camera states, export settings and the symmetry
// points are set directly by callers.
class Project : public QObject {
  Q_OBJECT
 public:
  static constexpr int INDEXED_MODE = -1;
  // What a properties_changed names. Views redraw what depends on it.
  enum Property {
    LAYER_PROPERTIES = 1 << 0,    // visibility, lock, opacity, blend mode, clipping, name, effects
    CEL_PROPERTIES = 1 << 1,      // opacity, z-index, user data, colour
    FRAME_PROPERTIES = 1 << 2,    // duration, user data
    TAG_PROPERTIES = 1 << 3,      // animation tags
    PROJECT_PROPERTIES = 1 << 4,  // size, colour mode, fps, tile mode, symmetry, metadata
    PALETTE_PROPERTIES = 1 << 5,  // the project's palettes and their colours
    SELECTION_PROPERTIES = 1 << 6,
    REFERENCE_PROPERTIES = 1 << 7,  // reference pictures and vanishing points (not the frame)
  };
  Q_ENUM(Property)

  explicit Project(QList<std::shared_ptr<Frame>> frames = {}, const QString& name = QString(),
                   QSize size = QSize(64, 64));
  ~Project() override;

  // --- Document ---
  QString name() const { return _name; }
  // Emits name_changed; the tab bar and the window title follow it.
  void set_name(const QString& value);
  QSize size() const { return _size; }
  // Rescales the tile bases and follows with the tile size (and, without a custom mask, the
  // mask), then emits resized.
  void set_size(QSize value);
  // The project's own history; null after remove().
  std::unique_ptr<UndoRedo> undo_redo;
  Tiles tiles;
  bool can_undo = true;
  int color_mode() const { return _color_mode; }
  // Switches every pixel cel to indexed or direct mode when the value changes.
  void set_color_mode(int value);
  Color fill_color = Color(0, 0, 0, 0);
  bool has_changed() const { return _has_changed; }
  // False also records the history's version as the saved one. True is a change outside the
  // history: no state of the history is the saved one any more, so the mark stays until the next
  // save whatever is undone or redone. Emits changed_mark_changed when the mark flips. Undo and
  // redo keep the mark themselves: it is clear exactly at the saved version.
  void set_has_changed(bool value);
  // The last edit committed to the history, so that the next one can decide to merge into it.
  struct EditRecord {
    bool mergeable = false;
    QByteArray kind;
    QString name;
    QList<const void*> objects;
    quint64 version = 0;
  };
  EditRecord last_edit;

  QList<std::shared_ptr<Frame>> frames;
  QList<std::shared_ptr<BaseLayer>> layers;
  int current_frame = 0;
  int current_layer = 0;
  QList<QPoint> selected_cels{QPoint(0, 0)};  // (frame, layer) pairs
  QList<int> ordered_layers{0};
  QList<std::shared_ptr<AnimationTag>> animation_tags() const { return _animation_tags; }
  void set_animation_tags(const QList<std::shared_ptr<AnimationTag>>& tags);
  // Canvas objects (guides, reference images) append themselves; the model only holds them.
  QList<QPointer<QObject>> guides;
  QList<QImage> brushes;
  QMap<QString, std::shared_ptr<Palette>> palettes;
  QString project_current_palette_name;
  QList<QPointer<QObject>> reference_images;
  int reference_index = -1;
  QVariantList vanishing_points;
  // The range of rates the interface offers; a file's rate is clamped into it.
  static constexpr double MIN_FPS = 0.1, MAX_FPS = 240.0;
  double fps() const { return _fps; }
  // Kept above zero: zero, negative or non-finite values are ignored.
  void set_fps(double value);
  QString license, user_data, author_display_name, author_real_name, author_contact, author_company;
  QVariantMap metadata;

  // --- Symmetry ---
  double x_symmetry_point = 0.0;
  double y_symmetry_point = 0.0;
  QPointF xy_symmetry_point;
  QPointF x_minus_y_symmetry_point;
  // The four axis guides live on the canvas; null until the canvas makes them.
  QPointer<QObject> x_symmetry_axis;
  QPointer<QObject> y_symmetry_axis;
  QPointer<QObject> diagonal_xy_symmetry_axis;
  QPointer<QObject> diagonal_x_minus_y_symmetry_axis;
  enum SymmetryAxis { HORIZONTAL_AXIS, VERTICAL_AXIS, XY_AXIS, X_MINUS_Y_AXIS };
  // End points of an axis line from the current symmetry points.
  std::pair<QPointF, QPointF> symmetry_axis_points(SymmetryAxis axis) const;

  // --- Selection ---
  // Made with the project size; undo restores it in place, so the object stays the same.
  std::shared_ptr<SelectionMap> selection_map;
  QPoint selection_offset() const { return _selection_offset; }
  void set_selection_offset(QPoint value);
  bool has_selection = false;

  QList<std::shared_ptr<TileSetCustom>> tilesets;

  // --- Views (not saved) ---
  std::array<double, 3> cameras_rotation{0, 0, 0};
  std::array<QVector2D, 3> cameras_zoom{QVector2D(0.15f, 0.15f), QVector2D(0.15f, 0.15f),
                                        QVector2D(0.15f, 0.15f)};
  std::array<QVector2D, 3> cameras_offset{};

  // --- Files and export ---
  QString save_path;
  QString export_directory_path;
  QString file_name = QStringLiteral("untitled");
  int file_format = 0;
  bool was_exported = false;
  bool export_overwrite = false;
  QString backup_path;
  // Size and modification time of save_path when this project last saved or opened it. The
  // composites stored in that file stand for the frames only while the file is still that one.
  qint64 save_file_size = -1;
  QDateTime save_file_modified;
  void remember_save_file();
  bool is_save_file_unchanged() const;

  // --- Operations ---
  void remove();
  void commit_undo();
  void commit_redo();
  std::shared_ptr<Frame> new_empty_frame();
  QImage new_empty_image() const;
  QImage::Format get_image_format() const;
  bool is_indexed() const { return _color_mode == INDEXED_MODE; }
  std::shared_ptr<BaseCel> get_current_cel() const;
  void selection_map_changed();
  void change_project();
  void change_cel(int new_frame, int new_layer = -1);
  bool is_empty() const;
  // mask: a selection mask to test instead of the project's (at the project's selection offset).
  bool can_pixel_get_drawn(QPoint pixel, const SelectionMap* mask = nullptr) const;
  std::shared_ptr<BaseCel> find_first_drawable_cel(int frame = -1) const;
  QList<std::shared_ptr<PixelCel>> get_all_pixel_cels() const;
  QList<std::shared_ptr<AudioLayer>> get_all_audio_layers(bool only_valid_streams = true) const;
  // Fills ordered_layers with layer_order(frame) (the current frame by default).
  void order_layers(int frame = -1);
  // The drawing order of the layers in `frame`: layer index plus the cel's z-index, ties by the
  // smaller z-index. Reads the project only, so compositors of different frames can share it.
  QList<int> layer_order(int frame) const;
  void set_reference_image_index(int index);
  QObject* get_current_reference_image() const { return get_reference_image(reference_index); }
  QObject* get_reference_image(int index) const;
  void reorder_reference_image(int from, int to);
  void add_tileset(const std::shared_ptr<TileSetCustom>& tileset) { tilesets.append(tileset); }
  void initialize_author_data();
  void clear_author_data();
  // The window title for this project: "%s - Kavlen %s", "(*)" appended when changed; for an
  // imported picture not yet saved or renamed, its source's file name and " (imported)".
  QString window_title() const;
  QString imported_source() const { return _imported_source; }
  // Emits name_changed (the title follows); a new name or a save clears it.
  void set_imported_source(const QString& file_name);

  // --- Structural edits (ProjectStructure.cpp) ---
  // Each confirms a live selection transform first and, except reverse_frames, empties
  // selected_cels. They register no undo (callers bind them as do and undo steps) and leave
  // layer `index` fields to the listener of layers_updated. Index lists are ascending; removal
  // indices are positions before the removal, insertion indices final positions. Each notes
  // the positions it changed, in order; the structure edit announces them with structure_changed.
  struct LayerMoves {
    QList<int> from;
    QList<int> to;
    QList<BaseLayer*> to_parents;
  };
  void add_frames(const QList<std::shared_ptr<Frame>>& new_frames, const QList<int>& indices);
  void remove_frames(const QList<int>& indices);
  void move_frames(const QList<int>& from_indices, const QList<int>& to_indices);
  void swap_frame(int a_index, int b_index);
  void reverse_frames(const QList<int>& frame_indices);
  // cels[i] holds one cel per frame for new_layers[i].
  void add_layers(const QList<std::shared_ptr<BaseLayer>>& new_layers, const QList<int>& indices,
                  const QList<QList<std::shared_ptr<BaseCel>>>& cels);
  void remove_layers(const QList<int>& indices);
  // Emits layers_updated only when this project is the current one.
  void move_layers(const QList<int>& from_indices, const QList<int>& to_indices,
                   const QList<BaseLayer*>& to_parents);
  void swap_layers(const LayerMoves& a, const LayerMoves& b);
  void move_cels_same_layer(const QList<int>& from_frames, const QList<int>& to_frames, int layer);
  void swap_cel(int a_frame, int a_layer, int b_frame, int b_layer);
  // The positions noted since the last call, oldest first; the list is emptied.
  StructureChanges take_structure_changes();

  // --- Pixel-edit undo snapshots (ProjectUndoData.cpp) ---
  // Every pixel cel of `cels` (widened to the other cels of their tilesets unless tiles are
  // being placed) enters its index image and image; a tilemap cel also its own record.
  void serialize_cel_undo_data(const QList<std::shared_ptr<BaseCel>>& cels, UndoSnapshot& data) const;
  QList<std::shared_ptr<BaseCel>> find_same_tileset_tilemap_cels(
      const QList<std::shared_ptr<BaseCel>>& cels) const;
  // The tilemap cels among the keys re-derive their cells; returns their tilesets, each once.
  QList<TileSetCustom*> update_tilemaps(const UndoSnapshot& data, TileMapCelInterface::TileEditingMode mode =
                                                                      TileMapCelInterface::tile_editing_mode);
  // Inside an open action: the image entries become compressed restores, the tilemap records
  // their cels' own steps.
  void deserialize_cel_undo_data(const UndoSnapshot& redo_data, const UndoSnapshot& undo_data);
  // The image of the cel at (frame_index, layer_index), both counted from 0, from the archive of
  // a project file or, for the oldest files, the next bytes of the legacy stream. What is missing
  // or damaged stays transparent, with a console message.
  std::shared_ptr<ImageExtended> _load_image_from_kvl(int frame_index, int layer_index, ZipArchive* archive,
                                                      BinaryReader* legacy);
  // The history version at the last has_changed = false (saved, opened or new): undo and redo
  // back to it clear the change mark.
  quint64 saved_undo_version() const { return _saved_undo_version; }

  // --- Metadata document ("data.json"; ProjectDocument*.cpp) ---
  // The native-format version this writer produces (4 or more and not 2, so that no legacy
  // branch applies to what it writes).
  static constexpr int KVL_VERSION = 5;
  // Bound on the bytes of all cel images a document may ask for; a document above it is
  // refused before anything is allocated.
  static inline qint64 max_document_image_bytes = qint64(4) << 30;
  // Guides ({"type", "pos"}) and reference pictures (their document records, checked) as the
  // document holds them; the canvas makes its objects from these and keeps them current.
  QVariantList document_guides;
  QVariantList document_reference_images;

  // The document of everything but pixels and sounds; emits serialized with it. Renumbers the
  // layers' index fields to their positions first (the layer records need that).
  QVariantMap serialize();
  // Fills this project (a new one, or an emptied one) from a document. archive is the opened
  // project file, legacy_stream the single-stream layout just after its first line; at most one
  // of them. Every value is checked first: a damaged document leaves the project untouched and
  // gives false with "the file is damaged: <what>" in *error; small faults are repaired with a
  // console message.
  bool deserialize(const QVariantMap& document, ZipArchive* archive = nullptr,
                   BinaryReader* legacy_stream = nullptr, QString* error = nullptr);
  // (frame, layer), from 0, of the cels whose stored pixels the last deserialize could not read
  // whole: they opened (partly) transparent, so the opener tells the user and keeps the project
  // marked changed.
  QList<QPoint> unreadable_cels;
  // The document as JSON text, colours written as "(r, g, b, a)".
  static QByteArray document_to_json(const QVariantMap& document);
  // A JSON object as a document; nullopt (and *error) for anything else.
  static std::optional<QVariantMap> document_from_json(const QByteArray& json, QString* error = nullptr);
  // A name from outside reduced to a safe file base name: no separators, "..", leading dots or
  // control characters; "" when nothing is left.
  static QString safe_base_name(const QString& name);
  // --- end of the metadata document ---

 signals:
  // --- Change signals: every edit ends with exactly one of these; views redraw what they name ---
  // Pixels of the cels at frames x layers changed inside rect (canvas pixels; null: anywhere).
  // Positions are those after the change.
  void cels_changed(const QList<int>& frames, const QList<int>& layers, const QRect& rect);
  // Frames, layers or cels were added, removed, moved or relinked; `changes` are the positions
  // in the order they changed (empty for a relink alone).
  void structure_changed(const StructureChanges& changes);
  // Property values changed; `what` is a set of Property flags.
  void properties_changed(int what);
  void name_changed();
  void changed_mark_changed();
  // set_reference_image_index stored a new value (the reference layer follows it).
  void reference_index_changed(int index);

  void removed();
  void serialized(const QVariantMap& document);
  void about_to_deserialize(const QVariantMap& document);
  void resized();
  void fps_changed();
  void layers_updated();
  void frames_updated();
  void tags_changed();

 private:
  QString _name;
  QString _imported_source;
  QSize _size;
  int _color_mode = QImage::Format_RGBA8888;
  bool _has_changed = false;
  QList<std::shared_ptr<AnimationTag>> _animation_tags;
  double _fps = 6.0;
  QPoint _selection_offset;
  quint64 _saved_undo_version = 0;
  // Follows the history: the mark is clear exactly at the saved version.
  void _on_history_version_changed();
  void _set_changed_mark(bool value);
  // Every distinct indexed cel image takes the palette (and is recoloured from it).
  void _select_palette_in_cels(const QString& name);

  // Structural edits: the positions changed so far, for the next structure_changed.
  StructureChanges _structure_changes;
  void _note(StructureChange::Kind kind, int frame, int layer = -1);
  void _begin_structural_edit(bool clear_selected_cels = true);
  void _link_frame_cels(const Frame& frame);
  void _unlink_frame_cels(const Frame& frame);
  struct _TakenLayer {
    std::shared_ptr<BaseLayer> layer;
    QList<std::shared_ptr<BaseCel>> cels;
  };
  _TakenLayer _take_layer(int at);
  // Returns the position used (clamped into the list).
  int _insert_layer(int at, _TakenLayer taken);
};
