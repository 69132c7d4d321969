/*
 * Builds the shared input rows in one place, so each caller gets the same object names, limits and
 * order, and receives the created controls as plain pointers owned by their Qt parent.
 */
#include "Palette/PaletteFormFields.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"

PaletteFormFields PaletteFormFields::add_to(QFormLayout* form, QWidget* parent) {
  // The struct is no QObject and has no tr() of its own, so the translation context is given by
  // hand.
  auto tr = [](const char* text) { return QCoreApplication::translate("PaletteFormFields", text); };
  PaletteFormFields f;
  f.name = new QLineEdit(parent);
  f.name->setObjectName(QStringLiteral("Name"));
  form->addRow(tr("Name:"), f.name);
  f.comment = new QPlainTextEdit(parent);
  f.comment->setObjectName(QStringLiteral("Comment"));
  f.comment->setFixedHeight(60);
  form->addRow(tr("Comment:"), f.comment);
  f.width = new QSpinBox(parent);
  f.width->setObjectName(QStringLiteral("Width"));
  // Starting at 1 keeps a zero width from being entered.
  f.width->setRange(1, Palettes::MAX_IMPORT_PAL_WIDTH);
  form->addRow(tr("Width:"), f.width);
  f.height = new QSpinBox(parent);
  f.height->setObjectName(QStringLiteral("Height"));
  f.height->setRange(1, Palette::MAX_SLOTS);
  form->addRow(tr("Height:"), f.height);
  return f;
}
