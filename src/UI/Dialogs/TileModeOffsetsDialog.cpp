/*
 * Edits the offsets at which the canvas repeats in tile mode, with a live preview. The dialog
 * works on its own copy, _tiles, refilled from the project at each showing; sliders and presets
 * change that copy and update_preview refits the view. accept writes the two bases to the project,
 * so cancelling drops them. The mask takes another path: change_mask writes it straight to the
 * project when the box is toggled, the project or cel switches, or the project is resized.
 */
#include "UI/Dialogs/TileModeOffsetsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVector2D>
#include <algorithm>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ImageOps.h"
#include "Platform/Widgets/AspectRatioContainer.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/TileMode.h"
#include "UI/Canvas/TransparentChecker.h"
#include "UI/Nodes/ValueSliderV2.h"

// The preview area: the checker, then the dialog's tile-mode copies through the preview
// transform.
class TileModeOffsetsDialog::Preview : public QWidget {
 public:
  Preview(TileModeOffsetsDialog* dialog, QWidget* parent) : QWidget(parent), _dialog(dialog) {
    setObjectName(QStringLiteral("Preview"));
    setMinimumSize(160, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  // The checker is drawn in widget pixels with an identity transform; the painter takes on the
  // preview transform only afterwards, for the tile copies. With no project the checker alone is
  // shown.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    _dialog->preview_checker->paint(painter, QTransform());
    Project* project = Global::instance().current_project();
    if (!project) return;
    CanvasOverlay::View view;
    view.project = project;
    view.visible = _dialog->_tiles.get_bounding_rect();
    // The transform scales both axes equally and never rotates, so m11 is the zoom factor.
    view.scale = _dialog->_preview_transform.m11();
    view.canvas_to_view = _dialog->_preview_transform;
    painter.setTransform(_dialog->_preview_transform);
    _dialog->preview_tile_mode->paint(painter, view);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The fitted scale depends on the preview's own size, which can change after the dialog's
    // resize event has been handled.
    _dialog->update_preview();
  }

 private:
  TileModeOffsetsDialog* _dialog;
};

TileModeOffsetsDialog::TileModeOffsetsDialog(Canvas* canvas, QWidget* parent)
    : QDialog(parent), _canvas(canvas) {
  setObjectName(QStringLiteral("TileModeOffsetsDialog"));
  setWindowTitle(tr("Tile Mode Offsets"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  x_basis_label = new QLabel(tr("X-basis:"), this);
  x_basis_label->setObjectName(QStringLiteral("XBasisLabel"));
  y_basis_label = new QLabel(tr("Y-basis:"), this);
  y_basis_label->setObjectName(QStringLiteral("YBasisLabel"));
  x_basis = new ValueSliderV2(this);
  x_basis->setObjectName(QStringLiteral("XBasis"));
  y_basis = new ValueSliderV2(this);
  y_basis->setObjectName(QStringLiteral("YBasis"));
  for (ValueSliderV2* slider : {x_basis, y_basis}) {
    slider->set_min_value(QVector2D(-16384, -16384));
    slider->set_max_value(QVector2D(16384, 16384));
    slider->set_step(1);
    slider->set_suffix_x(QStringLiteral("px"));
    slider->set_suffix_y(QStringLiteral("px"));
  }
  grid->addWidget(x_basis_label, 0, 0);
  grid->addWidget(x_basis, 0, 1);
  grid->addWidget(y_basis_label, 1, 0);
  grid->addWidget(y_basis, 1, 1);
  layout->addLayout(grid);

  preview_tile_mode = new TileMode(canvas, this);
  // Points at the member itself, so later changes to _tiles, and its replacement in
  // _about_to_show, reach the preview without being set again.
  preview_tile_mode->tiles = &_tiles;
  preview_checker = new TransparentChecker(false, this);
  preview_checker->setObjectName(QStringLiteral("TransparentChecker"));
  preview_checker->in_canvas_viewport = false;
  // A square preview, however the dialog is shaped.
  auto* frame = new AspectRatioContainer(this);
  // Made after the tile mode and checker because its paint handler uses both.
  preview = new Preview(this, frame);
  frame->set_widget(preview);
  layout->addWidget(frame, 1);
  connect(preview_tile_mode, &TileMode::redraw_requested, preview, qOverload<>(&QWidget::update));
  connect(preview_checker, &TransparentChecker::changed, preview, qOverload<>(&QWidget::update));
  if (canvas) connect(canvas, &Canvas::frame_changed, preview, qOverload<>(&QWidget::update));

  masking = new QCheckBox(tr("Masking"), this);
  masking->setObjectName(QStringLiteral("Masking"));
  layout->addWidget(masking);

  auto* presets = new QHBoxLayout;
  reset_button = new QPushButton(tr("Reset"), this);
  reset_button->setObjectName(QStringLiteral("Reset"));
  isometric_button = new QPushButton(tr("Isometric"), this);
  isometric_button->setObjectName(QStringLiteral("Isometric"));
  hex_pointy_button = new QPushButton(tr("Hexagonal (pointy top)"), this);
  hex_pointy_button->setObjectName(QStringLiteral("HexagonalPointyTop"));
  hex_flat_button = new QPushButton(tr("Hexagonal (flat top)"), this);
  hex_flat_button->setObjectName(QStringLiteral("HexagonalFlatTop"));
  const QList<QPair<QPushButton*, Preset>> buttons{{reset_button, RESET},
                                                   {isometric_button, ISOMETRIC},
                                                   {hex_pointy_button, HEXAGONAL_POINTY_TOP},
                                                   {hex_flat_button, HEXAGONAL_FLAT_TOP}};
  for (const auto& [button, preset] : buttons) {
    presets->addWidget(button);
    // The preset is copied into the lambda, since the list it comes from is local to the
    // constructor and gone by the time of a click.
    connect(button, &QPushButton::clicked, this, [this, p = preset] { apply_preset(p); });
  }
  layout->addLayout(presets);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &TileModeOffsetsDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &TileModeOffsetsDialog::reject);
  layout->addWidget(box);

  connect(x_basis, &ValueSliderV2::value_changed, this, [this](const QVector2D& v) {
    // The sliders carry floats while the bases are whole pixels, so the value is rounded.
    _tiles.x_basis = v.toPointF().toPoint();
    update_preview();
  });
  connect(y_basis, &ValueSliderV2::value_changed, this, [this](const QVector2D& v) {
    _tiles.y_basis = v.toPointF().toPoint();
    update_preview();
  });
  // Passing true marks a change made by the user, which must be recorded in the project; the calls
  // below merely bring the mask up to date.
  connect(masking, &QCheckBox::toggled, this, [this] { change_mask(true); });

  Global& g = Global::instance();
  connect(&g, &Global::project_switched, this, [this] { change_mask(); });
  connect(&g, &Global::cel_switched, this, [this] { change_mask(); });
  // Drops the link to the outgoing project before the switch; _follow_project then connects to the
  // new one.
  connect(&g, &Global::project_about_to_switch, this, [this] { disconnect(_resized); });
  connect(&g, &Global::project_switched, this, &TileModeOffsetsDialog::_follow_project);
  _follow_project();
  // The first mask is built on the next frame and not during construction. The dialog is passed as
  // context, and without a scheduler this step is left out.
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_next_frame([this] { change_mask(); }, this);
  }
}

TileModeOffsetsDialog::~TileModeOffsetsDialog() { disconnect(_resized); }

void TileModeOffsetsDialog::_follow_project() {
  // Disconnecting first keeps a single resize connection however often this runs. An empty
  // connection, as on the first call, is harmless.
  disconnect(_resized);
  if (Project* project = Global::instance().current_project()) {
    _resized = connect(project, &Project::resized, this, [this] { change_mask(); });
  }
}

// Gives the x and y basis for a canvas size, halving with integer division. For 16×16: isometric
// (8, -8) and (8, 8); pointy top (8, 12) and (8, -12), where 12 is half of 16 + 8; flat top (12,
// 8) and (12, -8); reset (16, 0) and (0, 16). An odd 15 halves to 7.
QPair<QPoint, QPoint> TileModeOffsetsDialog::preset_bases(Preset preset, QSize size) {
  const int w = size.width(), h = size.height();
  switch (preset) {
    case ISOMETRIC:
      return {QPoint(w / 2, -(h / 2)), QPoint(w / 2, h / 2)};
    case HEXAGONAL_POINTY_TOP:
      return {QPoint(w / 2, (h + h / 2) / 2), QPoint(w / 2, -((h + h / 2) / 2))};
    case HEXAGONAL_FLAT_TOP:
      return {QPoint((w + w / 2) / 2, h / 2), QPoint((w + w / 2) / 2, -(h / 2))};
    case RESET:
    default:
      return {QPoint(w, 0), QPoint(0, h)};
  }
}

void TileModeOffsetsDialog::apply_preset(Preset preset) {
  Project* project = Global::instance().current_project();
  if (!project) return;
  const auto [x, y] = preset_bases(preset, project->size());
  // Changes the dialog's copy alone; the project gets the bases on accept.
  _tiles.x_basis = x;
  _tiles.y_basis = y;
  _show_bases();
  update_preview();
}

void TileModeOffsetsDialog::_show_bases() {
  // Set without a signal, because value_changed would write the bases back and refit the preview
  // once per slider.
  x_basis->set_value_no_signal(QVector2D(QPointF(_tiles.x_basis)));
  y_basis->set_value_no_signal(QVector2D(QPointF(_tiles.y_basis)));
}

void TileModeOffsetsDialog::_about_to_show() {
  Project* project = Global::instance().current_project();
  if (!project) return;
  preview_tile_mode->draw_center = true;
  // Replaces the whole object, so the mode and bases must be copied in after it.
  _tiles = Tiles(project->size());
  // With tile mode off there would be no copies to preview, so both axes are shown instead; the
  // project's own mode is not touched.
  _tiles.mode = project->tiles.mode != Tiles::NONE ? project->tiles.mode : Tiles::BOTH;
  _tiles.x_basis = project->tiles.x_basis;
  _tiles.y_basis = project->tiles.y_basis;
  _show_bases();
  // All four are shown first because an earlier showing under a one-axis mode may have hidden some
  // of them.
  for (QWidget* w : {static_cast<QWidget*>(x_basis), static_cast<QWidget*>(x_basis_label),
                     static_cast<QWidget*>(y_basis), static_cast<QWidget*>(y_basis_label)})
    w->show();
  if (_tiles.mode == Tiles::X_AXIS) y_basis->hide(), y_basis_label->hide();
  if (_tiles.mode == Tiles::Y_AXIS) x_basis->hide(), x_basis_label->hide();
  update_preview();
}

void TileModeOffsetsDialog::update_preview() {
  if (!preview) return;
  const QRect b = _tiles.get_bounding_rect();
  const QSizeF p(preview->size());
  const QSize tile = _tiles.tile_size;
  if (b.width() <= 0 || b.height() <= 0 || tile.width() <= 0 || tile.height() <= 0) return;
  // Takes the largest scale that fits the bounding rectangle and also leaves room for three tiles
  // each way, so small bases do not zoom in too far. In a 300×300 preview with 16×16 tiles and a
  // 24×24 rectangle, the first pair gives 12.5 but the second 6.25, so 6.25 is used and the
  // margins are (300 - 150) / 2 = 75.
  const double scale = std::min({p.width() / b.width(), p.height() / b.height(),
                                 p.width() / (3.0 * tile.width()), p.height() / (3.0 * tile.height())});
  const QPointF centre((p.width() - b.width() * scale) / 2.0, (p.height() - b.height() * scale) / 2.0);
  QTransform t;
  // QTransform applies the last call first: a point is moved so that the rectangle's corner is at
  // the origin, then scaled, then centred.
  t.translate(centre.x(), centre.y());
  t.scale(scale, scale);
  t.translate(-b.x(), -b.y());
  _preview_transform = t;
  preview_checker->fit_rect(QRectF(QPointF(0, 0), p));
  preview->update();
}

void TileModeOffsetsDialog::accept() {
  if (Project* project = Global::instance().current_project()) {
    // Compared before anything is written, so that confirming unchanged bases makes no edit.
    const bool changed = project->tiles.x_basis != _tiles.x_basis || project->tiles.y_basis != _tiles.y_basis;
    // These locals hide the slider members of the same names. The lambda captures them by value,
    // so it does not depend on _tiles afterwards.
    const auto x_basis = _tiles.x_basis;
    const auto y_basis = _tiles.y_basis;
    auto set_bases = [project, x_basis, y_basis] {
      project->tiles.x_basis = x_basis;
      project->tiles.y_basis = y_basis;
    };
    if (changed) {
      // Not an undo step, but saved with the project: it must not go unnoticed.
      PropertyEdit edit(*project, QString(), Project::PROJECT_PROPERTIES);
      edit.add_step(set_bases, [] {});
      edit.apply_without_history();
    } else {
      set_bases();
    }
    Global& g = Global::instance();
    emit g.tile_mode_redraw_requested();
    emit g.transparent_checker_update_requested();
  }
  QDialog::accept();
}

// Rebuilds the mask from the blended current frame when masking is ticked, and clears it
// otherwise. Nothing happens while the project's tile mode is off.
void TileModeOffsetsDialog::change_mask(bool user_change) {
  Project* project = Global::instance().current_project();
  if (!project || project->tiles.mode == Tiles::NONE) return;
  Tiles& tiles = project->tiles;
  QImage frame(tiles.tile_size, QImage::Format_RGBA8888);
  // A new QImage has undefined pixels; blending needs a transparent start, and an invalid frame
  // index must leave the image empty.
  frame.fill(Qt::transparent);
  if (project->current_frame >= 0 && project->current_frame < project->frames.size() &&
      masking->isChecked()) {
    DrawingAlgos::blend_layers(frame, project->frames[project->current_frame].get(), QPoint(0, 0), project);
  }
  // A frame with nothing drawn counts as having no mask, even with the box ticked.
  const bool reset = !masking->isChecked() || ImageOps::get_used_rect(frame).isEmpty();
  auto set_mask = [project, reset, frame] {
    if (reset) {
      project->tiles.reset_mask();
    } else {
      project->tiles.tile_mask = frame;
      project->tiles.has_mask = true;
    }
  };
  // Clearing matters only if a mask is set; setting matters if there is none yet or its pixels
  // differ. This must be worked out before set_mask alters the tiles.
  const bool changes = reset ? tiles.has_mask : (!tiles.has_mask || tiles.tile_mask != frame);
  if (user_change && changes) {
    // Saved with the project, not undoable.
    PropertyEdit edit(*project, QString(), Project::PROJECT_PROPERTIES);
    edit.add_step(set_mask, [] {});
    edit.apply_without_history();
  } else {
    // Refreshes after a switch or resize, and toggles that change nothing, bypass the edit.
    set_mask();
  }
}

void TileModeOffsetsDialog::showEvent(QShowEvent* event) {
  // The bases and visible rows are set before the base handler runs, so the dialog does not open
  // with values left from an earlier, cancelled use.
  _about_to_show();
  QDialog::showEvent(event);
  Global::instance().dialog_open(true);
}

void TileModeOffsetsDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Closed by any path (buttons, Escape, the window's close button): the window undims.
  Global::instance().dialog_open(false);
}

void TileModeOffsetsDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  update_preview();
}
