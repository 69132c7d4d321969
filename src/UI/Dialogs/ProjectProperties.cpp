/*
 * Shows and edits the properties of the current project on three pages, of which one at a time is
 * visible, and exports its tilesets. Filling the pages copies project data into the widgets; text
 * edits travel back at once through property edits, so there is no separate apply step. One flag,
 * _filling, is raised while code writes into widgets, so that their change signals are not taken
 * for user edits. Tileset rows map tree items to weak references, and every row action resolves
 * its item through that map first. Export runs as a chain: options dialog, file dialog, then a
 * write as PNG or JSON.
 */
#include "UI/Dialogs/ProjectProperties.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

QByteArray png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Plain values as JSON; images become base64 PNG text, vectors and rectangles number arrays.
QJsonValue to_json(const QVariant& value) {
  // Containers recurse, so an image or a rectangle nested in a map or list is converted too. A
  // QSize of 16 by 8 becomes [16, 8], and a QRect becomes four numbers in the order x, y, width,
  // height. A reader has to know that order, as no keys are written.
  switch (value.typeId()) {
    case QMetaType::QImage:
      return QString::fromLatin1(png_bytes(value.value<QImage>()).toBase64());
    case QMetaType::QSize: {
      const QSize s = value.toSize();
      return QJsonArray{s.width(), s.height()};
    }
    case QMetaType::QPoint: {
      const QPoint p = value.toPoint();
      return QJsonArray{p.x(), p.y()};
    }
    case QMetaType::QRect: {
      const QRect r = value.toRect();
      return QJsonArray{r.x(), r.y(), r.width(), r.height()};
    }
    case QMetaType::QVariantMap: {
      QJsonObject object;
      const QVariantMap map = value.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), to_json(it.value()));
      return object;
    }
    case QMetaType::QVariantList: {
      QJsonArray array;
      for (const QVariant& v : value.toList()) array.append(to_json(v));
      return array;
    }
    default:
      return QJsonValue::fromVariant(value);
  }
}

bool is_transparent(const QImage& image) {
  // Converting first fixes the byte order to R, G, B, A whatever the source format, so alpha sits
  // at byte x * 4 + 3, for example byte 11 for x = 2. Going through constScanLine per row respects
  // the padding at row ends. An image without pixels counts as transparent, because the loops
  // never run.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* row = rgba.constScanLine(y);
    for (int x = 0; x < rgba.width(); ++x)
      if (row[x * 4 + 3] != 0) return false;
  }
  return true;
}

QLabel* value_label(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// The tileset operations are shared, not owned alone, since undo steps keep their own copies of
// the pointer. The pointer may be null: then no rows are created, and the row handlers stop
// because no tileset can be resolved.
ProjectProperties::ProjectProperties(QWidget* parent, std::shared_ptr<ProjectTilesets> tilesets)
    : QDialog(parent), _tilesets(std::move(tilesets)) {
  setObjectName(QStringLiteral("ProjectProperties"));
  setWindowTitle(tr("Project Properties"));
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  box->addLayout(row, 1);
  page_list = new QListWidget(this);
  page_list->addItems({tr("General"), tr("Tilesets"), tr("Author")});
  page_list->setMaximumWidth(140);
  row->addWidget(page_list);
  connect(page_list, &QListWidget::currentRowChanged, this, &ProjectProperties::_on_list_item_selected);

  // General.
  auto* general = new QWidget(this);
  auto* form = new QFormLayout(general);
  size_value = value_label(general);
  color_mode_value = value_label(general);
  frames_value = value_label(general);
  layers_value = value_label(general);
  form->addRow(tr("Size:"), size_value);
  form->addRow(tr("Color mode:"), color_mode_value);
  form->addRow(tr("Frames:"), frames_value);
  form->addRow(tr("Layers:"), layers_value);
  name_line_edit = new QLineEdit(general);
  form->addRow(tr("Name:"), name_line_edit);
  connect(name_line_edit, &QLineEdit::textChanged, this, &ProjectProperties::_on_name_line_edit_text_changed);
  license_text_edit = new QPlainTextEdit(general);
  form->addRow(tr("License:"), license_text_edit);
  connect(license_text_edit, &QPlainTextEdit::textChanged, this,
          &ProjectProperties::_on_license_text_edit_text_changed);
  user_data_text_edit = new QPlainTextEdit(general);
  form->addRow(tr("User data:"), user_data_text_edit);
  connect(user_data_text_edit, &QPlainTextEdit::textChanged, this,
          &ProjectProperties::_on_user_data_text_edit_text_changed);

  // Tilesets.
  auto* tileset_page = new QWidget(this);
  auto* tbox = new QVBoxLayout(tileset_page);
  filter_line_edit = new QLineEdit(tileset_page);
  filter_line_edit->setPlaceholderText(tr("Filter by name"));
  filter_line_edit->setClearButtonEnabled(true);
  tbox->addWidget(filter_line_edit);
  connect(filter_line_edit, &QLineEdit::textChanged, this,
          &ProjectProperties::_on_filter_by_name_line_edit_text_changed);
  tilesets_list = new QTreeWidget(tileset_page);
  tilesets_list->setColumnCount(2);
  tilesets_list->setHeaderHidden(true);
  tilesets_list->setRootIsDecorated(false);
  tilesets_list->setIconSize(QSize(32, 32));
  tilesets_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tilesets_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  tilesets_list->header()->setStretchLastSection(false);
  tbox->addWidget(tilesets_list, 1);
  connect(tilesets_list, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { _on_tilesets_list_item_activated(item); });
  // itemChanged fires for text, icon and flag changes alike, whether made by the user or by code.
  // Only a change in the name column, outside a fill, on a row that was made editable by
  // activation counts as a rename. Dropping the flag test would let programmatic changes be
  // recorded as edits.
  connect(tilesets_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (column == 0 && !_filling && (item->flags() & Qt::ItemIsEditable)) _on_tilesets_list_item_edited(item);
  });

  // Author.
  auto* author = new QWidget(this);
  auto* aform = new QFormLayout(author);
  // The order of these titles must match the author list built in fill_pages, which pairs texts
  // with labels by index alone.
  const QStringList titles{tr("Display name:"), tr("Real name:"), tr("Contact:"), tr("Company:")};
  for (const QString& title : titles) {
    QLabel* label = value_label(author);
    author_labels.append(label);
    aform->addRow(title, label);
  }

  // The order here must follow the entries of page_list, because the selected row number is used
  // directly as the index into this list.
  pages = {general, tileset_page, author};
  for (QWidget* page : std::as_const(pages)) row->addWidget(page, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  box->addWidget(buttons);
  page_list->setCurrentRow(GENERAL);
  // Selecting a row that is already current emits no signal, so the pages are also switched
  // directly; otherwise all three could stay visible side by side.
  _on_list_item_selected(GENERAL);

  // The export options.
  export_tileset_confirmation_dialog = new QDialog(this);
  export_tileset_confirmation_dialog->setWindowTitle(tr("Export Tileset"));
  auto* eform = new QFormLayout(export_tileset_confirmation_dialog);
  export_rows = new ValueSlider(export_tileset_confirmation_dialog);
  export_rows->set_min_value(1);
  export_rows->set_max_value(64);
  export_rows->set_step(1);
  // The slider's range ends at 64, but larger row counts are allowed. The lower bound of 1 is
  // enforced again when the file is written.
  export_rows->set_allow_greater(true);
  export_rows->set_value_no_signal_update_display(1);
  eform->addRow(tr("Rows:"), export_rows);
  export_shape = new QComboBox(export_tileset_confirmation_dialog);
  export_shape->addItems({tr("Square"), tr("Isometric"), tr("Half-offset square"), tr("Hexagon")});
  eform->addRow(tr("Tile shape:"), export_shape);
  export_tile_size = new ValueSliderV2(export_tileset_confirmation_dialog);
  export_tile_size->set_min_value(QVector2D(1, 1));
  export_tile_size->set_max_value(QVector2D(1024, 1024));
  eform->addRow(tr("Tile size:"), export_tile_size);
  auto* ebuttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                        export_tileset_confirmation_dialog);
  eform->addRow(ebuttons);
  connect(ebuttons, &QDialogButtonBox::accepted, export_tileset_confirmation_dialog, &QDialog::accept);
  connect(ebuttons, &QDialogButtonBox::rejected, export_tileset_confirmation_dialog, &QDialog::reject);
  connect(export_tileset_confirmation_dialog, &QDialog::accepted, this,
          &ProjectProperties::_on_export_tileset_confirmation_dialog_confirmed);
  export_tileset_file_dialog = new QFileDialog(this, tr("Export Tileset"));
  export_tileset_file_dialog->setAcceptMode(QFileDialog::AcceptSave);
  export_tileset_file_dialog->setFileMode(QFileDialog::AnyFile);
  export_tileset_file_dialog->setNameFilters({tr("PNG Image (*.png)"), tr("Tileset resource (*.json)")});
  // The preference is read once, when this dialog is built; a later change of it does not reach
  // this file dialog.
  export_tileset_file_dialog->setOption(QFileDialog::DontUseNativeDialog,
                                        !Global::instance().use_native_file_dialogs);
  connect(export_tileset_file_dialog, &QFileDialog::fileSelected, this,
          &ProjectProperties::_on_export_tileset_file_dialog_file_selected);
  // Opening the file dialog goes through a replaceable callable, so the step after the export
  // options can be swapped without touching the dialogs. The confirmation handler tolerates an
  // empty one.
  show_export_file_dialog = [this] { export_tileset_file_dialog->open(); };
  connect(this, &ProjectProperties::error_reported, &Global::instance(), &Global::popup_error);
}

void ProjectProperties::showEvent(QShowEvent* event) {
  // Paired with the false in hideEvent. The pages are refilled on every showing, because the
  // current project may have changed since the last one.
  Global::instance().dialog_open(true);
  fill_pages();
  QDialog::showEvent(event);
}

void ProjectProperties::hideEvent(QHideEvent* event) {
  Global::instance().dialog_open(false);
  fill_pages();
  QDialog::hideEvent(event);
}

void ProjectProperties::_on_list_item_selected(int index) {
  // An index that matches no page, such as the -1 a list reports when nothing is selected, hides
  // them all.
  for (int i = 0; i < pages.size(); ++i) pages[i]->setVisible(i == index);
}

void ProjectProperties::fill_pages() {
  Project* project = Global::instance().current_project();
  if (!project) return;
  // Setting the texts below emits the same textChanged signals as typing does. With the flag up,
  // the handlers return early and the project is not marked changed merely by being displayed. The
  // flag must be lowered on each way out, which is why the missing project is handled before it is
  // raised.
  _filling = true;
  const QSize size = project->size();
  size_value->setText(QStringLiteral("(%1, %2)").arg(size.width()).arg(size.height()));
  // RGBA8888 gets a readable name, while other formats show the number of their QImage::Format
  // value; Format_ARGB32 would appear as 5. Indexed projects get a suffix, as in "RGBA8
  // (Indexed)".
  QString mode = project->get_image_format() == QImage::Format_RGBA8888
                     ? QStringLiteral("RGBA8")
                     : QString::number(project->get_image_format());
  if (project->is_indexed()) mode += QStringLiteral(" (%1)").arg(tr("Indexed"));
  color_mode_value->setText(mode);
  frames_value->setText(QString::number(project->frames.size()));
  layers_value->setText(QString::number(project->layers.size()));
  name_line_edit->setText(project->name());
  license_text_edit->setPlainText(project->license);
  user_data_text_edit->setPlainText(project->user_data);
  filter_line_edit->clear();
  _current_tileset_name_filter.clear();
  const QStringList author{project->author_display_name, project->author_real_name, project->author_contact,
                           project->author_company};
  for (int i = 0; i < author_labels.size(); ++i) author_labels[i]->setText(author[i]);
  tilesets_list->clear();
  // Clearing the tree deletes its items, so the map has to be emptied with it: its keys are item
  // pointers that now dangle, and a new item could be given the same address.
  _rows.clear();
  if (_tilesets) {
    const QList<ProjectTilesets::Ref> list = _tilesets->list(*project);
    for (int i = 0; i < list.size(); ++i)
      _create_tileset_tree_item(i, list[i], tilesets_list->invisibleRootItem());
  }
  _filling = false;
}

// Builds the full text of a row, with the using layers on a second line when there are any, joined
// as "Used by: A, B". The filter searches this same text, so a tileset can also be found by the
// name of a layer that uses it. Needs a non-null _tilesets.
QString ProjectProperties::_row_text(int index, const ProjectTilesets::Ref& tileset) const {
  QString text = _tilesets->text_info(tileset, index);
  const Project* project = Global::instance().current_project();
  const QStringList users = project ? _tilesets->using_layers(*project, tileset) : QStringList();
  if (!users.isEmpty()) text += QStringLiteral("\n┖╴ ") + tr("Used by: ") + users.join(QStringLiteral(", "));
  return text;
}

// Looks the position up afresh on each call, since adding or deleting tilesets shifts the others.
// Gives -1 without a project or when the tileset is not in it, and callers use that to detect a
// tileset that has left the project.
int ProjectProperties::_index_of(const ProjectTilesets::Ref& tileset) const {
  const Project* project = Global::instance().current_project();
  return project ? int(_tilesets->list(*project).indexOf(tileset)) : -1;
}

void ProjectProperties::_create_tileset_tree_item(int index, const ProjectTilesets::Ref& tileset,
                                                  QTreeWidgetItem* parent) {
  // Restores the earlier value instead of setting false. Called from fill_pages, the flag was
  // already up and must stay up for the rest of the fill; called after a duplicate, it was down
  // and goes down again.
  const bool was_filling = _filling;
  _filling = true;
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, _row_text(index, tileset));
  // The icon is the first tile with a visible pixel, so a leading empty tile is passed over; if
  // there is none, the row has no icon. Fast scaling keeps pixel edges hard, and ignoring the
  // aspect ratio stretches a 16 by 8 tile to fill the 32 by 32 square.
  for (const QImage& tile : _tilesets->tile_images(tileset)) {
    if (tile.isNull() || is_transparent(tile)) continue;
    item->setIcon(
        0, QIcon(QPixmap::fromImage(tile.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation))));
    break;
  }
  _rows.insert(item, tileset);
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  const struct {
    int id;
    QStyle::StandardPixmap icon;
    QString tip;
  } actions[] = {{EXPORT, QStyle::SP_DialogSaveButton, tr("Export")},
                 {DUPLICATE, QStyle::SP_FileDialogNewFolder, tr("Duplicate")},
                 {DELETE, QStyle::SP_DialogCloseButton, tr("Delete")}};
  const Project* project = Global::instance().current_project();
  // The delete button is disabled for a tileset in use, but only as of the moment the row is
  // built. The click handler checks again, as layers can change afterwards.
  const bool used = project && !_tilesets->using_layers(*project, tileset).isEmpty();
  for (const auto& action : actions) {
    auto* button = new QToolButton(buttons);
    button->setIcon(style()->standardIcon(action.icon));
    button->setToolTip(action.tip);
    button->setObjectName(action.tip);
    button->setAutoRaise(true);
    if (action.id == DELETE) button->setEnabled(!used);
    const int id = action.id;
    // The lambda holds the raw item pointer, which works because the buttons belong to the row:
    // setItemWidget hands the widget to the tree, tying it to this item.
    connect(button, &QToolButton::clicked, this,
            [this, item, id] { _on_tilesets_list_button_clicked(item, id); });
    row->addWidget(button);
  }
  tilesets_list->setItemWidget(item, 1, buttons);
  _filling = was_filling;
}

ProjectTilesets::Ref ProjectProperties::tileset_of(QTreeWidgetItem* item) const {
  // An unknown item yields a default weak reference, and a destroyed tileset an expired one; both
  // lock to null. Callers must test the result. Holding rows weakly means that the list does not
  // keep a removed tileset alive.
  return _rows.value(item).lock();
}

void ProjectProperties::_on_name_line_edit_text_changed(const QString& text) {
  Project* project = Global::instance().current_project();
  if (_filling || !project) return;
  QString name = text.trimmed();
  // A name is taken only if safe_base_name leaves it unchanged; otherwise the whole name becomes
  // the translated "untitled" rather than a repaired version. Surrounding spaces are cut first, so
  // " cat " gives "cat" and a blank field gives "untitled". The handler does not write the result
  // back into the field, so typing is not disturbed.
  if (name.isEmpty() || Project::safe_base_name(name) != name) name = tr("untitled");
  if (name == project->name()) return;
  // Not an undo step, but the project file stores it: the project is marked changed.
  PropertyEdit edit(*project, QStringLiteral("Rename project"), Project::PROJECT_PROPERTIES);
  edit.add_step([project, name] { project->set_name(name); }, {});
  edit.apply_without_history();
}

void ProjectProperties::_on_license_text_edit_text_changed() {
  Project* project = Global::instance().current_project();
  // The signal carries no text, so the whole content is read and compared with the stored one.
  // Equal text ends here, which keeps a signal without a real change from marking the project
  // changed.
  const QString text = license_text_edit->toPlainText();
  if (_filling || !project || project->license == text) return;
  PropertyEdit edit(*project, QStringLiteral("License"), Project::PROJECT_PROPERTIES);
  edit.add_step([project, text] { project->license = text; }, {});
  edit.apply_without_history();
}

void ProjectProperties::_on_user_data_text_edit_text_changed() {
  Project* project = Global::instance().current_project();
  const QString text = user_data_text_edit->toPlainText();
  if (_filling || !project || project->user_data == text) return;
  PropertyEdit edit(*project, QStringLiteral("User data"), Project::PROJECT_PROPERTIES);
  edit.add_step([project, text] { project->user_data = text; }, {});
  edit.apply_without_history();
}

void ProjectProperties::_on_filter_by_name_line_edit_text_changed(const QString& text) {
  _current_tileset_name_filter = text.trimmed();
  apply_search_filters();
}

// Checks that the characters of the filter occur in the text in the same order, ignoring case,
// with gaps allowed. For "gs" in "Grass", g is found at 0 and s is then sought from 1 and found at
// 3, so it matches. For "sg", s is found at 3 and no g follows, so it fails.
bool ProjectProperties::matches_subsequence(const QString& text, const QString& filter) {
  qsizetype at = 0;
  for (const QChar c : filter) {
    at = text.indexOf(c, at, Qt::CaseInsensitive);
    if (at < 0) return false;
    // Moving past the hit makes each character of the text count once, so "aa" needs two a's. An
    // empty filter matches everything.
    ++at;
  }
  return true;
}

void ProjectProperties::apply_search_filters() {
  QTreeWidgetItem* root = tilesets_list->invisibleRootItem();
  QTreeWidgetItem* first = nullptr;
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* item = root->child(i);
    // Without a filter each row is simply shown again, and no scrolling happens because first
    // stays null.
    if (_current_tileset_name_filter.isEmpty()) {
      item->setHidden(false);
      continue;
    }
    item->setExpanded(false);
    const bool match = matches_subsequence(item->text(0), _current_tileset_name_filter);
    item->setHidden(!match);
    if (match) {
      // Showing a match also shows and expands its ancestors, as a visible item under a hidden
      // parent could not be seen. Rows created here are top-level, so the walk ends after the item
      // itself.
      for (QTreeWidgetItem* p = item; p && p != root; p = p->parent()) {
        p->setHidden(false);
        p->setExpanded(true);
      }
      if (!first) first = item;
    }
  }
  if (first) tilesets_list->scrollToItem(first);
}

void ProjectProperties::_on_tilesets_list_item_activated(QTreeWidgetItem* item) {
  const ProjectTilesets::Ref tileset = tileset_of(item);
  if (!tileset) return;
  // Both changes below emit itemChanged, and after the first one the row is editable, so without
  // the flag the text change would count as a finished rename. The row shows index and usage
  // details, which is why the bare name is put in before the editor opens.
  _filling = true;
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setText(0, _tilesets->name(tileset));
  _filling = false;
  tilesets_list->editItem(item, 0);
}

void ProjectProperties::_on_tilesets_list_item_edited(QTreeWidgetItem* item) {
  const ProjectTilesets::Ref tileset = tileset_of(item);
  Project* project = Global::instance().current_project();
  if (!tileset || !project) return;
  // The old name must be read before the edit is committed, since the undo step needs it and a
  // blank entry falls back to it.
  const QString old_name = _tilesets->name(tileset);
  QString new_name = item->text(0).trimmed();
  if (new_name.isEmpty()) new_name = old_name;
  _filling = true;
  // Taking the editable flag away again confines renaming to rows that were activated first.
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  _filling = false;
  // Recorded also when the name stays, as the user asked for a rename.
  PropertyEdit edit(*project, tr("Rename tileset"), Project::PROJECT_PROPERTIES);
  // The steps outlive this call in the undo history, so they capture the shared pointers and
  // strings by value and never this dialog, which may be gone by the time of an undo.
  const std::shared_ptr<ProjectTilesets> ops = _tilesets;
  edit.add_step([ops, tileset, new_name] { ops->set_name(tileset, new_name); },
                [ops, tileset, old_name] { ops->set_name(tileset, old_name); });
  edit.commit();
  _filling = true;
  // The user's text is replaced by the full row text, built after the commit so that it shows the
  // stored name.
  item->setText(0, _row_text(_index_of(tileset), tileset));
  _filling = false;
}

void ProjectProperties::_on_tilesets_list_button_clicked(QTreeWidgetItem* item, int id) {
  const ProjectTilesets::Ref tileset = tileset_of(item);
  Project* project = Global::instance().current_project();
  if (!tileset || !project) return;
  // Kept as a strong reference because the export continues in later callbacks, after this call
  // has returned.
  _selected_tileset = tileset;
  const std::shared_ptr<ProjectTilesets> ops = _tilesets;
  switch (id) {
    case EXPORT:
      _on_export_tileset_confirmation_dialog_about_to_popup();
      export_tileset_confirmation_dialog->open();
      break;
    case DUPLICATE: {
      // The copy is made once, outside the edit, so that undo and redo remove and insert the same
      // object. The insert position is computed when the step runs: with 3 tilesets the copy goes
      // to index 3, at the end of the list as it then stands.
      const ProjectTilesets::Ref copy = ops->duplicate(tileset);
      if (!copy) return;
      PropertyEdit edit(*project, tr("Duplicate tileset"), Project::PROJECT_PROPERTIES);
      edit.add_step([ops, project, copy] { ops->insert(*project, int(ops->list(*project).size()), copy); },
                    [ops, project, copy] { ops->remove(*project, copy); });
      if (edit.commit()) _create_tileset_tree_item(_index_of(copy), copy, tilesets_list->invisibleRootItem());
      break;
    }
    case DELETE: {
      if (!ops->using_layers(*project, tileset).isEmpty()) return;
      // The index has to be taken before the removal, after which the lookup would give -1. Undo
      // uses it to put the tileset back in its old place.
      const int index = _index_of(tileset);
      PropertyEdit edit(*project, tr("Delete tileset"), Project::PROJECT_PROPERTIES);
      edit.add_step([ops, project, tileset] { ops->remove(*project, tileset); },
                    [ops, project, tileset, index] { ops->insert(*project, index, tileset); });
      if (edit.commit()) {
        // The map entry goes before the item does, so no key is left pointing to a deleted row. If
        // the commit fails, both stay.
        _rows.remove(item);
        delete item;
      }
      break;
    }
    default:
      break;
  }
}

void ProjectProperties::_on_export_tileset_confirmation_dialog_about_to_popup() {
  if (!_selected_tileset) return;
  // The combo box has 4 entries, so the stored shape is held within 0 to 3; a value of 7 would
  // select entry 3. Shape and size start from the selected tileset each time, while the row count
  // keeps what was last entered.
  export_shape->setCurrentIndex(
      std::clamp(_tilesets->tile_shape(_selected_tileset), 0, export_shape->count() - 1));
  const QSize size = _tilesets->tile_size(_selected_tileset);
  export_tile_size->set_value_no_signal(QVector2D(size.width(), size.height()));
}

void ProjectProperties::_on_export_tileset_confirmation_dialog_confirmed() {
  if (show_export_file_dialog) show_export_file_dialog();
}

bool ProjectProperties::_write_file(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
  // short write leaves an existing file as it was. The conditions run in order and stop at the
  // first failure, whose message is then reported.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
  emit error_reported(tr("Could not write \"%1\": %2").arg(path, file.errorString()));
  return false;
}

void ProjectProperties::_on_export_tileset_file_dialog_file_selected(const QString& chosen) {
  const ProjectTilesets::Ref tileset = _selected_tileset;
  // The tileset was remembered when its button was clicked; the strong reference keeps it alive
  // but does not prove that the project still has it, so membership is checked here.
  if (!tileset || _index_of(tileset) < 0) return;
  QString path = chosen;
  // A name without a suffix becomes a PNG: "tiles" turns into "tiles.png". The suffix, not the
  // chosen name filter, decides the format, and it is compared in lower case, so "tiles.JSON" is
  // written as JSON.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  const int rows = std::max(1, int(export_rows->value()));
  const int shape = export_shape->currentIndex();
  const QVector2D size = export_tile_size->value();
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension == QLatin1String("png")) {
    const QImage atlas = _tilesets->create_image_atlas(tileset, rows);
    // Only the empty tile: nothing to write.
    if (atlas.isNull() || atlas.size().isEmpty()) return;
    _write_file(path, png_bytes(atlas));
  } else if (extension == QLatin1String("json")) {
    QVariantMap description =
        _tilesets->create_engine_tileset(tileset, rows, shape, QSize(int(size.x()), int(size.y())));
    // An atlas already supplied in the description is kept; otherwise one is rendered with the
    // same row count. It is inserted as an image, and to_json then turns it into base64 text, so
    // the JSON file carries its own pixels and needs no PNG beside it.
    if (!description.contains(QStringLiteral("atlas"))) {
      const QImage atlas = _tilesets->create_image_atlas(tileset, rows);
      if (!atlas.isNull()) description.insert(QStringLiteral("atlas"), atlas);
    }
    _write_file(path, QJsonDocument(to_json(description).toObject()).toJson(QJsonDocument::Indented));
  }
}
