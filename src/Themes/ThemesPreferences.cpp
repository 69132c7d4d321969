/*
 * Shows the themes as check boxes that act like radio buttons, with small colour previews beside
 * them. Themes owns the list and the current index; this widget follows its three signals and
 * sends a press back through change_theme(). Both hashes use the address of the theme as key, so a
 * row can be found without knowing its position.
 */
#include "Themes/ThemesPreferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Themes/Themes.h"

ThemesPreferences::ThemesPreferences(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Themes"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  buttons_container = new QWidget(this);
  buttons_container->setObjectName(QStringLiteral("ThemeButtons"));
  auto* buttons_layout = new QVBoxLayout(buttons_container);
  buttons_layout->setContentsMargins(0, 0, 0, 0);
  colors_container = new QWidget(this);
  colors_container->setObjectName(QStringLiteral("ThemeColors"));
  auto* colors_layout = new QVBoxLayout(colors_container);
  colors_layout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(buttons_container);
  row->addWidget(colors_container);
  row->addStretch(1);
  theme_button_group = new QButtonGroup(this);
  // Exclusive, so checking one box unchecks the one before it.
  theme_button_group->setExclusive(true);

  Themes& themes = Themes::instance();
  connect(&themes, &Themes::theme_added, this, &ThemesPreferences::_add_theme);
  connect(&themes, &Themes::theme_removed, this, &ThemesPreferences::_remove_theme);
  connect(&themes, &Themes::theme_switched, this, &ThemesPreferences::sync_with_current);
  // Themes loaded before this widget existed sent no signal it could receive, so they are added by
  // hand. The containers and their layouts must exist by now.
  for (const auto& theme : themes.themes) _add_theme(theme);
  sync_with_current();
}

void ThemesPreferences::sync_with_current() {
  const Themes& themes = Themes::instance();
  if (themes.theme_index < 0 || themes.theme_index >= themes.themes.size()) return;
  // setChecked() does not emit clicked, so following a switch does not start another one.
  if (QCheckBox* box = _buttons.value(themes.themes[themes.theme_index].get())) box->setChecked(true);
}

void ThemesPreferences::_on_theme_pressed(int index) {
  Themes& themes = Themes::instance();
  if (index >= 0 && index < themes.themes.size()) themes.change_theme(index);
}

void ThemesPreferences::_add_theme(const std::shared_ptr<Theme>& theme) {
  // A theme that already has a row is ignored.
  if (!theme || _buttons.contains(theme.get())) return;
  auto* box = new QCheckBox(theme->resource_name, buttons_container);
  box->setObjectName(theme->resource_name);
  box->setCursor(Qt::PointingHandCursor);
  box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  theme_button_group->addButton(box);
  buttons_container->layout()->addWidget(box);
  // The lambda uses this pointer for comparison and does not dereference it.
  const Theme* key = theme.get();
  // The position is looked up at the press, so removals before it do not shift it.
  connect(box, &QCheckBox::clicked, this, [this, key] {
    const auto& list = Themes::instance().themes;
    for (qsizetype i = 0; i < list.size(); ++i) {
      if (list[i].get() == key) _on_theme_pressed(int(i));
    }
  });
  _buttons.insert(key, box);
  const auto [first, second] = Themes::preview_colors(*theme);
  // The check box stays without a preview, and _previews gets no entry for this theme.
  if (!first.isValid()) return;
  auto* preview = new QFrame(colors_container);
  preview->setObjectName(QStringLiteral("ThemeColorPreview"));
  preview->setFrameShape(QFrame::Box);
  auto* layout = new QHBoxLayout(preview);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  for (const QColor& c : {first, second}) {
    auto* rect = new QWidget(preview);
    // A plain child widget does not paint its palette background unless this is set.
    rect->setAutoFillBackground(true);
    QPalette p = rect->palette();
    p.setColor(QPalette::Window, c);
    rect->setPalette(p);
    // The 4 pixels make room for the frame line and the margin, 1 each at top and bottom, so the
    // preview ends up as tall as the check box: 20 + 4 for a hint of 24.
    rect->setFixedSize(24, box->sizeHint().height() - 4);
    layout->addWidget(rect);
  }
  colors_container->layout()->addWidget(preview);
  _previews.insert(key, preview);
}

void ThemesPreferences::_remove_theme(const std::shared_ptr<Theme>& theme) {
  if (!theme) return;
  // take() drops the hash entry before the widget is deleted, so no dangling pointer stays behind.
  if (QCheckBox* box = _buttons.take(theme.get())) {
    theme_button_group->removeButton(box);
    delete box;
  }
  // Null for a theme without a preview, which delete accepts.
  delete _previews.take(theme.get());
  sync_with_current();
}
