/*
 * Shows stored links as a column of text fields and writes them back on each edit. The constructor
 * reads the list from the config cache and makes one field per string. From then on the fields are
 * the source: a change of text in one of them rebuilds both custom_links and the stored list from
 * all of them. Empty fields are left out of both lists but stay on screen until
 * _on_Options_visibility_changed deletes them.
 */
#include "UI/ExtensionExplorer/Subscripts/CustomRepositoryLinks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Services/Global.h"

CustomRepositoryLinks::CustomRepositoryLinks(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CustomStoreLinks"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _links = new QWidget(this);
  _links->setObjectName(QStringLiteral("Links"));
  auto* links_layout = new QVBoxLayout(_links);
  links_layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_links);
  auto* new_link = new QPushButton(tr("New Link"), this);
  new_link->setObjectName(QStringLiteral("NewLink"));
  connect(new_link, &QPushButton::clicked, this, [this] { _on_NewLink_pressed(); });
  layout->addWidget(new_link);

  const QVariant stored = Global::instance().config_cache.get_value(
      QStringLiteral("ExtensionExplorer"), QStringLiteral("custom_links"), QVariantList());
  for (const QVariant& v : stored.toList()) {
    // Entries of another type, such as a number, are skipped rather than converted to text.
    if (v.metaType().id() == QMetaType::QString) custom_links.append(v.toString());
  }
  for (const QString& link : custom_links) add_field(link);
}

QList<QLineEdit*> CustomRepositoryLinks::fields() const {
  QList<QLineEdit*> out;
  QLayout* layout = _links->layout();
  for (int i = 0; i < layout->count(); ++i) {
    if (auto* field = qobject_cast<QLineEdit*>(layout->itemAt(i)->widget())) out.append(field);
  }
  return out;
}

QLineEdit* CustomRepositoryLinks::add_field(const QString& link) {
  // The text is set before textChanged is connected, so loading the stored links does not write
  // them back.
  auto* field = new QLineEdit(link, _links);
  field->setPlaceholderText(
      tr("Paste repository link, given by the repository owner. If left empty, it will automatically be "
         "removed."));
  connect(field, &QLineEdit::textChanged, this, [this] { field_text_changed(); });
  _links->layout()->addWidget(field);
  return field;
}

void CustomRepositoryLinks::update_links() {
  custom_links.clear();
  QVariantList stored;
  for (QLineEdit* field : fields()) {
    if (field->text().isEmpty()) continue;
    custom_links.append(field->text());
    stored.append(field->text());
  }
  Global::instance().config_cache.set_value(QStringLiteral("ExtensionExplorer"),
                                            QStringLiteral("custom_links"), stored);
}

void CustomRepositoryLinks::_on_Options_visibility_changed() {
  // fields() returns its own list, so taking widgets out of the layout does not shift the indexes
  // of this loop.
  for (QLineEdit* field : fields()) {
    if (!field->text().isEmpty()) continue;
    _links->layout()->removeWidget(field);
    delete field;
  }
}
