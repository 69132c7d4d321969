#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class IconImage;
class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

// A vertical section whose header (a toggle with an arrow and a text) shows or hides every other
// child. Callers add content with add_content (or to layout()), may add controls to get_button(),
// and collapse it with set_visible_children(false).
class CollapsibleContainer : public QWidget {
  Q_OBJECT

 public:
  explicit CollapsibleContainer(QWidget* parent = nullptr);
  explicit CollapsibleContainer(const QString& text, QWidget* parent = nullptr);

  QString text() const { return _text; }
  void set_text(const QString& text);
  // The header's toggle state (expanded when true).
  bool visible_content() const { return _visible_content; }
  void set_visible_content(bool visible);
  bool flat() const { return _flat; }
  void set_flat(bool flat);

  // Turns the arrow (0 degrees expanded, -90 collapsed) and shows or hides every content child.
  void set_visible_children(bool pressed);
  QPushButton* get_button() const { return _button; }
  IconImage* arrow() const { return _arrow; }
  QLabel* label() const { return _label; }
  void add_content(QWidget* child);
  // The children other than the header.
  QList<QWidget*> content() const;

  // The arrow texture, read again on every theme change (null: the plain triangle).
  static void set_arrow_texture(const QPixmap& texture);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _ready();
  void _watch(QWidget* child);
  void _place_header_children();
  void _read_theme();

  QString _text;
  bool _visible_content = false;
  bool _flat = false;
  bool _expanded = false;
  bool _is_ready = false;
  QVBoxLayout* _layout = nullptr;
  QPushButton* _button = nullptr;
  IconImage* _arrow = nullptr;
  QLabel* _label = nullptr;
  QVariantAnimation* _arrow_tween = nullptr;
  QList<QPointer<QWidget>> _watched;
};
