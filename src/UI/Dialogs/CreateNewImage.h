#pragma once

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
namespace widgets {
class ColorPickerButton;
}

// File > New: size (with templates, recent sizes, a ratio lock and orientation buttons), name,
// colour mode and fill colour of a new project. Made once and kept, so its fields keep the
// values of the last use; OK adds the project as a new tab and makes it current.
class CreateNewImage : public QDialog {
  Q_OBJECT

 public:
  struct Template {
    QSize resolution;
    QString name;
    QString label() const;
  };
  // The size presets, in list order; entry n of TemplatesOptions is templates()[n - 1].
  static const QList<Template>& templates();
  static constexpr int MAX_RECENT_SIZES = 10;
  static constexpr int MAX_SIDE = 16384;

  explicit CreateNewImage(QWidget* parent = nullptr);

  QSpinBox* width_value = nullptr;
  QSpinBox* height_value = nullptr;
  QToolButton* aspect_ratio_button = nullptr;
  QToolButton* portrait_button = nullptr;
  QToolButton* landscape_button = nullptr;
  QComboBox* templates_options = nullptr;
  QComboBox* recent_templates = nullptr;
  QLineEdit* name_input = nullptr;
  QComboBox* color_mode = nullptr;
  widgets::ColorPickerButton* fill_color = nullptr;

  double aspect_ratio = 1.0;
  QList<QSize> recent_sizes;

  // The name a project gets from the text typed: the translated "untitled" when the text is
  // empty or no valid file name.
  static QString project_name(const QString& typed);

  // Reads recent_sizes again and rebuilds RecentTemplates; runs before every showing.
  void _about_to_show();
  void _on_template_chosen(int index);
  void _on_recent_chosen(int index);
  void _on_ok();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _set_size_keeping_lock(QSize size);
  void _on_width_changed(int value);
  void _on_height_changed(int value);
  void _on_lock_toggled(bool pressed);
  void _on_orientation_clicked(bool portrait);
  void _update_orientation_buttons();
  bool _syncing = false;
};
