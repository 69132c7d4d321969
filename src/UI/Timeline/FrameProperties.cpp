/*
 * Lets the user edit the duration and user data of a set of frames in a dialog that is hidden and
 * shown again. frame_indices must be filled before showing, since showEvent() resolves them into
 * weak references and loads the fields. OK writes through those references and not through the
 * indices, so frames that moved in the meantime are still the ones edited.
 */
#include "UI/Timeline/FrameProperties.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Timeline/PropertyRows.h"

FrameProperties::FrameProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrameProperties"));
  auto* box = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  frame_num = new QLabel(this);
  frame_num->setObjectName(QStringLiteral("FrameNum"));
  frame_time = new QDoubleSpinBox(this);
  frame_time->setObjectName(QStringLiteral("FrameTime"));
  frame_time->setRange(Frame::MIN_DURATION, Frame::MAX_DURATION);
  frame_time->setDecimals(2);
  frame_time->setSingleStep(0.1);
  user_data_text_edit = PropertyRows::user_data_text_edit(this);
  // The label texts are left blank here; _retranslate() sets them now and again on each language
  // change.
  form->addRow(new QLabel(this), frame_num);
  form->addRow(new QLabel(this), frame_time);
  form->addRow(new QLabel(this), user_data_text_edit);
  box->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  box->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // The fields are written before hiding, which reports the dialog as closed through
    // hideEvent().
    _on_FrameProperties_confirmed();
    hide();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  _retranslate();
}

void FrameProperties::_retranslate() {
  setWindowTitle(tr("Frame properties"));
  PropertyRows::set_row_label(frame_num, tr("Frame:"));
  PropertyRows::set_row_label(frame_time, tr("Frame duration:"));
  PropertyRows::set_row_label(user_data_text_edit, tr("User data:"));
}

void FrameProperties::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QDialog::changeEvent(event);
}

void FrameProperties::showEvent(QShowEvent* event) {
  _on_FrameProperties_about_to_show();
  QDialog::showEvent(event);
  Global::instance().dialog_open(true);
}

void FrameProperties::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  Global::instance().dialog_open(false);
}

void FrameProperties::_on_FrameProperties_about_to_show() {
  auto project = Global::instance().current_project_shared();
  // Held weakly, so an open dialog does not keep a closed project alive.
  _project = project;
  _frames.clear();
  QList<int> shown;
  if (project) {
    for (int f : frame_indices) {
      // Stale indices are dropped: with 10 frames, 8, 9 and 12 leave 8 and 9, shown as 9 and 10
      // with a count of 2.
      if (f < 0 || f >= project->frames.size()) continue;
      _frames.append(project->frames[f]);
      shown.append(f);
    }
  }
  // _frames is empty too in this case, so confirming adds no steps.
  if (shown.isEmpty()) {
    frame_num->clear();
    return;
  }
  frame_num->setText(PropertyRows::span_text(QString::number(shown.first() + 1),
                                             QString::number(shown.last() + 1), shown.size()));
  // The lock cannot fail here, as the project held above owns the frame. The first frame's values
  // stand for the whole set, and OK gives them to each frame in it.
  const auto first = _frames.first().lock();
  frame_time->setValue(first->duration);
  user_data_text_edit->setPlainText(first->user_data);
}

void FrameProperties::_on_FrameProperties_confirmed() {
  auto project = _project.lock();
  if (!project) return;
  const double duration = frame_time->value();
  const QString user_data = user_data_text_edit->toPlainText();
  PropertyEdit edit(*project, QStringLiteral("Change frame duration"), Project::FRAME_PROPERTIES);
  for (const auto& weak : _frames) {
    // A frame that an undo took away since opening is passed over.
    const auto frame = weak.lock();
    // The lock alone is not enough: undo steps hold shared references, so a removed frame can
    // still be alive without belonging to the project.
    if (!frame || !project->frames.contains(frame)) continue;
    // Old values are kept per frame, so undoing restores frames that differed before the edit.
    const double old_duration = frame->duration;
    const QString old_data = frame->user_data;
    edit.add_step(
        [frame, duration, user_data] {
          frame->set_duration(duration);
          frame->user_data = user_data;
        },
        [frame, old_duration, old_data] {
          frame->duration = old_duration;
          frame->user_data = old_data;
        });
  }
  edit.commit();
}
