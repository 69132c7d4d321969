#pragma once

#include <QString>

class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QWidget;
class ValueSlider;
namespace widgets {
class ColorPickerButton;
}

// Rows that the timeline's property dialogs share, built alike in each.
class PropertyRows {
 public:
  // A 0 to 100 slider in whole steps.
  static ValueSlider* opacity_slider(QWidget* parent);
  static QPlainTextEdit* user_data_text_edit(QWidget* parent);
  static widgets::ColorPickerButton* color_picker_button(QWidget* parent, const QString& object_name);
  // A form with the "User data:" and "Color:" rows; the dialog adds it where it wants it.
  static QFormLayout* user_data_and_color(QWidget* parent, QPlainTextEdit** text_edit,
                                          widgets::ColorPickerButton** color_button);
  // Gives the rows of user_data_and_color their texts in the current language.
  static void retranslate_user_data_and_color(QPlainTextEdit* text_edit,
                                              widgets::ColorPickerButton* color_button);
  // The label of `field`'s row in any form of its parent's layout tree, or null.
  static QLabel* row_label(const QWidget* field);
  static void set_row_label(const QWidget* field, const QString& text);
  // `first` alone for one item, "[first...last]" for several.
  static QString span_text(const QString& first, const QString& last, qsizetype count);
};
