/*
 * Builds and runs the panel of reference pictures: a row of picture buttons, the transform tools,
 * two move buttons and the edit section. The choice itself lives in the project as
 * reference_index, with -1 for none. Pressing a picture button writes that index; when the layer
 * reports reference_image_changed, the panel brings the checked button and the enabled states in
 * line. Imports and project switches rebuild the row through _on_references_changed, which resets
 * the index to -1, so a caller that wants to keep the choice must save it first and set it again
 * afterwards.
 */
#include "UI/ReferenceImages/ReferencesPanel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Canvas/ReferenceImage.h"
#include "UI/Canvas/ReferenceImages.h"
#include "UI/ReferenceImages/ReferenceEdit.h"
#include "UI/ReferenceImages/ReferenceImageButton.h"

namespace {

QToolButton* _tool_button(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  return button;
}

void _cursor_for(QWidget* w) { w->setCursor(w->isEnabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor); }

}  // namespace

ReferencesPanel::ReferencesPanel(ReferenceImages* layer, QWidget* parent) : QWidget(parent), _layer(layer) {
  setWindowTitle(tr("Reference Images"));
  auto* box = new QVBoxLayout(this);
  _tools = new QWidget(this);
  _tools->setObjectName(QStringLiteral("Tools"));
  auto* tools_row = new QHBoxLayout(_tools);
  tools_row->setContentsMargins(0, 0, 0, 0);
  auto* transform_tools = new QWidget(_tools);
  transform_tools->setObjectName(QStringLiteral("TransformTools"));
  auto* transform_row = new QHBoxLayout(transform_tools);
  transform_row->setContentsMargins(0, 0, 0, 0);
  _transform_group = new QButtonGroup(this);
  const QStringList names{tr("Select"), tr("Move"), tr("Rotate"), tr("Scale")};
  // The loop index becomes the button's group id, and the idPressed handler casts that id straight
  // to ReferenceImages::Mode. The order of the names must therefore stay the order of the enum's
  // values.
  for (int i = 0; i < names.size(); ++i) {
    QToolButton* button = _tool_button(names[i], names[i], transform_tools);
    button->setCheckable(true);
    button->setChecked(i == 0);
    _transform_group->addButton(button, i);
    _transform_buttons.append(button);
    transform_row->addWidget(button);
  }
  tools_row->addWidget(transform_tools);
  tools_row->addStretch(1);
  _left = _tool_button(QStringLiteral("MoveImageLeftBtn"), QStringLiteral("<"), _tools);
  _left->setToolTip(tr("Move the picture down the list"));
  _right = _tool_button(QStringLiteral("MoveImageRightBtn"), QStringLiteral(">"), _tools);
  _right->setToolTip(tr("Move the picture up the list"));
  tools_row->addWidget(_left);
  tools_row->addWidget(_right);
  box->addWidget(_tools);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setMinimumHeight(72);
  _list = new QWidget;
  _list->setObjectName(QStringLiteral("List"));
  auto* list_row = new QHBoxLayout(_list);
  list_row->setContentsMargins(2, 2, 2, 2);
  // The stretch stays last in the row: buttons are inserted in front of it and so pack to the
  // left.
  list_row->addStretch(1);
  scroll->setWidget(_list);
  box->addWidget(scroll);
  _list_group = new QButtonGroup(this);
  _list_group->setExclusive(true);
  // A child of the list but not part of its layout, so it can be placed freely over the gaps
  // between buttons.
  _highlight = new QWidget(_list);
  _highlight->setObjectName(QStringLiteral("DragHighlight"));
  _highlight->setStyleSheet(QStringLiteral("background: #6fa8dc;"));
  _highlight->hide();

  _tip = new QLabel(tr("Click a picture to edit it; drag on the canvas to move, rotate or scale it."), this);
  _tip->setObjectName(QStringLiteral("Tip"));
  _tip->setWordWrap(true);
  box->addWidget(_tip);
  _import_tip = new QLabel(tr("Import a picture with File > Import and choose \"Reference image\"."), this);
  _import_tip->setObjectName(QStringLiteral("ImportTip"));
  _import_tip->setWordWrap(true);
  box->addWidget(_import_tip);
  _edit = new ReferenceEdit(this, this);
  box->addWidget(_edit);
  box->addStretch(1);

  Global& g = Global::instance();
  connect(&g, &Global::project_switched, this, &ReferencesPanel::_on_project_switched);
  connect(&OpenSave::instance(), &OpenSave::reference_image_imported, this,
          &ReferencesPanel::_on_references_changed);
  if (_layer)
    connect(_layer, &ReferenceImages::reference_image_changed, this,
            &ReferencesPanel::_on_reference_image_changed);
  connect(_transform_group, &QButtonGroup::idPressed, this, [this](int id) {
    if (_layer) _layer->mode = ReferenceImages::Mode(id);
  });
  // Listens to presses, which setChecked does not emit, so checking a button from code does not
  // write the index back. The cast holds because only ReferenceImageButton objects are added to
  // this group.
  connect(_list_group, &QButtonGroup::buttonPressed, this, [](QAbstractButton* button) {
    auto* entry = static_cast<ReferenceImageButton*>(button);
    if (Project* project = Global::instance().current_project())
      project->set_reference_image_index(entry->picture());
  });
  // The ends of the list need no check here: with index 0 the target is -1, which
  // reorder_reference_image rejects.
  connect(_left, &QToolButton::clicked, this, [this] {
    if (Project* project = Global::instance().current_project())
      reorder_reference_image(project->reference_index, project->reference_index - 1);
  });
  connect(_right, &QToolButton::clicked, this, [this] {
    if (Project* project = Global::instance().current_project())
      reorder_reference_image(project->reference_index, project->reference_index + 1);
  });
  // The rebuild shows the edit section whenever there are pictures; _update_ui must follow it to
  // hide the section again while the index is -1.
  _on_references_changed();
  _update_ui();
}

ReferencesPanel::~ReferencesPanel() = default;

// Rebuilds the whole row instead of patching it. Position 0 is the "none" button with picture
// index -1, and picture i sits at position i + 1; _on_reference_image_changed relies on that
// offset.
void ReferencesPanel::_on_references_changed() {
  Project* project = Global::instance().current_project();
  if (project) project->set_reference_image_index(-1);
  for (ReferenceImageButton* button : _buttons) {
    _list_group->removeButton(button);
    // Out of the list at once; freed once the event that may come from it is over.
    button->hide();
    button->setParent(nullptr);
    button->deleteLater();
  }
  _buttons.clear();
  auto* row = static_cast<QHBoxLayout*>(_list->layout());
  auto add = [&](ReferenceImageButton* button) {
    _list_group->addButton(button);
    // The current size is the next free position, which lies just before the trailing stretch.
    row->insertWidget(int(_buttons.size()), button);
    _buttons.append(button);
  };
  auto* none = new ReferenceImageButton(this, -1, _list);
  none->setText(tr("none"));
  none->setChecked(true);
  add(none);
  _tools->show();
  _tip->show();
  _edit->show();
  _import_tip->hide();
  const QList<ReferenceImage*> pictures =
      _layer && project ? _layer->pictures(project) : QList<ReferenceImage*>();
  // Also taken without a project or a layer, since the list is then empty. The hidden "none"
  // button stays in _buttons, so the offset by one holds here too.
  if (pictures.isEmpty()) {
    none->hide();
    _tip->hide();
    _edit->hide();
    _import_tip->show();
  }
  for (int i = 0; i < pictures.size(); ++i) {
    auto* button = new ReferenceImageButton(this, i, _list);
    // A picture without a texture still gets its button, only without an icon, so positions and
    // indices keep matching. The icon fits into 48 x 48: a 200 x 100 texture becomes 48 x 24.
    if (pictures[i]->has_texture())
      button->setIcon(QIcon(QPixmap::fromImage(pictures[i]->texture.scaled(48, 48, Qt::KeepAspectRatio))));
    button->setToolTip(pictures[i]->image_path);
    add(button);
  }
}

// With three pictures, index 0 enables only the right button, index 1 both and index 2 only the
// left. Index -1 disables both and hides the edit section.
void ReferencesPanel::_update_ui() {
  Project* project = Global::instance().current_project();
  const int index = project ? project->reference_index : -1;
  const int count = project ? int(project->reference_images.size()) : 0;
  _left->setEnabled(index > 0);
  _right->setEnabled(index >= 0 && index < count - 1);
  _edit->setVisible(index >= 0);
  _edit->remove_button()->setEnabled(index >= 0);
  _cursor_for(_left);
  _cursor_for(_right);
  _cursor_for(_edit->remove_button());
}

void ReferencesPanel::_on_reference_image_changed(int index) {
  _update_ui();
  if (_buttons.isEmpty()) return;
  for (ReferenceImageButton* button : _buttons) {
    const bool blocked = button->blockSignals(true);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the moment of the change.
    _list_group->setExclusive(false);
    button->setChecked(false);
    _list_group->setExclusive(true);
    button->blockSignals(blocked);
  }
  // Index -1 selects position 0, the "none" button. An index beyond the row leaves nothing
  // checked.
  if (index + 1 >= 0 && index + 1 < _buttons.size()) {
    const bool blocked = _buttons[index + 1]->blockSignals(true);
    _buttons[index + 1]->setChecked(true);
    _buttons[index + 1]->blockSignals(blocked);
  }
}

void ReferencesPanel::_on_project_switched() {
  Project* project = Global::instance().current_project();
  // Read before the rebuild, because _on_references_changed sets the index of the same project to
  // -1.
  const int remembered = project ? project->reference_index : -1;
  _on_references_changed();
  _update_ui();
  if (project) project->set_reference_image_index(remembered);
}

// Runs as an edit with a forward and a backward step. Moving 2 to 0 leaves the index at 0, and
// undoing it moves 0 back to 2 and sets the index to 2. With update_reference_index false, both
// directions restore the index held before the move.
void ReferencesPanel::reorder_reference_image(int from, int to, bool update_reference_index) {
  Project* project = Global::instance().current_project();
  if (!project || from < 0 || to < 0 || from >= project->reference_images.size() ||
      to >= project->reference_images.size() || from == to)
    return;
  const int kept = project->reference_index;
  // The steps may run again after the panel is gone; the guarded pointer turns them into a plain
  // reorder of the project's list.
  const QPointer<ReferencesPanel> self(this);
  auto after = [self, project](int index) {
    if (!self) return;
    // Written before the check for the current project, so undoing in a project that is not shown
    // still updates its document, while the buttons are left alone.
    if (self->_layer) self->_layer->write_document(project);
    if (project != Global::instance().current_project()) return;
    self->_on_references_changed();
    project->set_reference_image_index(index);
    self->_update_ui();
  };
  PropertyEdit edit(*project, QStringLiteral("Reorder Reference Image"), Project::REFERENCE_PROPERTIES);
  edit.set_silent();
  edit.add_step(
      [project, from, to, after, kept, update_reference_index] {
        project->reorder_reference_image(from, to);
        after(update_reference_index ? to : kept);
      },
      [project, from, to, after, kept, update_reference_index] {
        project->reorder_reference_image(to, from);
        after(update_reference_index ? from : kept);
      });
  edit.commit();
}

void ReferencesPanel::show_drag_highlight(QWidget* button, int x) {
  // The highlight shares the list as parent with the buttons, so x is an offset from the button's
  // left edge: a button at 58 with x = 48 puts the bar at 106.
  _highlight->setGeometry(button->x() + x, button->y(), 6, button->height());
  _highlight->show();
  // Buttons made by a later rebuild stack above older siblings and would cover the bar.
  _highlight->raise();
}

void ReferencesPanel::hide_drag_highlight() { _highlight->hide(); }
