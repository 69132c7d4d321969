/*
 * Builds a dialog that collects a name, a tileset choice and tile settings, then turns them into a
 * tilemap layer handed to the add_layer callback. The owner sets project and add_layer beforehand;
 * each showing refills the tileset list from that project, and accepting the dialog creates the
 * layer. Row 0 of the tileset box stands for a new tileset, and row n for the project's tileset n
 * - 1, a mapping that the filling, selection and confirmation code all rely on.
 */
#include "UI/Timeline/NewTileMapLayerDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSliderV2.h"

NewTileMapLayerDialog::NewTileMapLayerDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NewTileMapLayerDialog"));
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  root->addLayout(form);
  name_line_edit = new QLineEdit(this);
  name_line_edit->setObjectName(QStringLiteral("NameLineEdit"));
  tileset_option_button = new QComboBox(this);
  tileset_option_button->setObjectName(QStringLiteral("TilesetOptionButton"));
  tileset_name_line_edit = new QLineEdit(this);
  tileset_name_line_edit->setObjectName(QStringLiteral("TilesetNameLineEdit"));
  tile_size_slider = new ValueSliderV2(this);
  tile_size_slider->setObjectName(QStringLiteral("TileSizeSlider"));
  tile_size_slider->set_min_value(QVector2D(1, 1));
  tile_size_slider->set_max_value(QVector2D(128, 128));
  tile_size_slider->set_allow_greater(true);
  tile_size_slider->set_value_no_signal(QVector2D(16, 16));
  tile_shape_option_button = new QComboBox(this);
  tile_shape_option_button->setObjectName(QStringLiteral("TileShapeOptionButton"));
  tile_offset_axis_button = new QComboBox(this);
  tile_offset_axis_button->setObjectName(QStringLiteral("TileOffsetAxisButton"));
  // The row order here must match the label list in _retranslate, which assigns texts by row
  // number. The labels start empty.
  for (QWidget* w : std::initializer_list<QWidget*>{name_line_edit, tileset_option_button, tileset_name_line_edit,
                                                    tile_size_slider, tile_shape_option_button,
                                                    tile_offset_axis_button})
    form->addRow(new QLabel(this), w);
  // Items are added without text and carry the enum value as data. _retranslate names them by
  // position, while _on_confirmed reads the data, so a language change never affects the stored
  // value.
  tile_shape_option_button->addItem(QString(), int(TileMapCelInterface::SQUARE));
  tile_shape_option_button->addItem(QString(), int(TileMapCelInterface::ISOMETRIC));
  tile_shape_option_button->addItem(QString(), int(TileMapCelInterface::HEXAGON));
  tile_offset_axis_button->addItem(QString(), int(TileMapCelInterface::HORIZONTAL));
  tile_offset_axis_button->addItem(QString(), int(TileMapCelInterface::VERTICAL));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  root->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // QDialog hides itself before it emits accepted, so hideEvent has already run by the time the
  // layer is built.
  connect(this, &QDialog::accepted, this, &NewTileMapLayerDialog::_on_confirmed);
  // activated fires only for a choice made by the user, so refilling the box in showEvent does not
  // trigger the slot.
  connect(tileset_option_button, &QComboBox::activated, this,
          &NewTileMapLayerDialog::_on_tileset_option_button_item_selected);
  _retranslate();
}

void NewTileMapLayerDialog::_retranslate() {
  setWindowTitle(tr("New layer"));
  auto* form = findChild<QFormLayout*>();
  const QStringList labels{tr("Name:"), tr("Tileset:"), tr("Tileset name:"),
                           tr("Tile size:"), tr("Tile shape:"), tr("Tile offset axis:")};
  // Stops at the shorter of the two lists, so a row without a text keeps its label unchanged.
  for (int row = 0; form && row < form->rowCount() && row < labels.size(); ++row)
    if (auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
      label->setText(labels[row]);
  tileset_name_line_edit->setPlaceholderText(tr("Tileset"));
  const QStringList shapes{tr("Rectangular"), tr("Isometric"), tr("Hexagonal")};
  for (int i = 0; i < shapes.size(); ++i) tile_shape_option_button->setItemText(i, shapes[i]);
  tile_offset_axis_button->setItemText(0, tr("Horizontal"));
  tile_offset_axis_button->setItemText(1, tr("Vertical"));
  // The box stays empty until the first showing with a project, so row 0 may not exist yet when
  // the constructor calls this.
  if (tileset_option_button->count() > 0) tileset_option_button->setItemText(0, tr("New tileset"));
}

void NewTileMapLayerDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QDialog::changeEvent(event);
}

void NewTileMapLayerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Reported before the project check, so that every showing is matched by the call in hideEvent
  // even when there is no project.
  Global::instance().dialog_open(true);
  if (!project) return;
  // The suggested name counts all layers, not just tilemaps: with 3 layers in the project it is
  // "Tilemap 4".
  name_line_edit->setText(tr("Tilemap") + QLatin1Char(' ') + QString::number(project->layers.size() + 1));
  tileset_option_button->clear();
  tileset_option_button->addItem(tr("New tileset"));
  for (int i = 0; i < project->tilesets.size(); ++i)
    tileset_option_button->addItem(project->tilesets[i]->get_text_info(i));
  tileset_option_button->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, so the slot is called directly to unlock the fields
  // that an earlier choice may have locked.
  _on_tileset_option_button_item_selected(0);
}

void NewTileMapLayerDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  Global::instance().dialog_open(false);
}

void NewTileMapLayerDialog::_on_tileset_option_button_item_selected(int index) {
  // Row 0 copies nothing, so the name and size fields keep what they last showed. Row 2 reads
  // tilesets[1].
  if (index > 0 && project && index - 1 < project->tilesets.size()) {
    const auto& tileset = project->tilesets[index - 1];
    tileset_name_line_edit->setText(tileset->name);
    tile_size_slider->set_value_no_signal(QVector2D(tileset->tile_size.width(), tileset->tile_size.height()));
  }
  // An existing tileset keeps its name, size and shape.
  tileset_name_line_edit->setReadOnly(index != 0);
  tile_size_slider->set_editable(index == 0);
  tile_shape_option_button->setEnabled(index == 0);
}

void NewTileMapLayerDialog::_on_confirmed() {
  if (!project) return;
  const QString layer_name = name_line_edit->text();
  QString tileset_name = tileset_name_line_edit->text().trimmed();
  // A blank name falls back to the placeholder, which is in the current interface language.
  if (tileset_name.isEmpty()) tileset_name = tileset_name_line_edit->placeholderText().trimmed();
  const QVector2D size = tile_size_slider->value();
  const int shape = tile_shape_option_button->currentData().toInt();
  const int axis = tile_offset_axis_button->currentData().toInt();
  const int index = tileset_option_button->currentIndex();
  std::shared_ptr<TileSetCustom> tileset;
  // Index 0, an empty box (-1) and a row past the end of the list all lead to a new tileset. With
  // 2 tilesets, row 2 reuses tilesets[1], while row 3 would create one.
  if (index <= 0 || index - 1 >= project->tilesets.size()) {
    tileset = std::make_shared<TileSetCustom>(QSize(qRound(size.x()), qRound(size.y())), tileset_name, shape);
    // The axis is written only to a new tileset; a reused one is shared with the layers already on
    // it and must not change here.
    tileset->tile_offset_axis = axis;
  } else {
    tileset = project->tilesets[index - 1];
  }
  auto layer = std::make_shared<LayerTileMap>(project, tileset, layer_name);
  // Without a callback the new layer is simply dropped, since nothing else holds it.
  if (add_layer) add_layer(layer, project);
}
