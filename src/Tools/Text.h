#pragma once

#include <QPointF>
#include <QPointer>

#include "Tools/BaseTool.h"
#include "Tools/Engine/TextRaster.h"
#include "Tools/TextToolEdit.h"

class QButtonGroup;
class QComboBox;
class QPushButton;
class ValueSlider;

// Places an editable text box on the canvas; on confirm the text lands in the current cel in the
// slot's colour as one "Draw" step.
class Text : public BaseTool {
  Q_OBJECT
 public:
  explicit Text(QWidget* parent = nullptr);
  ~Text() override;

  QString _font_name = QStringLiteral("Roboto");
  int _text_size = 16;
  int _text_style = 0;
  int _horizontal_alignment = TextRaster::LEFT;
  int _antialiasing = TextRaster::NONE;
  QPointF _last_position;

  TextToolEdit* text_edit() const { return _text_edit; }

  void leave_panel() override;
  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;

  // The text into the current cel; an empty box is discarded with no step. A current layer
  // that cannot be drawn leaves everything as it is, box included.
  void text_to_pixels();
  void discard_text();
  TextRaster::Options options() const;
  // The base font named by the font name, with the anti-aliasing strategy.
  QFont tool_font() const;

 private:
  void _refresh_box();
  void _set_writing(bool on);

  QPointer<TextToolEdit> _text_edit;
  bool _refreshing = false;
  QComboBox* _font_box = nullptr;
  ValueSlider* _size_box = nullptr;
  QPushButton* _bold = nullptr;
  QPushButton* _italic = nullptr;
  QButtonGroup* _alignment_group = nullptr;
  QButtonGroup* _antialiasing_group = nullptr;
  QWidget* _confirm_buttons = nullptr;
};
