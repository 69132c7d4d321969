/*
 * Keeps two slots, one for the left and one for the right mouse button, each with a colour and
 * room for one live tool, and routes pointer and key events to them. ready() starts from
 * shutdown(), then makes buttons and actions, fills the slots, loads the flags and leaves colours
 * and layer-dependent tools to later drawn frames. Pointer events pass through handle_draw(),
 * where active_button decides which slot owns the stroke; keys arrive through the application's
 * event filter. A tool change goes through assign_tool(), which retires the old node, and then
 * set_tool(), which builds the new one. Choices are written to the config cache as they are made.
 */
#include "Tools/Tools.h"

#include "Tools/Engine/TilePlacement.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTabletEvent>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/TextEntryFocus.h"
#include "Services/Global.h"
#include "Services/SteamManager.h"
#include "Tools/3DTools/ShapeEdit3D.h"
#include "Tools/BaseShapeDrawer.h"
#include "Tools/BaseTool.h"
#include "Tools/Bucket.h"
#include "Tools/ColorPicker.h"
#include "Tools/Crop.h"
#include "Tools/CurveTool.h"
#include "Tools/Eraser.h"
#include "Tools/IsometricBoxTool.h"
#include "Tools/LineTool.h"
#include "Tools/Move.h"
#include "Tools/Pan.h"
#include "Tools/Pencil.h"
#include "Tools/SelectionTools/BoxSelectTool.h"
#include "Tools/SelectionTools/ColorSelectTools.h"
#include "Tools/SelectionTools/Lasso.h"
#include "Tools/SelectionTools/PaintSelect.h"
#include "Tools/SelectionTools/PolygonSelect.h"
#include "Tools/Shading.h"
#include "Tools/Text.h"
#include "Tools/Zoom.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/ToolsPanel/ToolButton.h"
#include "UI/ToolsPanel/ToolButtons.h"

namespace {

// Section names in the config cache: a slot stores its tool name and colour under its own section,
// while the mirror and drawing flags share the third. Changing one of them loses what was stored
// under it.
const QString kLeft = QStringLiteral("left_tool");
const QString kRight = QStringLiteral("right_tool");
const QString kTools = QStringLiteral("tools");

ShortcutManager* shortcuts() { return Global::instance().shortcuts; }

// Resource paths are case sensitive, so the table name is lowered first: RectSelect loads
// rectselect.svg.
QIcon load_icon(const QString& name) {
  const QString path = QStringLiteral(":/assets/graphics/tools/%1.svg").arg(name.toLower());
  return QIcon(path);
}

// The canvas cursor is a picture of its own: smaller than the button and rimmed, so that it
// reads over any pixels.
QImage load_cursor(const QString& name) {
  // Stays a QImage in the table and becomes a pixmap when update_tool_cursors() puts it on a
  // label.
  return QImage(QStringLiteral(":/assets/graphics/tools/cursors/%1.png").arg(name.toLower()));
}

}  // namespace

// Built on the first call, so the palette callbacks set by the constructor are in place from then
// on and not before.
Tools& Tools::instance() {
  static Tools tools;
  return tools;
}

Tools::Tools() {
  TilePlacement::install();
  Palettes& palettes = Palettes::instance();
  // Palettes reaches the slots through these three callbacks. They capture this, so the destructor
  // has to take them back.
  palettes.active_button_source = [this] { return active_button; };
  palettes.assigned_color_source = [this](int button) { return get_assigned_color(button); };
  palettes.assign_color_hook = [this](const Color& color, int button, bool change_alpha, int index) {
    assign_color(color, button, change_alpha, index);
  };
  tools = built_in_tools();
  // The two slots exist from the start, so colours assigned before ready() are stored too.
  _slots[LEFT] = Slot{QStringLiteral("Left tool"), kLeft, nullptr, LEFT, Color(0, 0, 0, 1)};
  _slots[RIGHT] = Slot{QStringLiteral("Right tool"), kRight, nullptr, RIGHT, Color(1, 1, 1, 1)};
  // Layer type to remembered tool name. set_tool() keeps these maps up to date, and ready() fills
  // them afresh.
  _left_tools_per_layer_type = {
      {0, QStringLiteral("Pencil")}, {3, QStringLiteral("Pencil")}, {2, QStringLiteral("3DShapeEdit")}};
  _right_tools_per_layer_type = {
      {0, QStringLiteral("Eraser")}, {3, QStringLiteral("Eraser")}, {2, QStringLiteral("Pan")}};
  // Started once; _pointer_speed() works with differences between readings, so the starting moment
  // does not matter.
  _clock.start();
}

// The callbacks hold a bare this; left in place, a later palette change would call into a
// destroyed object.
Tools::~Tools() {
  Palettes& palettes = Palettes::instance();
  palettes.active_button_source = nullptr;
  palettes.assigned_color_source = nullptr;
  palettes.assign_color_hook = nullptr;
}

// --- The table ---

QList<Tools::Tool> Tools::built_in_tools() {
  using G = Global;
  const QList<int> all;
  const QList<int> pixel{G::PIXEL, G::TILEMAP};
  // generate_hint_tooltip() fills the %s marks from left to right, so the marks in a hint and the
  // actions in its key list must agree in number and order: here the first mark takes
  // shape_perfect, the second shape_center, the third shape_displace.
  const QString shape_hint = QStringLiteral(
      "Hold %s to create a 1:1 shape\nHold %s to center the shape on the click origin\nHold %s to displace "
      "the "
      "shape's origin");
  const QStringList shape_keys{"shape_perfect", "shape_center", "shape_displace"};
  const QString line_hint = QStringLiteral("Hold %s to make a line");
  const auto R = [](const char* name, const char* display, const char* stem, const char* path,
                    QList<int> types, const QString& hint, const QStringList& extra) {
    Tool row;
    row.name = QLatin1String(name);
    row.display_name = QLatin1String(display);
    // The middle part of the tool's two action names: "fill" becomes left_fill_tool and
    // right_fill_tool. It need not resemble the tool's name, as Bucket shows.
    row.shortcut = QLatin1String(stem);
    row.scene_path = QLatin1String(path);
    row.layer_types = std::move(types);
    row.extra_hint = hint;
    row.extra_shortcuts = extra;
    return row;
  };
  // The order matters. ready() adds the buttons in this order, _handle_tool_shortcuts() gives a
  // key to the first row that matches, and _set_tools_for_layer_type() takes the last offered tool
  // as its fallback.
  QList<Tool> t{
      R("RectSelect", "Rectangular Selection", "rectangle_select", "SelectionTools/RectSelect", all, {}, {}),
      R("EllipseSelect", "Elliptical Selection", "ellipse_select", "SelectionTools/EllipseSelect", all, {},
        {}),
      R("PolygonSelect", "Polygonal Selection", "polygon_select", "SelectionTools/PolygonSelect", all,
        "Double-click to connect the last point to the starting point", {}),
      R("ColorSelect", "Select By Color", "color_select", "SelectionTools/ColorSelect", all, {}, {}),
      R("MagicWand", "Magic Wand", "magic_wand", "SelectionTools/MagicWand", all, {}, {}),
      R("Lasso", "Lasso / Free Select Tool", "lasso", "SelectionTools/Lasso", all, {}, {}),
      R("PaintSelect", "Select by Drawing", "paint_selection", "SelectionTools/PaintSelect", all, {}, {}),
      R("Crop", "Crop", "crop", "UtilityTools/CropTool", all, "Resize the canvas", {}),
      R("Move", "Move", "move", "UtilityTools/Move", {G::PIXEL, G::GROUP, G::TILEMAP}, {}, {}),
      R("Zoom", "Zoom", "zoom", "UtilityTools/Zoom", all, {}, {}),
      R("Pan", "Pan", "pan", "UtilityTools/Pan", all, {}, {}),
      R("Text", "Text", "text", "UtilityTools/Text", pixel, {}, {}),
      R("ColorPicker", "Color Picker", "colorpicker", "UtilityTools/ColorPicker", all,
        "Select a color from a pixel of the sprite", {}),
      R("Pencil", "Pencil", "pencil", "DesignTools/Pencil", pixel, line_hint, {"draw_create_line"}),
      R("Eraser", "Eraser", "eraser", "DesignTools/Eraser", pixel, line_hint, {"draw_create_line"}),
      R("Bucket", "Bucket", "fill", "DesignTools/Bucket", pixel, {}, {}),
      R("Shading", "Shading Tool", "shading", "DesignTools/Shading", pixel, {}, {}),
      R("LineTool", "Line Tool", "linetool", "DesignTools/LineTool", pixel,
        "Hold %s to snap the angle of the line\nHold %s to center the shape on the click origin\nHold %s to "
        "displace the shape's origin",
        shape_keys),
      R("CurveTool", "Curve Tool", "curvetool", "DesignTools/CurveTool", pixel,
        "Draws bezier curves\nPress %s/%s to add new points\nDouble-click to finish drawing the curve\nPress "
        "and "
        "drag to control the curvature\nPress %s to remove the last added point",
        {"activate_left_tool", "activate_right_tool", "change_tool_mode"}),
      R("RectangleTool", "Rectangle Tool", "rectangletool", "DesignTools/RectangleTool", pixel, shape_hint,
        shape_keys),
      R("EllipseTool", "Ellipse Tool", "ellipsetool", "DesignTools/EllipseTool", pixel, shape_hint,
        shape_keys),
      R("IsometricBoxTool", "Isometric Box Tool", "isometricboxtool", "DesignTools/IsometricBoxTool", pixel,
        "Draws an isometric box\nPress %s/%s to add a basis point\nHold %s to snap the angle of the basis "
        "point\nHold %s to displace the shape's origin\nPress %s to edit the last added basis",
        {"activate_left_tool", "activate_right_tool", "shape_perfect", "shape_displace", "change_tool_mode"}),
      R("3DShapeEdit", "3D Shape Edit", "3dshapeedit", "3DTools/3DShapeEdit", {G::THREE_D}, {}, {}),
  };
  for (Tool& row : t) {
    row.icon = load_icon(row.name);
    row.cursor_icon = load_cursor(row.name);
    // The names are compared with the literals of the table above, so a renamed row must be
    // renamed here too. A row that matches none keeps an empty factory and gets a plain BaseTool.
    if (row.name == QLatin1String("ColorPicker")) row.factory = [] { return new ColorPicker(); };
    if (row.name == QLatin1String("Pan")) row.factory = [] { return new Pan(); };
    if (row.name == QLatin1String("3DShapeEdit")) row.factory = [] { return new ShapeEdit3D(); };
    if (row.name == QLatin1String("Zoom")) row.factory = [] { return new Zoom(); };
    if (row.name == QLatin1String("Pencil")) row.factory = [] { return new Pencil(); };
    if (row.name == QLatin1String("Eraser")) row.factory = [] { return new Eraser(); };
    if (row.name == QLatin1String("Shading")) row.factory = [] { return new Shading(); };
    if (row.name == QLatin1String("RectangleTool")) row.factory = [] { return new RectangleTool(); };
    if (row.name == QLatin1String("EllipseTool")) row.factory = [] { return new EllipseTool(); };
    if (row.name == QLatin1String("LineTool")) row.factory = [] { return new LineTool(); };
    if (row.name == QLatin1String("CurveTool")) row.factory = [] { return new CurveTool(); };
    if (row.name == QLatin1String("Bucket")) row.factory = [] { return new Bucket(); };
    if (row.name == QLatin1String("Crop")) row.factory = [] { return new Crop(); };
    if (row.name == QLatin1String("Move")) row.factory = [] { return new Move(); };
    if (row.name == QLatin1String("Text")) row.factory = [] { return new Text(); };
    if (row.name == QLatin1String("IsometricBoxTool")) row.factory = [] { return new IsometricBoxTool(); };
    if (row.name == QLatin1String("RectSelect")) row.factory = [] { return new RectSelect(); };
    if (row.name == QLatin1String("EllipseSelect")) row.factory = [] { return new EllipseSelect(); };
    if (row.name == QLatin1String("MagicWand")) row.factory = [] { return new MagicWand(); };
    if (row.name == QLatin1String("ColorSelect")) row.factory = [] { return new ColorSelect(); };
    if (row.name == QLatin1String("Lasso")) row.factory = [] { return new Lasso(); };
    if (row.name == QLatin1String("PolygonSelect")) row.factory = [] { return new PolygonSelect(); };
    if (row.name == QLatin1String("PaintSelect")) row.factory = [] { return new PaintSelect(); };
  }
  return t;
}

// Null when the name is not in the table. The pointer leads into the list itself, so it must not
// be kept across remove_tool() or a rebuild of the table.
Tools::Tool* Tools::find_tool(const QString& name) {
  for (Tool& t : tools) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// The caller takes over the new node. A row without a factory still yields a working object, so
// set_tool() needs no null test.
BaseTool* Tools::Tool::instantiate_scene() const { return factory ? factory() : new BaseTool(); }

// Builds one text with %s marks, translates it, then fills the marks in order. For Pencil with
// both actions bound, the marks stand for the left key, the right key and the draw_create_line
// key, and texts holds them in that same order. Translating first keeps the user's key names out
// of the text that is looked up.
QString Tools::Tool::generate_hint_tooltip() const {
  ShortcutManager* m = shortcuts();
  QString hint = display_name;
  QStringList texts;
  QString left_line, right_line;
  const QString left = "left_" + shortcut + "_tool", right = "right_" + shortcut + "_tool";
  // An action without a binding adds neither a line nor a text; adding just one of the two would
  // shift the later marks.
  if (m && m->has_action(left) && !m->get_bindings(left).isEmpty()) {
    texts.append(m->get_shortcut_text(left));
    left_line = QStringLiteral("\n%s for left mouse button");
  }
  if (m && m->has_action(right) && !m->get_bindings(right).isEmpty()) {
    texts.append(m->get_shortcut_text(right));
    right_line = QStringLiteral("\n%s for right mouse button");
  }
  if (!texts.isEmpty()) hint += "\n" + left_line + right_line;
  if (!extra_hint.isEmpty()) hint += "\n\n" + extra_hint;
  for (const QString& action : extra_shortcuts) {
    // An extra action adds a text even when it is unknown or unbound, because its mark is already
    // fixed in the hint. "None" holds the place, so the next key lands on its own mark.
    const QString text = m && m->has_action(action) ? m->get_shortcut_text(action) : QString();
    texts.append(text.isEmpty() ? QStringLiteral("None") : text);
  }
  QString out = QCoreApplication::translate("Tools", hint.toUtf8().constData());
  for (const QString& text : texts) {
    const int at = int(out.indexOf(QLatin1String("%s")));
    // A translation may hold fewer marks than there are texts; the rest are dropped.
    if (at < 0) break;
    out.replace(at, 2, text);
  }
  return out;
}

// --- Set-up ---

void Tools::_later(std::function<void()> call, QObject* context) {
  // Without a scheduler the call runs at once, inside the caller. Work passed here must therefore
  // be right both immediately and a frame later.
  if (FrameScheduler* s = FrameScheduler::instance()) {
    s->call_after_frame_drawn(std::move(call), context);
  } else {
    call();
  }
}

Project* Tools::project() const { return Global::instance().current_project(); }

// Runs at the start of ready() too, so ready() can be called again for another window. Connections
// go first, then tools and buttons, and the slots last, so that nothing arriving in between meets
// a half-cleared state.
void Tools::shutdown() {
  for (const QMetaObject::Connection& c : _global_connections) disconnect(c);
  _global_connections.clear();
  // Held apart from the other connections because set_tool() switches it off and on again.
  _connect_share(false);
  if (qApp) qApp->removeEventFilter(this);
  for (Slot& slot : _slots) {
    if (!slot.tool_node) continue;
    // The tool lives until the event loop deletes it: it must neither read its slot, which
    // goes now, nor hear what the manager says in between.
    slot.tool_node->tool_slot = nullptr;
    disconnect(this, nullptr, slot.tool_node, nullptr);
    // Deleted even if a panel is its parent; should the panel go first, Qt drops the pending
    // deletion along with the node.
    slot.tool_node->deleteLater();
  }
  for (Tool& t : tools) {
    if (t.button_node) t.button_node->deleteLater();
  }
  // Back to the state before ready(): both slots, without tools, so that a colour assigned
  // between windows is kept and stored in its section instead of going nowhere.
  _slots.clear();
  _slots[LEFT] = Slot{QStringLiteral("Left tool"), kLeft, nullptr, LEFT, Color(0, 0, 0, 1)};
  _slots[RIGHT] = Slot{QStringLiteral("Right tool"), kRight, nullptr, RIGHT, Color(1, 1, 1, 1)};
  _panels.clear();
  // From here on the null tests on panels and _tool_buttons make the other methods skip the
  // widgets, until ready() supplies new ones.
  panels = Panels();
  _tool_buttons = nullptr;
  // A stroke still under way is forgotten, so a release that arrives later ends nothing.
  active_button = NO_BUTTON;
}

// The numbered steps depend on their order: buttons and slots must exist before tools are set, and
// tools before highlights and events. Steps 1 to 6 run here; the last two wait for drawn frames.
void Tools::ready(const Panels& given) {
  shutdown();
  Global& g = Global::instance();
  // Made anew because rows may have been removed since, and because the old rows refer to buttons
  // that are being deleted.
  tools = built_in_tools();
  panels = given;
  _tool_buttons = given.tool_buttons;
  // Set before the buttons and tools: add_tool_button() takes the visibility from it, and
  // set_tool() records the tool's name under it.
  _curr_layer_type = Global::PIXEL;
  _left_tools_per_layer_type = {
      {Global::PIXEL, "Pencil"}, {Global::TILEMAP, "Pencil"}, {Global::THREE_D, "3DShapeEdit"}};
  _right_tools_per_layer_type = {
      {Global::PIXEL, "Eraser"}, {Global::TILEMAP, "Eraser"}, {Global::THREE_D, "Pan"}};
  // A value no pointer position takes, so the first motion always counts as a change of pixel.
  _last_position = QPoint(INT_MIN, INT_MIN);
  // The cameras ask before they take a drag over a selection.
  for (CanvasCamera* camera : CanvasCamera::cameras()) {
    // Looks at the slots when it is asked, not now, so it follows later tool changes and answers
    // false while both slots are empty.
    camera->selection_tool_in_slot = [this] {
      for (int button : {LEFT, RIGHT}) {
        BaseTool* t = tool_node(button);
        if (t && t->inherits("BaseSelectionTool")) return true;
      }
      return false;
    };
  }
  // 1.
  _global_connections << connect(this, &Tools::options_reset, this, &Tools::reset_options,
                                 Qt::UniqueConnection)
                      << connect(&g, &Global::cel_switched, this, &Tools::_on_cel_switched)
                      << connect(&g, &Global::single_tool_mode_changed, this,
                                 &Tools::_on_single_tool_mode_changed)
                      << connect(&g, &Global::share_options_between_tools_changed, this,
                                 [this](bool) { attempt_config_share(LEFT); })
                      << connect(&g, &Global::tool_button_size_changed, this, &Tools::set_button_size);
  // 2. Buttons and the two actions of each tool.
  for (Tool& t : tools) {
    add_tool_button(t);
    if (ShortcutManager* m = g.shortcuts) {
      // The same names are put together again in generate_hint_tooltip() and
      // _handle_tool_shortcuts(); the three places must agree or the key does nothing.
      m->add_action("left_" + t.shortcut + "_tool", QStringLiteral("Left"), QString(), true,
                    ToolButtons::default_bindings(t.shortcut, false));
      m->add_action("right_" + t.shortcut + "_tool", QStringLiteral("Right"), QString(), true,
                    ToolButtons::default_bindings(t.shortcut, true));
    }
  }
  if (g.shortcuts) {
    // The tooltips quote the bound keys, so a changed binding makes them out of date.
    _global_connections << connect(g.shortcuts, &ShortcutManager::bindings_changed, this,
                                   [this](const QString&) { update_hint_tooltips(); });
    // A new interface language re-reads the shortcut texts, then the hints are made again.
    _global_connections << connect(g.shortcuts, &ShortcutManager::translations_changed, this,
                                   &Tools::update_hint_tooltips);
  }
  // 3.
  _slots[LEFT] = Slot{QStringLiteral("Left tool"), kLeft, nullptr, LEFT, Color(0, 0, 0, 1)};
  // The default colours stand until the deferred step below assigns the stored ones.
  _slots[RIGHT] = Slot{QStringLiteral("Right tool"), kRight, nullptr, RIGHT, Color(1, 1, 1, 1)};
  _panels[LEFT] = given.left_panel;
  _panels[RIGHT] = given.right_panel;
  // 4. A saved name not in the table, or not offered on pixel layers, takes the slot's default.
  for (int button : {LEFT, RIGHT}) {
    const QString fallback = button == LEFT ? QStringLiteral("Pencil") : QStringLiteral("Eraser");
    QString name =
        g.config_cache.get_value(_slots[button].kname, QStringLiteral("tool"), fallback).toString();
    const Tool* row = find_tool(name);
    if (!row || !row->offered_on(Global::PIXEL)) name = fallback;
    // Calls set_tool() and not assign_tool(): the slots are still empty, so there is no old node
    // to retire, and a fallback chosen here does not overwrite the saved name in this step.
    set_tool(name, button);
  }
  // 5.
  update_tool_buttons();
  // 6.
  for (const QString& key : tool_flag_keys()) {
    const QVariant v = g.config_cache.get_value(kTools, key, false);
    // Insists on a real bool. A stored string such as "true" would pass toBool(), but here it
    // counts as off.
    const bool on = v.typeId() == QMetaType::Bool && v.toBool();
    if (key == QLatin1String("horizontal_mirror")) horizontal_mirror = on;
    if (key == QLatin1String("vertical_mirror")) vertical_mirror = on;
    if (key == QLatin1String("diagonal_xy_mirror")) diagonal_xy_mirror = on;
    if (key == QLatin1String("diagonal_x_minus_y_mirror")) diagonal_x_minus_y_mirror = on;
    if (key == QLatin1String("pixel_perfect")) pixel_perfect = on;
    if (key == QLatin1String("alpha_locked")) alpha_locked = on;
  }
  // Installed once the slots are filled. On the application object the filter sees events for all
  // widgets, which is why eventFilter() sorts them out so early.
  if (qApp) qApp->installEventFilter(this);
  if (given.canvas) given.canvas->set_tool(this);
  // 7 and 8, one drawn frame apart.
  _later(
      [this] {
        Global& g = Global::instance();
        for (int button : {LEFT, RIGHT}) {
          const Color fallback = button == LEFT ? Color(0, 0, 0, 1) : Color(1, 1, 1, 1);
          const QVariant stored = g.config_cache.get_value(_slots[button].kname, QStringLiteral("color"));
          // A missing entry gives an invalid variant and one of another type fails the same test;
          // both take the slot's default colour.
          const Color c = stored.userType() == qMetaTypeId<Color>() ? stored.value<Color>() : fallback;
          // With change_alpha false the stored colour is taken as it is. With true, a stored red
          // of alpha 0 would come back opaque on a black slot.
          assign_color(c, button, false);
        }
        update_tool_cursors();
        // Stays PIXEL when there is no project or its current layer index is out of range.
        int type = Global::PIXEL;
        if (Project* p = project(); p && p->current_layer >= 0 && p->current_layer < p->layers.size())
          type = p->layers[p->current_layer]->get_layer_type();
        // Called even when the type is still PIXEL, where _on_cel_switched() would return: it also
        // sets which buttons show and replaces tools that are not offered.
        _later([this, type] { _set_tools_for_layer_type(type); }, this);
      },
      this);
}

// Without a buttons panel the row simply keeps no button; such a tool can still be assigned by
// name, but its shortcut is skipped.
void Tools::add_tool_button(Tool& t, int insert_pos) {
  if (!_tool_buttons) return;
  t.button_node = _tool_buttons->add_button(t.name, t.icon, t.generate_hint_tooltip(), insert_pos);
  // A hidden button also switches off the tool's shortcut, since _handle_tool_shortcuts() passes
  // over it.
  t.button_node->setVisible(t.offered_on(_curr_layer_type));
}

// Takes away the row and its button but leaves the slots alone: a node already in use stays until
// another is assigned. Its remembered name is replaced by the fallback in
// _set_tools_for_layer_type(). An unknown name does nothing.
void Tools::remove_tool(const QString& name) {
  for (int i = 0; i < tools.size(); ++i) {
    if (tools[i].name != name) continue;
    if (tools[i].button_node) tools[i].button_node->deleteLater();
    tools.removeAt(i);
    return;
  }
}

// Null for a button without a slot, such as NO_BUTTON. The pointer leads into _slots, and tools
// keep it as tool_slot, so it ends when the map is cleared.
Tools::Slot* Tools::get_tool(int button) {
  auto it = _slots.find(button);
  return it == _slots.end() ? nullptr : &it.value();
}

// Null both for an unknown button and for an empty slot, so callers test the result. constFind()
// adds no entry, as operator[] would on a mutable map.
BaseTool* Tools::tool_node(int button) const {
  auto it = _slots.constFind(button);
  return it == _slots.cend() ? nullptr : it->tool_node.data();
}

void Tools::_connect_share(bool on) {
  // Disconnecting first keeps the number of connections at one: filling both slots queues two
  // calls that switch it on, and without this line a change would then be copied twice.
  if (_share_connection) disconnect(_share_connection);
  _share_connection = {};
  if (on)
    _share_connection =
        connect(this, &Tools::config_changed, this,
                [this](int from, const QVariantMap& config) { attempt_config_share(from, config); });
}

// Fills an empty slot. It does not remove a node that is already there, so a tool change has to
// come through assign_tool(). An unknown name or missing slot changes nothing.
void Tools::set_tool(const QString& tool_name, int button) {
  Slot* slot = get_tool(button);
  const Tool* row = find_tool(tool_name);
  if (!slot || !row) return;
  // 1. The new tool's own option loading is not copied into the other slot.
  _connect_share(false);
  // 2.
  BaseTool* node = row->instantiate_scene();
  // 3.
  if (button == LEFT) Global::instance().move_guides_on_canvas = tool_name == QLatin1String("Pan");
  // 4.
  node->setObjectName(tool_name);
  // The slot and the node point at each other; whoever retires the node has to clear tool_slot as
  // well.
  node->tool_slot = slot;
  slot->tool_node = node;
  slot->button = button;
  // Adding the node to the layout makes the panel its parent. Without a panel it has no parent and
  // lives until assign_tool() or shutdown() deletes it.
  if (QWidget* panel = _panels.value(button)) {
    if (!panel->layout()) new QVBoxLayout(panel);
    panel->layout()->addWidget(node);
  }
  // Comes after the name, the slot and the parent are set, so that setup() can rely on all three.
  node->setup();
  // 5. Group layers remember no tools.
  if (_curr_layer_type != Global::GROUP) {
    (button == LEFT ? _left_tools_per_layer_type : _right_tools_per_layer_type)[_curr_layer_type] = tool_name;
  }
  emit tool_assigned(button);
  // 6.
  _later(
      [this, button] {
        // Sharing comes back on after the new tool has loaded its own options. The source is the
        // opposite slot, so the new tool adopts the options already in use: a new left tool takes
        // those of the right one.
        _connect_share(true);
        attempt_config_share(button == LEFT ? RIGHT : LEFT);
      },
      this);
}

// The way to change a tool while one is in place: retire the old node, build the new one, refresh
// highlights and cursors, store the name. allow_refresh rebuilds the node even if the name stays
// the same.
void Tools::assign_tool(const QString& tool_name, int button, bool allow_refresh) {
  Global& g = Global::instance();
  // Tested before anything is retired, so an unknown name leaves the present tool in its slot.
  if (!find_tool(tool_name)) return;
  // 1. In single-tool mode both slots hold the same tool.
  if (g.single_tool_mode && button == LEFT) assign_tool(tool_name, RIGHT, allow_refresh);
  Slot* slot = get_tool(button);
  if (!slot) return;
  // 2.
  if (BaseTool* old = slot->tool_node) {
    // The same tool stays as it is, with its options and any stroke in progress, and nothing is
    // written to the config cache.
    if (old->objectName() == tool_name && !allow_refresh) return;
    old->leave_panel();
    // The new tool receives nothing of this stroke: it starts with the next press.
    if (active_button == button) active_button = NO_BUTTON;
    // Deletion comes later, so the old node is hidden and taken out of the layout now; otherwise
    // it would share the panel with the new one for a moment.
    old->hide();
    if (old->parentWidget() && old->parentWidget()->layout())
      old->parentWidget()->layout()->removeWidget(old);
    old->setParent(nullptr);
    // The slot is about to belong to another tool, and the old node must not read or change it
    // while it waits for deletion.
    old->tool_slot = nullptr;
    // Not deleted on the spot, because this can run inside event handling, as when eventFilter()
    // handles a shortcut.
    old->deleteLater();
    slot->tool_node = nullptr;
  }
  // 3.
  set_tool(tool_name, button);
  // Both read the names from the slots, so they follow set_tool().
  update_tool_buttons();
  update_tool_cursors();
  // 4.
  g.config_cache.set_value(slot->kname, QStringLiteral("tool"), tool_name);
}

// Copies options from one slot to the other. The config_changed connection passes them in; the
// other callers pass none, and they are then read from the source tool. Nothing happens unless
// sharing or single-tool mode is on.
void Tools::attempt_config_share(int from_idx, QVariantMap config) {
  const Global& g = Global::instance();
  if (!g.share_options_between_tools && !g.single_tool_mode) return;
  if (_slots.isEmpty()) return;
  BaseTool* from = tool_node(from_idx);
  BaseTool* to = tool_node(from_idx == LEFT ? RIGHT : LEFT);
  // The target is needed in either case, the source just when no options were given.
  if (!to) return;
  if (config.isEmpty()) {
    if (!from) return;
    config = from->get_config();
  }
  // Stays up for both calls, so the target can tell a copied change from one made by the user.
  // config_changed leads back into this method, in the opposite direction.
  to->is_syncing = true;
  to->set_config(config);
  to->update_config();
  to->is_syncing = false;
}

void Tools::reset_options() {
  if (_slots.isEmpty()) return;
  default_color();
  // An empty slot falls back to its default name. The names are read before the first
  // assign_tool(), which can change both slots in single-tool mode.
  const QString left = tool_node(LEFT) ? tool_node(LEFT)->objectName() : QStringLiteral("Pencil");
  const QString right = tool_node(RIGHT) ? tool_node(RIGHT)->objectName() : QStringLiteral("Eraser");
  // The names do not change, so without allow_refresh these calls would return early and no new
  // node would be made.
  assign_tool(left, LEFT, true);
  assign_tool(right, RIGHT, true);
}

void Tools::swap_tools() {
  BaseTool* left = tool_node(LEFT);
  BaseTool* right = tool_node(RIGHT);
  if (!left || !right) return;
  const QString left_name = left->objectName(), right_name = right->objectName();
  // Names and options are copied out first, because assign_tool() detaches the nodes they come
  // from and schedules their deletion.
  const QVariantMap left_config = left->get_config(), right_config = right->get_config();
  assign_tool(left_name, RIGHT);
  assign_tool(right_name, LEFT);
  // Looked up again: the earlier pointers may now belong to retired nodes. If both slots held the
  // same tool, assign_tool() changed nothing and just the options trade places.
  BaseTool* new_left = tool_node(LEFT);
  BaseTool* new_right = tool_node(RIGHT);
  if (new_left) new_left->set_config(right_config);
  if (new_right) new_right->set_config(left_config);
  if (new_left) new_left->update_config();
  if (new_right) new_right->update_config();
  if (Global::instance().swap_color_on_tool_swap) swap_color();
}

// --- Tools per layer type ---

void Tools::_on_cel_switched() {
  Project* p = project();
  // The current layer index can lie outside the list, for instance while there are no layers.
  if (!p || p->current_layer < 0 || p->current_layer >= p->layers.size()) return;
  const int type = p->layers[p->current_layer]->get_layer_type();
  // Audio layers keep the tools as they are and are not recorded as the current type, so going
  // from a pixel layer to an audio one and back changes nothing.
  if (type == _curr_layer_type || type == Global::AUDIO) return;
  _set_tools_for_layer_type(type);
}

// Shows the buttons offered for the type and gives both slots the tools remembered for it. The
// current type is changed before the tools are assigned, since set_tool() files their names under
// it.
void Tools::_set_tools_for_layer_type(int layer_type) {
  if (_slots.isEmpty()) return;
  // 2. The fallback is the last tool offered there, in panel order.
  QString fallback;
  const QStringList order = _tool_buttons ? _tool_buttons->button_names() : QStringList();
  // Keeps overwriting the fallback, so the last visible button wins. Names without a row in the
  // table are skipped.
  for (const QString& name : order) {
    Tool* t = find_tool(name);
    if (!t) continue;
    const bool visible = t->offered_on(layer_type);
    if (t->button_node) t->button_node->setVisible(visible);
    if (visible) fallback = name;
  }
  // Reached without a buttons panel or when none of its tools is offered; the table's own order
  // then decides.
  if (fallback.isEmpty()) {
    for (const Tool& t : tools) {
      if (t.offered_on(layer_type)) fallback = t.name;
    }
  }
  // 3.
  _curr_layer_type = layer_type;
  // 4. A remembered tool that is gone from the table (an extension removed it) or not offered
  // here takes the fallback too.
  const auto pick = [&](const QMap<int, QString>& map) {
    // A type without an entry, such as a group layer, gives an empty name, finds no row and so
    // takes the fallback.
    const QString name = map.value(layer_type);
    const Tool* t = find_tool(name);
    return t && t->offered_on(layer_type) ? name : fallback;
  };
  // Both names are picked before the first assignment, because assign_tool() writes to these maps
  // through set_tool().
  const QString left = pick(_left_tools_per_layer_type);
  const QString right = pick(_right_tools_per_layer_type);
  if (!left.isEmpty()) assign_tool(left, LEFT);
  if (!right.isEmpty()) assign_tool(right, RIGHT);
}

// Switching on puts the left tool into the right slot, rebuilt even if it is already the same, so
// that set_tool() queues the copy of the left options. Switching off leaves both tools where they
// are.
void Tools::_on_single_tool_mode_changed(bool on) {
  if (on) {
    if (BaseTool* left = tool_node(LEFT)) assign_tool(left->objectName(), RIGHT, true);
  }
  update_tool_buttons();
}

// --- Colours ---

void Tools::assign_color(const Color& color, int button, bool change_alpha, int index) {
  // Works before ready() as well, since the constructor already makes both slots.
  Slot* slot = get_tool(button);
  if (!slot) return;
  Color c = color;
  // A new hue with alpha 0 would draw nothing, so it is made opaque. On a slot holding black, (1,
  // 0, 0, 0) becomes (1, 0, 0, 1), while (0, 0, 0, 0) has the same hue and stays transparent: that
  // is how a transparent colour can still be chosen.
  if (change_alpha && c.a == 0.0f && (c.r != slot->color.r || c.g != slot->color.g || c.b != slot->color.b))
    c.a = 1.0f;
  // Stored before the signal goes out, so a listener that asks get_assigned_color() already gets
  // the new value.
  slot->color = c;
  Global::instance().config_cache.set_value(slot->kname, QStringLiteral("color"), QVariant::fromValue(c));
  emit color_changed(
      QVariantMap{{QStringLiteral("color"), QVariant::fromValue(c)}, {QStringLiteral("index"), index}},
      button);
}

// A button without a slot reads as transparent.
Color Tools::get_assigned_color(int button) const {
  auto it = _slots.constFind(button);
  return it == _slots.cend() ? Color::transparent() : it->color;
}

void Tools::default_color() {
  assign_color(Color(0, 0, 0, 1), LEFT);
  assign_color(Color(1, 1, 1, 1), RIGHT);
}

void Tools::swap_color() {
  // Both are read before either is written, or the second assignment would copy the first one
  // back.
  const Color left = get_assigned_color(LEFT), right = get_assigned_color(RIGHT);
  // Alpha is left alone so that a transparent colour survives the swap.
  assign_color(right, LEFT, false);
  assign_color(left, RIGHT, false);
}

// --- Pointer dispatch ---

double Tools::_pointer_speed(const ToolInput& input) {
  QPointF pos;
  QVector2D given;
  if (input.event &&
      (input.event->type() == QEvent::MouseMove || input.event->type() == QEvent::TabletMove)) {
    pos = input.screen_position;
    given = input.velocity;
  }
  const qint64 now = _clock.elapsed();
  // The device's own velocity, if it reports one, takes precedence over the measured value.
  double speed = given.length();
  // Mice report no velocity: take it from successive positions and times.
  if (speed == 0 && _last_motion_ms >= 0 && now > _last_motion_ms)
    speed = QLineF(pos, _last_motion_pos).length() * 1000.0 / double(now - _last_motion_ms);
  // Updated even when the device supplied the velocity, so the next measurement starts from the
  // latest event.
  _last_motion_pos = pos;
  _last_motion_ms = now;
  return speed;
}

// What the tools need to know about the project, the cel and the view. While an event is being
// handled it returns the context made for that event, so both tools work from the same state;
// otherwise it is put together afresh.
ToolContext Tools::context() const {
  if (_dispatch_context) return *_dispatch_context;
  ToolContext c;
  c.project = project();
  if (c.project && !c.project->frames.isEmpty() && !c.project->layers.isEmpty())
    c.cel = c.project->get_current_cel();
  c.canvas = canvas();
  const Global& g = Global::instance();
  // Mirroring depends on the image width, so without a project it is off.
  c.view.mirror = g.mirror_view && c.project;
  c.view.width = c.project ? c.project->size().width() : 0;
  // With no camera, or one of another class, the cast gives null and the zoom keeps its initial
  // value.
  if (auto* camera = qobject_cast<CanvasCamera*>(g.camera.data())) c.view.zoom = camera->zoom().x();
  return c;
}

void Tools::_dispatch(QPoint pixel, QEvent* event, ToolInput::Kind kind) {
  ToolInput input = Canvas::decode_input(event, QPointF(pixel));
  // Set after decoding, so the caller's kind overrides whatever the decoder chose.
  input.kind = kind;
  handle_draw(pixel, event, input);
}

void Tools::handle(const ToolInput& input) { handle_draw(input.pixel, input.event, input); }

// Two positions run through this method: position is the pixel under the pointer as shown,
// draw_pos the pixel in the image once the view's mirror is undone. Strokes and the layer pick use
// draw_pos; hovering, the test for a new pixel and the status text use position.
void Tools::handle_draw(QPoint position, QEvent* event, const ToolInput& given) {
  Global& g = Global::instance();
  // 1.
  if (!g.can_draw || !event) return;
  // A copy, because the pixel and event passed separately take precedence over those in the given
  // input.
  ToolInput input = given;
  input.pixel = position;
  input.event = event;
  // Other kinds of event carry no pointer position, so the last known one is kept.
  if (dynamic_cast<QSinglePointEvent*>(event)) pointer_global = input.screen_position;
  // 2. The one place the view's mirror meets the pointer: strokes get the pixel in the image.
  input.context = context();
  input.draw_pixel = input.context.view.mirrored(position);
  // The slot tools read the same context while they handle this event.
  _dispatch_context = &input.context;
  // The context is a local of this call and the method can return early; without the guard the
  // pointer would outlive it and context() would read freed stack memory.
  const auto done = qScopeGuard([this] { _dispatch_context = nullptr; });
  const QPoint draw_pos = input.draw_pixel;
  BaseTool* left = tool_node(LEFT);
  BaseTool* right = tool_node(RIGHT);
  // 3.
  if (input.gesture && (active_button == LEFT || active_button == RIGHT)) {
    // Cancelled and not ended: the stroke is given up. With active_button cleared, the release
    // that follows matches no branch of step 5 and is ignored.
    if (BaseTool* t = tool_node(active_button)) t->cancel_tool();
    active_button = NO_BUTTON;
  }
  // 4.
  if (g.shortcuts && g.shortcuts->is_action_held(QStringLiteral("change_layer_automatically"), true)) {
    const bool left_action = input.left_pressed || input.left_released;
    const bool right_action = input.right_pressed || input.right_released;
    // A selection tool keeps its own clicks while this action is held; with any other tool the
    // click picks a layer.
    const auto is_selection = [](BaseTool* t) { return t && t->inherits("BaseSelectionTool"); };
    if ((left_action && !is_selection(left)) || (right_action && !is_selection(right))) {
      change_layer_automatically(draw_pos);
      return;
    }
  }
  // 5. One stroke at a time. A new stroke hands on its first motion wherever it goes: after a
  // pen or touch put down without hover it may go back to the previous stroke's last pixel.
  if (input.kind == ToolInput::PRESS && active_button == NO_BUTTON) _last_position = QPoint(INT_MIN, INT_MIN);
  // The slot that starts a stroke owns it until its release. If the right button goes down during
  // a left stroke, neither its press nor its release matches a branch, and the left stroke carries
  // on. active_button is set before draw_start() and cleared after draw_end(), so it names the
  // owner during both calls.
  if (input.kind == ToolInput::PRESS || input.kind == ToolInput::RELEASE) {
    if (input.left_pressed && active_button == NO_BUTTON && !pen_inverted) {
      active_button = LEFT;
      if (left) left->draw_start(draw_pos, input);
    } else if (input.left_released && active_button == LEFT) {
      if (left) left->draw_end(draw_pos, input);
      active_button = NO_BUTTON;
    } else if (active_button == NO_BUTTON &&
               ((input.right_pressed && !pen_inverted) || (input.left_pressed && pen_inverted))) {
      // Reached by the right button or by an inverted pen, whose tip reports as the left button.
      // That is why the branch below accepts either release.
      active_button = RIGHT;
      if (right) right->draw_start(draw_pos, input);
    } else if ((input.right_released || input.left_released) && active_button == RIGHT) {
      if (right) right->draw_end(draw_pos, input);
      active_button = NO_BUTTON;
    }
  }
  // 6.
  if (input.pointer_motion) {
    // Events that are neither from a tablet nor mouse moves, such as touch, count as full
    // pressure.
    const double pressure = input.tablet || event->type() == QEvent::MouseMove ? input.pressure : 1.0;
    const bool inverted = input.tablet && input.inverted;
    const double speed = _pointer_speed(input);
    // Called for motion inside a pixel too, unlike the tools below, and ahead of them.
    on_motion(pressure, speed, active_button != NO_BUTTON);
    // Step 5 has already run for this event, so a press is judged by the inversion seen at the
    // last motion.
    pen_inverted = inverted;
    if (_tool_buttons) _tool_buttons->pen_inverted = inverted;
    // Several motions inside one pixel reach the tools once. Both slots hear of the move, so that
    // each can follow the pointer, but just the owner of the stroke draws.
    if (position != _last_position) {
      _last_position = position;
      if (left) left->cursor_move(position, input);
      if (right) right->cursor_move(position, input);
      if (active_button != NO_BUTTON) {
        if (BaseTool* t = tool_node(active_button)) t->draw_move(draw_pos, input);
      }
    }
  }
  // 7.
  emit g.on_cursor_position_text_changed(_status_text(position));
}

// For a 64 by 32 project with the pointer at 5, 7 it gives "[64×32]    5, 7", followed by the text
// of each tool that has some. Without a project the size is left out.
QString Tools::_status_text(QPoint position) const {
  Project* p = project();
  QString text;
  if (p) text = QStringLiteral("[%1\u00D7%2]").arg(p->size().width()).arg(p->size().height());
  text += QStringLiteral("    %1, %2").arg(position.x()).arg(position.y());
  for (int button : {LEFT, RIGHT}) {
    if (BaseTool* t = tool_node(button); t && !t->cursor_text.isEmpty()) text += "    " + t->cursor_text;
  }
  return text;
}

// Selects the topmost visible layer that has something at this pixel. If none has, the current
// layer stays.
void Tools::change_layer_automatically(QPoint pos) {
  Project* p = project();
  if (!p || p->frames.isEmpty()) return;
  // Brings a position in a repeated tile back to the image itself before it is compared with the
  // bounds.
  pos = p->tiles.get_canon_position(pos);
  const auto current = p->get_current_cel();
  const auto image = current ? current->get_image() : nullptr;
  // The current cel's image sets the bounds; a cel without one falls back to the project's size.
  const QSize bounds = image ? image->image.size() : p->size();
  if (pos.x() < 0 || pos.y() < 0 || pos.x() >= bounds.width() || pos.y() >= bounds.height()) return;
  const auto& cels = p->frames[p->current_frame]->cels;
  // Runs down from the highest index, so a layer on top wins over those beneath it.
  for (int l = int(p->layers.size()) - 1; l >= 0; --l) {
    if (!p->layers[l]->is_visible_in_hierarchy() || l >= cels.size()) continue;
    const auto layer_image = cels[l] ? cels[l]->get_image() : nullptr;
    // Tested for each image, as its size can differ from the bounds used above; pixel() outside
    // the image would be invalid.
    if (!layer_image || !layer_image->image.rect().contains(pos)) continue;
    // Any alpha above 0 counts, so a pixel of alpha 1 out of 255 is enough.
    if (qAlpha(layer_image->image.pixel(pos)) == 0) continue;
    p->selected_cels.clear();
    // Frame in x, layer in y. The earlier selection is replaced, not extended.
    p->selected_cels.append(QPoint(p->current_frame, l));
    p->change_cel(-1, l);
    return;
  }
}

bool Tools::is_placing_tiles() const {
  Project* p = project();
  if (!p || p->frames.isEmpty() || p->layers.isEmpty()) return false;
  // The flag is static and shared by all tile map cels, so it means something just while the
  // current cel is a tile map.
  return std::dynamic_pointer_cast<CelTileMap>(p->get_current_cel()) && TileMapCelInterface::placing_tiles;
}

// --- Indicators, buttons, cursors ---

void Tools::draw_indicator(QPainter& painter, double line_width) {
  const Global& g = Global::instance();
  // Drawn first so that the left indicator lies on top where they overlap. In single-tool mode
  // both slots hold the same tool, and the left one is enough.
  if (g.right_square_indicator_visible && !g.single_tool_mode) {
    if (BaseTool* t = tool_node(RIGHT)) t->draw_indicator(painter, line_width, false);
  }
  if (g.left_square_indicator_visible) {
    if (BaseTool* t = tool_node(LEFT)) t->draw_indicator(painter, line_width, true);
  }
}

// Unlike the indicators, previews ignore the visibility settings, and here the right tool draws
// last.
void Tools::draw_preview(QPainter& painter, double line_width) {
  if (BaseTool* t = tool_node(LEFT)) t->draw_preview(painter, line_width);
  if (BaseTool* t = tool_node(RIGHT)) t->draw_preview(painter, line_width);
}

// The area covered by both indicators. One tool that cannot give its bounds makes the whole answer
// nullopt, since a partial area would leave some of it out. A 4 by 4 box at 10, 10 and a 2 by 2
// box at 20, 10 give 12 by 4 at 10, 10. Without tools the result is an empty rectangle.
std::optional<QRect> Tools::indicator_bounds() {
  QRect all;
  for (int button : {LEFT, RIGHT}) {
    BaseTool* t = tool_node(button);
    if (!t) continue;
    const std::optional<QRect> b = t->indicator_bounds(button == LEFT);
    if (!b) return std::nullopt;
    all |= *b;
  }
  return all;
}

void Tools::set_button_size(int button_size) {
  if (!_tool_buttons) {
    _later([this, button_size] { set_button_size(button_size); }, this);
    return;
  }
  // SMALL gives 24; any other value gives 32.
  _tool_buttons->set_button_size(button_size == Global::SMALL ? 24 : 32);
}

void Tools::update_tool_buttons() {
  if (!_tool_buttons) return;
  // An empty slot is passed on as an empty name.
  const QString left = tool_node(LEFT) ? tool_node(LEFT)->objectName() : QString();
  const QString right = tool_node(RIGHT) ? tool_node(RIGHT)->objectName() : QString();
  _tool_buttons->update_highlights(left, right, Global::instance().single_tool_mode);
}

void Tools::update_hint_tooltips() {
  for (Tool& t : tools) {
    if (t.button_node) t.button_node->setToolTip(t.generate_hint_tooltip());
  }
}

void Tools::update_tool_cursors() {
  for (int button : {LEFT, RIGHT}) {
    QLabel* label = button == LEFT ? panels.left_cursor : panels.right_cursor;
    BaseTool* t = tool_node(button);
    const Tool* row = t ? find_tool(t->objectName()) : nullptr;
    // The label keeps its previous picture if the slot is empty or its tool is no longer in the
    // table.
    if (label && row) label->setPixmap(QPixmap::fromImage(row->cursor_icon));
  }
}

// The button pressed on a tool decides its slot. An inverted pen's left press first selects LEFT,
// then the second test changes it to RIGHT. In single-tool mode a right click does nothing, and a
// left one fills both slots through assign_tool(). Other buttons are ignored.
void Tools::_on_tool_pressed(const QString& tool_name, Qt::MouseButton mouse_button) {
  const bool single = Global::instance().single_tool_mode;
  int button = NO_BUTTON;
  if (mouse_button == Qt::LeftButton) button = LEFT;
  if (!single && (mouse_button == Qt::RightButton || (pen_inverted && mouse_button == Qt::LeftButton)))
    button = RIGHT;
  if (button != NO_BUTTON) assign_tool(tool_name, button);
}

// These names are also the keys in the config cache. A new flag has to be added here, in the loop
// in ready(), in set_tool_flag() and in tool_flag().
const QStringList& Tools::tool_flag_keys() {
  static const QStringList keys{"horizontal_mirror",         "vertical_mirror", "diagonal_xy_mirror",
                                "diagonal_x_minus_y_mirror", "pixel_perfect",   "alpha_locked"};
  return keys;
}

// An unknown key returns before the write, so nothing but the listed flags gets into the section.
void Tools::set_tool_flag(const QString& key, bool value) {
  if (key == QLatin1String("horizontal_mirror"))
    horizontal_mirror = value;
  else if (key == QLatin1String("vertical_mirror"))
    vertical_mirror = value;
  else if (key == QLatin1String("diagonal_xy_mirror"))
    diagonal_xy_mirror = value;
  else if (key == QLatin1String("diagonal_x_minus_y_mirror"))
    diagonal_x_minus_y_mirror = value;
  else if (key == QLatin1String("pixel_perfect"))
    pixel_perfect = value;
  else if (key == QLatin1String("alpha_locked"))
    alpha_locked = value;
  else
    return;
  Global::instance().config_cache.set_value(kTools, key, value);
}

// An unknown key reads as false, the same as a flag that is off.
bool Tools::tool_flag(const QString& key) const {
  if (key == QLatin1String("horizontal_mirror")) return horizontal_mirror;
  if (key == QLatin1String("vertical_mirror")) return vertical_mirror;
  if (key == QLatin1String("diagonal_xy_mirror")) return diagonal_xy_mirror;
  if (key == QLatin1String("diagonal_x_minus_y_mirror")) return diagonal_x_minus_y_mirror;
  if (key == QLatin1String("pixel_perfect")) return pixel_perfect;
  if (key == QLatin1String("alpha_locked")) return alpha_locked;
  return false;
}

// --- Keys: tool shortcuts, swap, and what the slot tools read themselves ---

void Tools::_handle_tool_shortcuts(QEvent* event) {
  const Global& g = Global::instance();
  ShortcutManager* m = g.shortcuts;
  if (!m || event->type() != QEvent::KeyPress) return;
  // No tool changes by key while the pointer is outside the main view or text is being written.
  // The callback is optional, so it is tested before it is called.
  if (!g.can_draw || _ignore_shortcuts || (panels.is_writing_text && panels.is_writing_text())) return;
  // Undo and redo keep their keys even when a tool action is bound to the same one.
  if (m->is_action_pressed(QStringLiteral("undo"), event) ||
      m->is_action_pressed(QStringLiteral("redo"), event))
    return;
  for (const Tool& t : tools) {
    // A hidden button means the tool is not offered on this layer type. isHidden() asks about the
    // button itself; isVisible() would also turn false when a parent panel is closed.
    if (!t.button_node || t.button_node->isHidden()) continue;
    const QString right = "right_" + t.shortcut + "_tool", left = "left_" + t.shortcut + "_tool";
    // Tried before the left action, so a key bound to both goes to the right slot. The return ends
    // the search: one press assigns one tool.
    if (!g.single_tool_mode && m->has_action(right) && m->is_action_pressed(right, event)) {
      assign_tool(t.name, RIGHT);
      return;
    }
    if (m->has_action(left) && m->is_action_pressed(left, event)) {
      assign_tool(t.name, LEFT);
      return;
    }
  }
}

// Watches and never consumes: all paths return false, so widgets get their events as usual. Keys
// pass through the shortcut manager, then swap and tool shortcuts, then the tools; mouse moves go
// straight to the tools.
bool Tools::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (panels.main_view && watched == panels.main_view) {
    // The pointer entering or leaving the main view switches the tool shortcuts on and off.
    if (t == QEvent::Enter) _ignore_shortcuts = false;
    if (t == QEvent::Leave) _ignore_shortcuts = true;
  }
  const bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease;
  // A key held while the window loses the focus sends no release here: it is forgotten, or the
  // camera's arrow actions would stay held.
  if ((t == QEvent::WindowDeactivate || t == QEvent::ApplicationDeactivate) && Global::instance().shortcuts)
    Global::instance().shortcuts->handle_event(event);
  if (!key && t != QEvent::MouseButtonDblClick && t != QEvent::MouseMove) return false;
  // An event reaches the filter once per object it is offered to; the window gets it first, so
  // acting there acts once.
  if (!watched->isWindowType()) return false;
  if (t == QEvent::MouseMove) {
    // The brush-size drag and the shape displacement follow the pointer anywhere in the window,
    // except while an overlay owns a press on the canvas.
    const Canvas* canvas = Global::instance().canvas;
    if (canvas && canvas->pointer_owner()) return false;
    for (int button : {LEFT, RIGHT}) {
      if (BaseTool* tool = tool_node(button)) tool->input(event);
    }
    return false;
  }
  // Over a canvas the overlays see a double click first; the canvas hands on what they leave.
  if (t == QEvent::MouseButtonDblClick) {
    // Asks what lies under the pointer, because at this point the watched object is the window and
    // not the widget that was clicked.
    const QWidget* under =
        QApplication::widgetAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    if (under && under->inherits("CanvasView")) return false;
  }
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  // Comes before the text-field test, so the manager's record of held keys stays right even while
  // text is typed.
  if (shortcuts) shortcuts->handle_event(event);
  // A key typed into a text field is that field's: no tool shortcut, swap or modifier fires.
  if (t == QEvent::KeyPress && TextEntryFocus::active()) return false;
  if (ShortcutManager* m = shortcuts) {
    if (t == QEvent::KeyPress && m->is_action_pressed(QStringLiteral("swap_tools"), event)) {
      swap_tools();
      // Remembers that this press did the swap, so that a release whose press went into a text
      // field does not swap anything back.
      _swapped_by_shortcut = true;
    } else if (t == QEvent::KeyRelease && _swapped_by_shortcut &&
               m->is_action_released(QStringLiteral("swap_tools"), event)) {
      _swapped_by_shortcut = false;
      // With this setting the swap lasts as long as the key is held: the second swap undoes the
      // first.
      if (Global::instance().reset_swap_on_shortcut_release) swap_tools();
    }
  }
  _handle_tool_shortcuts(event);
  // The nodes are looked up after the shortcuts have run, so a tool assigned by this very key
  // receives the event in place of the old one.
  for (int button : {LEFT, RIGHT}) {
    if (BaseTool* tool = tool_node(button)) tool->input(event);
  }
  return false;
}

// The way back for double clicks over a canvas, which eventFilter() leaves alone. Both tools get
// the event, whichever button was used.
void Tools::double_click(QPoint, QEvent* event) {
  for (int button : {LEFT, RIGHT}) {
    if (BaseTool* tool = tool_node(button)) tool->input(event);
  }
}

void Tools::set_achievement(const QString& achievement_name) const {
  SteamManager::set_achievement(achievement_name);
}
