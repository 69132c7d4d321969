/*
 * Builds the dialog and turns its settings into a change of the project's selection. Showing it
 * marks a dialog as open in Global and queues the group update, so a type set just after the show
 * is the one the groups reflect. OK goes through accept to _on_confirmed, which takes one of two
 * routes: the live transform held by the selection node's handles, or a direct edit of the
 * selection mask with its own undo record. Border takes the mask route only.
 */
#include "UI/Canvas/ModifySelection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ImageOps.h"
#include "Services/Global.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/TransformationHandles.h"

ModifySelection::ModifySelection(SelectionNode* node, QWidget* parent) : QDialog(parent), _node(node) {
  setObjectName(QStringLiteral("ModifySelection"));
  auto* layout = new QVBoxLayout(this);
  width_group = new QGroupBox(this);
  width_group->setObjectName(QStringLiteral("WidthGroup"));
  auto* form = new QFormLayout(width_group);
  width_slider = new QSpinBox(width_group);
  width_slider->setObjectName(QStringLiteral("WidthSlider"));
  width_slider->setRange(1, 1000);
  width_slider->setValue(1);
  width_slider->setSuffix(tr(" px"));
  form->addRow(tr("Width:"), width_slider);
  brush_option = new QComboBox(width_group);
  brush_option->setObjectName(QStringLiteral("BrushOption"));
  // In SelectionMap::BrushShape order.
  brush_option->addItems({tr("Diamond"), tr("Circle"), tr("Square")});
  form->addRow(tr("Brush:"), brush_option);
  layout->addWidget(width_group);
  content_group = new QGroupBox(this);
  content_group->setObjectName(QStringLiteral("ContentGroup"));
  auto* content_layout = new QVBoxLayout(content_group);
  with_content = new QCheckBox(tr("With content"), content_group);
  with_content->setObjectName(QStringLiteral("WithContent"));
  content_layout->addWidget(with_content);
  layout->addWidget(content_group);
  center_content_group = new QGroupBox(this);
  center_content_group->setObjectName(QStringLiteral("CenterContentGroup"));
  auto* center_layout = new QVBoxLayout(center_content_group);
  relative_checkbox = new QCheckBox(tr("Centre the visible content"), center_content_group);
  relative_checkbox->setObjectName(QStringLiteral("RelativeCheckbox"));
  center_layout->addWidget(relative_checkbox);
  layout->addWidget(center_content_group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &ModifySelection::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ModifySelection::reject);
  layout->addWidget(buttons);
  connect(with_content, &QCheckBox::toggled, this, &ModifySelection::_on_with_content_toggled);
  set_type(EXPAND);
}

void ModifySelection::set_type(Types type) {
  _type = type;
  switch (type) {
    case EXPAND:
      setWindowTitle(tr("Expand Selection"));
      break;
    case SHRINK:
      setWindowTitle(tr("Shrink Selection"));
      break;
    case BORDER:
      setWindowTitle(tr("Border Selection"));
      break;
    default:
      setWindowTitle(tr("Center Selection"));
      break;
  }
}

void ModifySelection::popup_with_type(Types type) {
  show();
  // show() has already run showEvent here, yet the queued callback reads _type later, so it sees
  // this type and not the one left from the previous use.
  set_type(type);
  // Without the frame queue (no main loop) the groups follow at once.
  if (!FrameScheduler::instance()) _on_about_to_popup();
}

void ModifySelection::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Paired with the false in hideEvent, so the flag follows the dialog through OK, Cancel and
  // closing alike.
  Global::instance().dialog_open(true);
  // The type is set right after showing: the groups wait for the next drawn frame.
  if (FrameScheduler* scheduler = FrameScheduler::instance())
    scheduler->call_after_frame_drawn([this] { _on_about_to_popup(); }, this);
}

void ModifySelection::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  Global::instance().dialog_open(false);
}

void ModifySelection::_on_about_to_popup() {
  content_group->setVisible(_type != BORDER);
  width_group->setVisible(_type != CENTER);
  center_content_group->setVisible(_type == CENTER && with_content->isChecked());
  // isHidden() reads the flag just set on the group, even while the dialog itself is not on
  // screen. Unchecking runs _on_with_content_toggled, which enables the other brushes again.
  if (content_group->isHidden()) with_content->setChecked(false);
}

void ModifySelection::_on_with_content_toggled(bool on) {
  // Index 2 is Square. It is picked before the other two entries are disabled, so the current
  // entry stays an enabled one.
  if (on) brush_option->setCurrentIndex(2);
  if (auto* model = qobject_cast<QStandardItemModel*>(brush_option->model())) {
    for (int i : {0, 1}) model->item(i)->setEnabled(!on);
  }
  center_content_group->setVisible(_type == CENTER && on);
}

void ModifySelection::accept() {
  // Applied before the base class hides the dialog, which closes even when _on_confirmed returns
  // early.
  _on_confirmed();
  QDialog::accept();
}

void ModifySelection::_on_confirmed() {
  Project* project = Global::instance().current_project();
  if (!project || !project->has_selection || !project->selection_map || !_node) return;
  const int width = width_slider->value();
  TransformationHandles& h = *_node->transformation_handles;
  if (with_content->isChecked() && _type != BORDER) {
    // A transform already in progress is continued, so this change adds to it.
    if (!h.is_transforming()) _node->begin_transform();
    switch (_type) {
      case EXPAND:
        _node->resize_transform(QPointF(width, width));
        break;
      case SHRINK:
        _node->resize_transform(QPointF(-width, -width));
        break;
      default: {
        const QTransform t = _node->preview_transform();
        const QPointF old_position(t.dx(), t.dy());
        const QRect sel = project->selection_map->get_selection_rect(project->selection_offset());
        QRectF rect(old_position, QSizeF(sel.size()));
        if (relative_checkbox->isChecked()) {
          h.settle_preview();
          // The used rectangle is relative to the image, so it is shifted by the old position into
          // canvas pixels. An image at x 8 with pixels only in columns 5 to 9 gives a rect
          // starting at x 13, 5 wide.
          if (!h.transformed_image.isNull())
            rect = QRectF(ImageOps::get_used_rect(h.transformed_image)).translated(old_position);
        }
        if (rect.width() <= 0 || rect.height() <= 0) return;
        // Rounded down to whole pixels, also when the content is larger than the canvas: width 15
        // on a canvas of 64 gives floor(24.5) = 24, width 67 gives floor(-1.5) = -2. Subtracting
        // the present corner turns this target into the distance to move.
        const QPointF offset(std::floor(0.5 * (project->size().width() - rect.width())),
                             std::floor(0.5 * (project->size().height() - rect.height())));
        _node->move_transform(offset - rect.topLeft());
        break;
      }
    }
    return;
  }
  // A live transform is confirmed first, so the record below is taken after it and before the mask
  // changes.
  _node->transform_content_confirm();
  const SelectionUndoRecord record = _node->get_undo_data(false);
  // An index of -1, which a combo box gives with no current entry, becomes 0 (Diamond).
  const auto brush = SelectionMap::BrushShape(std::clamp(brush_option->currentIndex(), 0, 2));
  SelectionMap& map = *project->selection_map;
  // Cut to the canvas from the mask's canvas position, so a mask reaching past the top-left
  // keeps its place.
  map = map.return_cropped_copy(project->selection_offset(), project->size());
  switch (_type) {
    case EXPAND:
      map.expand(width, brush);
      break;
    case SHRINK:
      map.shrink(width, brush);
      break;
    case BORDER:
      map.border(width, brush);
      break;
    case CENTER:
      map.center();
      break;
  }
  // The cropped mask now starts at the canvas corner, so keeping the old offset would shift it a
  // second time.
  project->set_selection_offset(QPoint(0, 0));
  _node->commit_undo(QStringLiteral("Modify Selection"), record);
  _node->refresh();
}
