/*
 * Runs the text tool from its option panel to the finished pixels. The panel's handlers write the
 * fields, refresh the open box and save the config, while update_config carries the fields back
 * into the controls. The first press opens a TextToolEdit over the canvas, later presses and drags
 * reuse it, and at most one is held at a time. It ends either in discard_text or in
 * text_to_pixels, which renders the text with the same options and blends it into the current cel
 * inside a PixelEdit.
 */
#include "Tools/Text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "Services/MainWindowBase.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/Engine/SelectedCels.h"
#include "Tools/TextToolEdit.h"
#include "Tools/Tools.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// Each button's id is its index in labels, and the callers store that id as the setting: "Center"
// is 1 in the alignment row. Changing the order of the labels would therefore change the meaning
// of values already saved.
QWidget* button_row(QWidget* parent, QButtonGroup* group, const QStringList& labels, const char* name) {
  auto* row = new QWidget(parent);
  row->setObjectName(QLatin1String(name));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  group->setExclusive(true);
  for (int i = 0; i < labels.size(); ++i) {
    auto* b = new QPushButton(labels[i], row);
    b->setCheckable(true);
    group->addButton(b, i);
    layout->addWidget(b);
  }
  return row;
}

// The main view may be the canvas view itself or a container holding it; null when there is
// neither.
CanvasView* main_canvas_view() {
  QWidget* main = Tools::instance().panels.main_view;
  if (!main) return nullptr;
  if (auto* view = qobject_cast<CanvasView*>(main)) return view;
  return main->findChild<CanvasView*>();
}

}  // namespace

Text::Text(QWidget* parent) : BaseTool(parent) {
  _font_box = new QComboBox(this);
  _font_box->setObjectName(QStringLiteral("FontOptionButton"));
  _size_box = new ValueSlider(this);
  _size_box->setObjectName(QStringLiteral("TextSizeSlider"));
  _size_box->set_min_value(1);
  _size_box->set_max_value(200);
  _size_box->set_step(1);
  _size_box->set_allow_greater(true);
  _size_box->set_prefix(tr("Size:"));
  _size_box->set_suffix(QStringLiteral("px"));
  use_size_shortcuts(_size_box);
  auto* style_row = new QWidget(this);
  auto* style_layout = new QHBoxLayout(style_row);
  style_layout->setContentsMargins(0, 0, 0, 0);
  _bold = new QPushButton(tr("Bold"), style_row);
  _bold->setObjectName(QStringLiteral("BoldButton"));
  _italic = new QPushButton(tr("Italic"), style_row);
  _italic->setObjectName(QStringLiteral("ItalicButton"));
  for (QPushButton* b : {_bold, _italic}) {
    b->setCheckable(true);
    style_layout->addWidget(b);
  }
  _alignment_group = new QButtonGroup(this);
  QWidget* alignment = button_row(this, _alignment_group, {tr("Left"), tr("Center"), tr("Right"), tr("Fill")},
                                  "HorizontalAlignment");
  _antialiasing_group = new QButtonGroup(this);
  QWidget* aa =
      button_row(this, _antialiasing_group, {tr("None"), tr("Grayscale"), tr("LCD")}, "Antialiasing");
  _confirm_buttons = new QWidget(this);
  _confirm_buttons->setObjectName(QStringLiteral("ConfirmButtons"));
  auto* confirm_layout = new QHBoxLayout(_confirm_buttons);
  confirm_layout->setContentsMargins(0, 0, 0, 0);
  auto* confirm = new QPushButton(tr("Confirm"), _confirm_buttons);
  confirm->setObjectName(QStringLiteral("Confirm"));
  auto* cancel = new QPushButton(tr("Cancel"), _confirm_buttons);
  cancel->setObjectName(QStringLiteral("Cancel"));
  confirm_layout->addWidget(confirm);
  confirm_layout->addWidget(cancel);
  _confirm_buttons->setVisible(false);

  column()->addWidget(_font_box);
  column()->addWidget(_size_box);
  column()->addWidget(style_row);
  column()->addWidget(alignment);
  column()->addWidget(aa);
  column()->addWidget(_confirm_buttons);
  column()->addStretch();

  connect(confirm, &QPushButton::clicked, this, &Text::text_to_pixels);
  connect(cancel, &QPushButton::clicked, this, &Text::discard_text);
  // activated fires only when the user chooses an entry, not on setCurrentText, so this handler
  // needs no _refreshing test. The same goes for idClicked of the two button groups below.
  connect(_font_box, &QComboBox::activated, this, [this](int i) {
    _font_name = _font_box->itemText(i);
    _refresh_box();
    save_config();
  });
  connect(_size_box, &ValueSlider::value_changed, this, [this](double v) {
    if (_refreshing) return;
    // The slider accepts typed values above its 200, so the limit is set here, the same one
    // set_config uses: 300 is kept, 20000 becomes 16384.
    _text_size = std::clamp(int(std::lround(v)), 1, 16384);
    _refresh_box();
    save_config();
  });
  connect(_bold, &QPushButton::toggled, this, [this](bool on) {
    if (_refreshing) return;
    // Only the bold bit is touched, so italic survives the change, and the other way round below.
    _text_style = on ? (_text_style | TextRaster::BOLD_FLAG) : (_text_style & ~TextRaster::BOLD_FLAG);
    _refresh_box();
    save_config();
  });
  connect(_italic, &QPushButton::toggled, this, [this](bool on) {
    if (_refreshing) return;
    _text_style = on ? (_text_style | TextRaster::ITALIC_FLAG) : (_text_style & ~TextRaster::ITALIC_FLAG);
    _refresh_box();
    save_config();
  });
  // The box's font does not depend on the alignment, so nothing is refreshed; options() hands the
  // value to the renderer.
  connect(_alignment_group, &QButtonGroup::idClicked, this, [this](int id) {
    _horizontal_alignment = id;
    save_config();
  });
  connect(_antialiasing_group, &QButtonGroup::idClicked, this, [this](int id) {
    _antialiasing = id;
    _refresh_box();
    save_config();
  });
  // Only a change of this tool's own slot recolours the open box.
  connect(&Tools::instance(), &Tools::color_changed, this, [this](const QVariantMap&, int b) {
    if (b == button() && _text_edit)
      _text_edit->set_font_color(Tools::instance().get_assigned_color(b).to_qcolor());
  });
}

// A placed box is a child of the canvas view, not of this tool, so Qt would not delete it along
// with the panel. If the view went first and took the box with it, the QPointer is already null
// and nothing is deleted twice.
Text::~Text() {
  if (_text_edit) {
    _set_writing(false);
    delete _text_edit;
  }
}

QFont Text::tool_font() const {
  QFont font = Global::instance().find_font_from_name(_font_name);
  // Every setting other than NONE gives the same strategy here; what tells them apart travels in
  // Options::antialiasing.
  font.setStyleStrategy(_antialiasing == TextRaster::NONE ? QFont::NoAntialias : QFont::PreferAntialias);
  return font;
}

TextRaster::Options Text::options() const {
  TextRaster::Options o;
  o.font = tool_font();
  o.size = _text_size;
  o.style = _text_style;
  o.alignment = _horizontal_alignment;
  o.antialiasing = _antialiasing;
  o.color = Tools::instance().get_assigned_color(button());
  return o;
}

QVariantMap Text::get_config() const {
  return {{QStringLiteral("font_name"), _font_name},
          {QStringLiteral("text_size"), _text_size},
          {QStringLiteral("text_style"), _text_style},
          {QStringLiteral("horizontal_alignment"), _horizontal_alignment},
          {QStringLiteral("antialiasing"), _antialiasing}};
}

// The font name always ends up as something: a missing, non-string or unavailable one becomes
// Roboto. The numbers differ, since one for which int_in yields no value leaves its field as it
// was. The controls are not touched; update_config shows the result.
void Text::set_config(const QVariantMap& config) {
  const QVariant name = config.value(QStringLiteral("font_name"));
  const QString font_name = name.typeId() == QMetaType::QString ? name.toString() : QString();
  _font_name = !font_name.isEmpty() && Global::instance().get_available_font_names().contains(font_name)
                   ? font_name
                   : QStringLiteral("Roboto");
  if (auto v = BaseDrawTool::int_in(config, "text_size", 1, 16384)) _text_size = *v;
  if (auto v = BaseDrawTool::int_in(config, "text_style", 0, TextRaster::BOLD_FLAG | TextRaster::ITALIC_FLAG))
    _text_style = *v;
  if (auto v = BaseDrawTool::int_in(config, "horizontal_alignment", TextRaster::LEFT, TextRaster::FILL))
    _horizontal_alignment = *v;
  if (auto v = BaseDrawTool::int_in(config, "antialiasing", TextRaster::NONE, TextRaster::SUBPIXEL))
    _antialiasing = *v;
}

void Text::update_config() {
  // setChecked emits toggled, and without this flag the bold and italic handlers would run and
  // save the config while the panel is only being synchronised.
  _refreshing = true;
  // The list is filled on the first call only, so later calls just select an entry.
  if (_font_box->count() == 0) _font_box->addItems(Global::instance().get_available_font_names());
  _font_box->setCurrentText(_font_name);
  _size_box->set_value_no_signal_update_display(_text_size);
  _bold->setChecked(_text_style & TextRaster::BOLD_FLAG);
  _italic->setChecked(_text_style & TextRaster::ITALIC_FLAG);
  if (auto* b = _alignment_group->button(_horizontal_alignment)) b->setChecked(true);
  if (auto* b = _antialiasing_group->button(_antialiasing)) b->setChecked(true);
  _refreshing = false;
}

void Text::_refresh_box() {
  if (!_text_edit) return;
  QFont font = TextRaster::sized_font(options());
  font.setBold(_text_style & TextRaster::BOLD_FLAG);
  font.setItalic(_text_style & TextRaster::ITALIC_FLAG);
  _text_edit->set_font(font);
}

void Text::_set_writing(bool on) {
  if (MainWindowBase* main = Global::instance().control) main->is_writing_text = on;
  _confirm_buttons->setVisible(on);
}

void Text::draw_start(QPoint pos, const ToolInput& input) {
  BaseTool::draw_start(pos, input);
  // A press while a box is open creates nothing; it only records where a drag begins.
  if (!_text_edit) {
    _text_edit = new TextToolEdit();
    _refresh_box();
    _text_edit->set_font_color(options().color.to_qcolor());
    // The font has to be set before this line because the minimum height depends on it. The box
    // starts at the pressed x and is centred on the pressed y: with a minimum height of 32, a
    // press at (10, 40) puts its corner at (10, 24).
    _text_edit->canvas_position = QPointF(pos) - QPointF(0, _text_edit->minimum_canvas_size().height() / 2.0);
    _text_edit->place(main_canvas_view());
    _set_writing(true);
  }
  _last_position = pos;
}

// The box moves only while the pointer is outside it, tested at the centre of the pressed pixel.
// _last_position follows every move, inside or out, so on leaving the box it shifts by that last
// step alone and does not jump by the whole distance since the press.
void Text::draw_move(QPoint pos, const ToolInput& input) {
  BaseTool::draw_move(pos, input);
  if (_text_edit && !_text_edit->canvas_rect().contains(QPointF(pos) + QPointF(0.5, 0.5)))
    _text_edit->move_by(QPointF(pos) - _last_position);
  _last_position = pos;
}

void Text::draw_end(QPoint pos, const ToolInput& input) {
  if (_text_edit) _text_edit->setFocus();
  BaseTool::draw_end(pos, input);
}

// deleteLater leaves the widget alive until the event loop runs, so it is hidden at once and the
// pointer cleared by hand; otherwise the next press would still find the old box and reuse it.
void Text::discard_text() {
  if (!_text_edit) return;
  _set_writing(false);
  _text_edit->deleteLater();
  _text_edit->hide();
  _text_edit = nullptr;
}

void Text::leave_panel() {
  text_to_pixels();
  BaseTool::leave_panel();
}

// All the checks come before anything is changed, so an early return for an unsuitable layer or
// cel keeps the typed text. A box holding only spaces is not empty and goes through the full path.
void Text::text_to_pixels() {
  if (!_text_edit) return;
  const QString text = _text_edit->toPlainText();
  if (text.isEmpty()) {
    discard_text();
    return;
  }
  Project* project = Tools::instance().project();
  if (!project || project->current_layer < 0 || project->current_layer >= project->layers.size()) return;
  if (!project->layers[project->current_layer]->can_layer_get_drawn()) return;
  auto* cel = dynamic_cast<PixelCel*>(project->get_current_cel().get());
  if (!cel || !cel->image()) return;
  // Settled first, so the text is blended over the pixels as the transform leaves them.
  confirm_selection_transform();
  QList<std::shared_ptr<BaseCel>> cels = SelectedCels::undo_cels(*project, false);
  // The text is drawn into the current cel, so the edit must cover it even if the list from the
  // selection does not include it.
  if (!cels.contains(project->get_current_cel())) cels.append(project->get_current_cel());
  PixelEdit edit(*project, QStringLiteral("Draw"), cels);
  // Must come before discard_text, which clears the pointer that position and wrap width are read
  // from. The image is as large as the cel, which is why the changed rectangle below is the whole
  // cel.
  const QImage rendered = TextRaster::render(text, options(), _text_edit->canvas_position,
                                             _text_edit->canvas_size.width(), cel->image()->size());
  discard_text();
  // When blend_over gives false, no step is committed and the canvas is not redrawn, though the
  // box is already gone.
  if (TextRaster::blend_over(*cel->image(), rendered)) {
    edit.add_changed_rect(QRect(QPoint(0, 0), cel->image()->size()));
    edit.commit();
    if (Canvas* canvas = Tools::instance().canvas()) canvas->queue_redraw();
  }
}
