/*
 * Keeps a list of row widgets in step with the vanishing_points records of the current project.
 * The records are the source of truth: adding, deleting, undoing and redoing change that list
 * first, and the rows are then extended or rebuilt from it. The edit steps refer to the editor and
 * the project through guarded pointers, and they touch the rows only while the editor still shows
 * the project they belong to.
 */
#include "UI/PerspectiveEditor/PerspectiveEditor.h"

#include <QRandomGenerator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Services/Global.h"
#include "UI/PerspectiveEditor/PerspectiveLine.h"
#include "UI/PerspectiveEditor/VanishingPoint.h"

PerspectiveEditor::PerspectiveEditor(QWidget* parent) : QWidget(parent) {
  setWindowTitle(tr("Perspective Editor"));
  auto* box = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  _add = new QToolButton(this);
  _add->setObjectName(QStringLiteral("AddPoint"));
  _add->setText(tr("Add Point"));
  _tracker = new QToolButton(this);
  _tracker->setObjectName(QStringLiteral("TrackerLines"));
  _tracker->setText(tr("Tracker Lines"));
  _tracker->setCheckable(true);
  _tracker->setChecked(true);
  top->addWidget(_add);
  top->addWidget(_tracker);
  top->addStretch(1);
  box->addLayout(top);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  vanishing_point_container = new QWidget;
  vanishing_point_container->setObjectName(QStringLiteral("VanishingPointContainer"));
  auto* rows_box = new QVBoxLayout(vanishing_point_container);
  rows_box->setContentsMargins(0, 0, 0, 0);
  // This stretch stays the last layout item and keeps the rows packed at the top; add_row relies
  // on it being there.
  rows_box->addStretch(1);
  scroll->setWidget(vanishing_point_container);
  box->addWidget(scroll, 1);
  connect(_add, &QToolButton::clicked, this, &PerspectiveEditor::_on_AddPoint_pressed);
  connect(_tracker, &QToolButton::toggled, this, &PerspectiveEditor::_on_TrackerLines_toggled);
  connect(&Global::instance(), &Global::project_switched, this, &PerspectiveEditor::rebuild);
  rebuild();
}

PerspectiveEditor::~PerspectiveEditor() = default;

// Reads the layout rather than the child widgets, so rows already taken out by rebuild do not
// count. The stretch item has no widget and is skipped by the cast.
QList<VanishingPoint*> PerspectiveEditor::rows() const {
  QList<VanishingPoint*> out;
  auto* layout = vanishing_point_container->layout();
  for (int i = 0; i < layout->count(); ++i) {
    if (auto* row = qobject_cast<VanishingPoint*>(layout->itemAt(i)->widget())) out.append(row);
  }
  return out;
}

// Places the row just before the trailing stretch: with two rows the layout holds three items and
// the new row goes in at 2. As it appends, idx should be the index of the last record.
VanishingPoint* PerspectiveEditor::add_row(const QVariantMap& data, int idx) {
  auto* row = new VanishingPoint(this, vanishing_point_container);
  auto* layout = static_cast<QVBoxLayout*>(vanishing_point_container->layout());
  layout->insertWidget(layout->count() - 1, row);
  row->initiate(data, idx);
  return row;
}

void PerspectiveEditor::rebuild() {
  _project = Global::instance().current_project();
  // Out of the box at once, so that the new rows' indices count only live rows; freed later.
  for (VanishingPoint* row : rows()) {
    vanishing_point_container->layout()->removeWidget(row);
    row->hide();
    // Without a parent the row is no longer deleted along with the container, so the deferred
    // deletion below has to free it.
    row->setParent(nullptr);
    // Its lines leave the canvas now too: no drawing or input until the row is freed.
    for (PerspectiveLine* line : row->perspective_lines) line->set_visible(false);
    if (row->tracker_line) row->tracker_line->set_visible(false);
    if (FrameScheduler* scheduler = FrameScheduler::instance())
      scheduler->call_deferred([row] { delete row; }, row);
    else
      row->deleteLater();
  }
  if (!_project) return;
  // Iterates over a copy, so the loop is unaffected if setting up a row changes the project's
  // list.
  const QVariantList records = _project->vanishing_points;
  for (int i = 0; i < records.size(); ++i) add_row(records[i].toMap(), i);
}

void PerspectiveEditor::_on_TrackerLines_toggled(bool button_pressed) { tracker_disabled = !button_pressed; }

void PerspectiveEditor::_on_AddPoint_pressed() {
  Project* project = _project.data();
  if (!project) return;
  // Each action keeps the record it added and where, in its own project.
  struct Added {
    QVariantMap record;
    int index = -1;
  };
  auto added = std::make_shared<Added>();
  // The steps can run again on undo and redo, when the panel or the project may be gone, so both
  // are held weakly and tested at each run.
  const QPointer<PerspectiveEditor> self(this);
  QPointer<Project> owner(project);
  PropertyEdit edit(*project, QStringLiteral("Add Vanishing Point"), Project::REFERENCE_PROPERTIES);
  edit.set_silent();
  edit.add_step(
      [self, owner, added] {
        if (!owner) return;
        // An index of -1 marks the first run. Redo skips this block and brings back the same
        // record, instead of drawing a new random colour.
        if (added->index < 0) {
          QRandomGenerator* random = QRandomGenerator::global();
          QColor c = QColor::fromRgbF(float(random->generateDouble()), float(random->generateDouble()),
                                      float(random->generateDouble()));
          // Brighter colours become more transparent: the weights add up to 1, so alpha goes from
          // 0.9 for black down to 0.5 for white.
          c.setAlphaF(float(0.9 - 0.4 * (0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF())));
          added->record = {
              {"pos_x", std::floor(owner->size().width() / 2.0)},
              {"pos_y", std::floor(owner->size().height() / 2.0)},
              {"lines", QVariantList()},
              {"color", QString::asprintf("%02x%02x%02x%02x", c.red(), c.green(), c.blue(), c.alpha())}};
          added->index = int(owner->vanishing_points.size());
        }
        const int at = std::min<int>(added->index, int(owner->vanishing_points.size()));
        owner->vanishing_points.insert(at, added->record);
        // If the panel is gone or shows another project, changing the data is enough; rebuild
        // reads it when that project is shown.
        if (!self || self->_project != owner) return;
        // A point added at the end needs just one new row. Anywhere else the indices of the rows
        // after it shift, so all rows are made again.
        if (at == self->rows().size())
          self->add_row(added->record, at);
        else
          self->rebuild();
      },
      [self, owner, added] {
        if (!owner || added->index < 0 || added->index >= owner->vanishing_points.size()) return;
        // Takes the record as it is now, so changes made to the point since it was added survive
        // undo followed by redo.
        added->record = owner->vanishing_points[added->index].toMap();
        owner->vanishing_points.removeAt(added->index);
        if (self && self->_project == owner) self->rebuild();
      });
  edit.commit();
}

void PerspectiveEditor::delete_point(int idx) {
  Project* project = _project.data();
  if (!project || idx < 0 || idx >= project->vanishing_points.size()) return;
  auto record = std::make_shared<QVariantMap>();
  const QPointer<PerspectiveEditor> self(this);
  QPointer<Project> owner(project);
  PropertyEdit edit(*project, QStringLiteral("Delete Vanishing Point"), Project::REFERENCE_PROPERTIES);
  edit.set_silent();
  edit.add_step(
      [self, owner, record, idx] {
        // The record is saved when the step runs, not when delete_point is called, so a redo saves
        // the latest state of the point before removing it.
        if (!owner || idx >= owner->vanishing_points.size()) return;
        *record = owner->vanishing_points[idx].toMap();
        owner->vanishing_points.removeAt(idx);
        if (self && self->_project == owner) self->rebuild();
      },
      [self, owner, record, idx] {
        if (!owner) return;
        // The point returns to its old index, or to the end if the list has become shorter than
        // that.
        owner->vanishing_points.insert(std::min<int>(idx, int(owner->vanishing_points.size())), *record);
        if (self && self->_project == owner) self->rebuild();
      });
  edit.commit();
}
