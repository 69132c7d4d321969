#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;

// The user's index addresses, one field each, stored in [ExtensionExplorer] "custom_links".
class CustomRepositoryLinks : public QWidget {
  Q_OBJECT

 public:
  explicit CustomRepositoryLinks(QWidget* parent = nullptr);

  QStringList custom_links;

  void update_links();
  QLineEdit* add_field(const QString& link = QString());
  void field_text_changed() { update_links(); }
  void _on_NewLink_pressed() { add_field(); }
  // Empty fields go when the options are shown or hidden.
  void _on_Options_visibility_changed();
  void _on_Guide_pressed() {}

  QList<QLineEdit*> fields() const;

 private:
  QWidget* _links;
};
