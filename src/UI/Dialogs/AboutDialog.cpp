/*
 * Runs a credits window in which a list of groups picks one of six pages to show beside it. The
 * constructor builds the widgets, the donors list and the licence tabs, which then stay. The
 * authors, translators and group entries are made anew when the program shows the window and
 * dropped again when it hides it. Selections, tab changes and link buttons arrive as signals, and
 * a licence text is found by the index of its tab. Closing only hides the window, so the same
 * object can be shown again.
 */
#include "UI/Dialogs/AboutDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Services/Global.h"

// The program's addresses are settings of the build.
#ifndef KAVLEN_WEBSITE_URL
#define KAVLEN_WEBSITE_URL "https://kavlen.org/"
#endif
#ifndef KAVLEN_SOURCE_URL
#define KAVLEN_SOURCE_URL "https://github.com/kavlen/kavlen"
#endif

namespace {

const char* const kContext = "AboutDialog";

// Looks up text known only at run time, such as a language name from the translators table, which
// tr() on a literal cannot cover. Text without a translation comes back as it was passed in.
QString translated(const QString& text) {
  return QCoreApplication::translate(kContext, text.toUtf8().constData());
}

// The fallback is for a file that cannot be opened; one that opens but is empty gives an empty
// string.
QString read_license_file(const QString& path, const QString& fallback) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return fallback;
  return QString::fromUtf8(file.readAll()).trimmed();
}

// Rows cannot be selected by default. The groups list is made here too and gets single selection
// back in the constructor, since its selection drives the pages.
QTreeWidget* make_list(QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(false);
  tree->setSelectionMode(QAbstractItemView::NoSelection);
  return tree;
}

// The tree's hidden root; the entries are its children.
QTreeWidgetItem* new_root(QTreeWidget* tree) { return tree->invisibleRootItem(); }

}  // namespace

// Credits content shipped with the program; the lead fills in the people's names.
QString AboutDialog::LEAD_DEVELOPER = QStringLiteral("Kavlen lead developer");
QString AboutDialog::UI_DESIGNER = QStringLiteral("Kavlen interface designer");
QStringList AboutDialog::AUTHORS = {};
QStringList AboutDialog::DONORS = {};
QList<QPair<QString, QStringList>> AboutDialog::TRANSLATORS_DICTIONARY = {};

const QUrl AboutDialog::WEBSITE_URL(QStringLiteral(KAVLEN_WEBSITE_URL));
const QUrl AboutDialog::SOURCE_URL(QStringLiteral(KAVLEN_SOURCE_URL));
std::function<bool(const QUrl&)> AboutDialog::open_url = [](const QUrl& url) {
  return QDesktopServices::openUrl(url);
};

// The licence string has to contain a name from engine_license_list(), or the page built by
// engine_license_text() ends without a licence body.
QList<AboutDialog::CreditComponent> AboutDialog::engine_credits() {
  return {
      {QStringLiteral("Qt"),
       {{{QStringLiteral("*")},
         {QStringLiteral("The Qt Company Ltd. and other contributors")},
         QStringLiteral("LGPL-3.0-only")}}},
  };
}

QList<QPair<QString, QString>> AboutDialog::engine_license_list() {
  const QString missing =
      QStringLiteral("The full text of this licence is installed with the operating system.");
  return {
      {QStringLiteral("LGPL-3.0-only"),
       read_license_file(QStringLiteral("/usr/share/common-licenses/LGPL-3"), missing)},
      {QStringLiteral("GPL-3.0-only"),
       read_license_file(QStringLiteral("/usr/share/common-licenses/GPL-3"), missing)},
  };
}

QString AboutDialog::engine_license_text(const CreditComponent& component,
                                         const QList<QPair<QString, QString>>& licenses) {
  QString text = component.name + QStringLiteral("\n\n");
  for (const CreditPart& part : component.parts) {
    text += QStringLiteral("Files:\n");
    for (const QString& file : part.files) text += QStringLiteral("\t") + file + QStringLiteral("\n");
    for (const QString& holder : part.copyright) text += QStringLiteral("© ") + holder + QStringLiteral("\n");
    text += QStringLiteral("License: ") + part.license + QStringLiteral("\n\n");
    for (const auto& [name, body] : licenses) {
      // A substring test, so a licence expression that names several licences collects each body.
      // "LGPL-3.0-only" also contains "GPL-3.0-only", so that part gets both texts, in the order
      // of the list.
      if (part.license.contains(name)) text += body + QStringLiteral("\n\n");
    }
  }
  return text;
}

QString AboutDialog::language_list_text(const QStringList& languages) {
  if (languages.isEmpty()) return {};
  QString text = translated(languages.first());
  for (qsizetype i = 1; i < languages.size(); ++i) {
    // The last name takes "and" instead of a comma. With two names the loop runs once, at i = 1,
    // which is already the last, so no comma appears.
    if (i == languages.size() - 1) {
      text += QStringLiteral(" ") + tr("and") + QStringLiteral(" ") + translated(languages[i]);
    } else {
      text += QStringLiteral(", ") + translated(languages[i]);
    }
  }
  return text;
}

// The order at the end matters: the theme step needs the slogan and notice labels, and the tab
// step needs the licences filled and both tab bars made.
AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutDialog"));
  setModal(false);
  resize(760, 520);

  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  auto* name = new QLabel(QStringLiteral("Kavlen"), this);
  QFont name_font = name->font();
  name_font.setPointSizeF(name_font.pointSizeF() * 2.0);
  name_font.setBold(true);
  name->setFont(name_font);
  _version = new QLabel(this);
  _slogan = new QLabel(tr("Pixel art and animation, frame by frame"), this);
  titles->addWidget(name);
  titles->addWidget(_version);
  titles->addWidget(_slogan);
  header->addLayout(titles, 1);
  auto* buttons = new QVBoxLayout;
  _website_button = new QPushButton(tr("Website"), this);
  _github_button = new QPushButton(tr("Source code"), this);
  buttons->addWidget(_website_button);
  buttons->addWidget(_github_button);
  buttons->addStretch();
  header->addLayout(buttons);
  layout->addLayout(header);

  _credits = new QWidget(this);
  auto* credits_layout = new QHBoxLayout(_credits);
  credits_layout->setContentsMargins(0, 0, 0, 0);
  _groups = make_list(_credits);
  _groups->setSelectionMode(QAbstractItemView::SingleSelection);
  _groups->setMaximumWidth(220);
  credits_layout->addWidget(_groups);
  _authors = make_list(_credits);
  _donors = make_list(_credits);
  _translators = make_list(_credits);
  _license_text = new QPlainTextEdit(_credits);
  _license_text->setReadOnly(true);
  _license_text->setPlainText(
      tr("Kavlen is free software: you may use, study, share and change it under the terms of its "
         "licence, which is shipped with the program."));
  // Takes the member pointers by reference, so one call creates a tab bar with its text box and
  // stores both in the members passed in. The returned container is what gets shown and hidden as
  // one page.
  auto make_tabbed = [this](QTabBar*& tabs, QPlainTextEdit*& text) {
    auto* container = new QWidget(_credits);
    auto* v = new QVBoxLayout(container);
    v->setContentsMargins(0, 0, 0, 0);
    tabs = new QTabBar(container);
    tabs->setExpanding(false);
    tabs->setUsesScrollButtons(true);
    text = new QPlainTextEdit(container);
    text->setReadOnly(true);
    // Four spaces wide in the box's own font; the file lines from engine_license_text() start with
    // a tab.
    text->setTabStopDistance(text->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    v->addWidget(tabs);
    v->addWidget(text, 1);
    return container;
  };
  _engine_container = make_tabbed(_engine_tabs, _engine_text);
  _third_party_container = make_tabbed(_third_party_tabs, _third_party_text);
  for (QWidget* w :
       {static_cast<QWidget*>(_authors), static_cast<QWidget*>(_donors), static_cast<QWidget*>(_translators),
        static_cast<QWidget*>(_license_text), _engine_container, _third_party_container}) {
    // The pages share one place in the row. All start hidden and one is shown at a time, so the
    // visible page gets the width that the groups list leaves.
    credits_layout->addWidget(w, 1);
    w->hide();
  }
  layout->addWidget(_credits, 1);

  _notice =
      new QLabel(tr("Kavlen is made by its contributors and supported by its donors. Thank you!"), this);
  _notice->setWordWrap(true);
  layout->addWidget(_notice);

  // Entry i belongs to tab i of package_tabs in _build_licence_tabs(): entry 4, the GIF encoder,
  // goes with the fifth tab. Adding, removing or moving a text here needs the same change there.
  licenses = {
      tr("Shortcut and keybinding manager: part of Kavlen, under the program's licence."),
      tr("Interface font: under the licence shipped beside the font in the program's assets."),
      tr("Dockable panel container: part of Kavlen, under the program's licence."),
      tr("Animated PNG reader and writer: part of Kavlen, under the program's licence."),
      tr("GIF encoder: under the licence shipped with the encoder."),
      tr("cleanEdge rotation algorithm: under the licence of its author, shipped with the program."),
      tr("OmniScale scaling algorithm: under the licence of its authors, shipped with the program."),
      tr("Effect shaders: under the licence of the shader package, shipped with the program."),
      tr("OBJ mesh reader: under the licence shipped with the reader."),
  };

  connect(_groups, &QTreeWidget::itemSelectionChanged, this, &AboutDialog::_on_groups_item_selected);
  connect(_engine_tabs, &QTabBar::currentChanged, this, &AboutDialog::_on_engine_license_tabs_tab_changed);
  connect(_third_party_tabs, &QTabBar::currentChanged, this,
          &AboutDialog::_on_third_party_license_tabs_tab_changed);
  connect(_website_button, &QPushButton::clicked, this, &AboutDialog::_on_website_pressed);
  connect(_github_button, &QPushButton::clicked, this, &AboutDialog::_on_github_pressed);

  // The ready step.
  _on_theme_changed();
  create_donors();
  _build_licence_tabs();
}

// Runs once, from the constructor, because it appends texts and tabs without clearing; a second
// run would double them.
void AboutDialog::_build_licence_tabs() {
  _engine_components = engine_credits();
  const auto license_list = engine_license_list();
  for (const CreditComponent& component : _engine_components) {
    _engine_license_texts.append(engine_license_text(component, license_list));
  }
  {
    // The first tab added becomes current and would signal currentChanged. With signals held back,
    // the first text is put in by hand after the block.
    const QSignalBlocker block(_engine_tabs);
    for (const CreditComponent& component : _engine_components) _engine_tabs->addTab(component.name);
  }
  if (!_engine_license_texts.isEmpty()) _engine_text->setPlainText(_engine_license_texts.first());

  const QStringList package_tabs{
      tr("Shortcut manager"), tr("Interface font"), tr("Dockable container"), tr("APNG"),
      tr("GIF encoder"),      tr("cleanEdge"),      tr("OmniScale"),          tr("Effect shaders"),
      tr("OBJ reader")};
  {
    const QSignalBlocker block(_third_party_tabs);
    for (const QString& tab : package_tabs) _third_party_tabs->addTab(tab);
  }
  if (!licenses.isEmpty()) _third_party_text->setPlainText(licenses.first());
}

void AboutDialog::create_donors() {
  _donors->clear();
  QTreeWidgetItem* root = new_root(_donors);
  for (const QString& donor : DONORS) new QTreeWidgetItem(root, {QStringLiteral("  ") + donor});
}

void AboutDialog::create_authors() {
  _authors->clear();
  QTreeWidgetItem* root = new_root(_authors);
  new QTreeWidgetItem(root,
                      {QStringLiteral("  ") + LEAD_DEVELOPER + QStringLiteral(" - ") + tr("Lead Developer")});
  new QTreeWidgetItem(root, {QStringLiteral("  ") + UI_DESIGNER + QStringLiteral(" - ") + tr("UI Designer")});
  for (const QString& author : AUTHORS) new QTreeWidgetItem(root, {QStringLiteral("  ") + author});
}

void AboutDialog::create_translators() {
  _translators->clear();
  QTreeWidgetItem* root = new_root(_translators);
  for (const auto& [translator, languages] : TRANSLATORS_DICTIONARY) {
    // The two-argument arg() fills both places in one pass, so a %1 or %2 inside a translator's
    // name is left alone.
    new QTreeWidgetItem(root, {QStringLiteral("  %1 - %2").arg(translator, language_list_text(languages))});
  }
}

// The visible text is translated, while the key stays fixed in the user data of column 0, so that
// _on_groups_item_selected() can test it in any language.
void AboutDialog::_add_group(const QString& key, const QString& text) {
  auto* item = new QTreeWidgetItem(_groups, {QStringLiteral("  ") + text});
  item->setData(0, Qt::UserRole, key);
}

void AboutDialog::_on_about_to_popup() {
  setWindowTitle(tr("About Kavlen") + QStringLiteral(" ") + Global::instance().current_version);
  _version->setText(Global::instance().current_version);
  {
    const QSignalBlocker block(_groups);
    _groups->clear();
    _add_group(QStringLiteral("Authors"), tr("Authors"));
    _add_group(QStringLiteral("Donors"), tr("Donors"));
    _add_group(QStringLiteral("Translators"), tr("Translators"));
    _add_group(QStringLiteral("License"), tr("License"));
    _add_group(ENGINE_LICENSES_KEY, tr("Qt Licenses"));
    _add_group(THIRD_PARTY_LICENSES_KEY, tr("Third-party Licenses"));
  }
  create_authors();
  create_translators();
  // Item 0 is Authors. The handler is also called directly, so the page switch does not hinge on a
  // selection signal.
  _groups->setCurrentItem(_groups->topLevelItem(0));
  _on_groups_item_selected();
}

void AboutDialog::_on_visibility_changed(bool visible) {
  if (visible) return;
  {
    const QSignalBlocker block(_groups);
    _groups->clear();
  }
  _authors->clear();
  _translators->clear();
  Global::instance().dialog_open(false);
}

void AboutDialog::_on_groups_item_selected() {
  const QList<QTreeWidgetItem*> selected = _groups->selectedItems();
  // With nothing selected, as after the list is cleared, the page on show is left as it is.
  if (selected.isEmpty()) return;
  for (QWidget* w :
       {static_cast<QWidget*>(_authors), static_cast<QWidget*>(_donors), static_cast<QWidget*>(_translators),
        static_cast<QWidget*>(_license_text), _engine_container, _third_party_container}) {
    w->hide();
  }
  // The licence keys all contain "License", so the plain one is tested last.
  const QString key = selected.first()->data(0, Qt::UserRole).toString();
  if (key.contains(QStringLiteral("Authors"))) {
    _authors->show();
  } else if (key.contains(QStringLiteral("Donors"))) {
    _donors->show();
  } else if (key.contains(QStringLiteral("Translators"))) {
    _translators->show();
  } else if (key.contains(ENGINE_LICENSES_KEY)) {
    _engine_container->show();
  } else if (key.contains(THIRD_PARTY_LICENSES_KEY)) {
    _third_party_container->show();
  } else if (key.contains(QStringLiteral("License"))) {
    _license_text->show();
  }
}

// currentChanged passes -1 when the bar has no current tab, so both ends of the range are checked.
void AboutDialog::_on_engine_license_tabs_tab_changed(int tab) {
  if (tab >= 0 && tab < _engine_license_texts.size()) _engine_text->setPlainText(_engine_license_texts[tab]);
}

// The list of texts is public and may hold fewer entries than there are tabs; the text box then
// keeps what it shows.
void AboutDialog::_on_third_party_license_tabs_tab_changed(int tab) {
  if (tab >= 0 && tab < licenses.size()) _third_party_text->setPlainText(licenses[tab]);
}

void AboutDialog::_on_website_pressed() { open_url(WEBSITE_URL); }

void AboutDialog::_on_github_pressed() { open_url(SOURCE_URL); }

void AboutDialog::_on_close_requested() { hide(); }

void AboutDialog::_on_theme_changed() {
  // Setting a label's palette sends it a palette change, which must not come back here.
  _recolouring = true;
  const QColor colour = palette().color(QPalette::WindowText);
  for (QLabel* label : {_slogan, _notice}) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
  }
  _recolouring = false;
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// The content is still there then, so the group in view is kept instead of jumping back to the
// first.
void AboutDialog::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) _on_about_to_popup();
  QDialog::showEvent(event);
}

// Minimising leaves the lists filled; a hide made by the program, including one through reject(),
// empties them.
void AboutDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) _on_visibility_changed(false);
}

// The event is refused and the window hidden instead, so close() does not go on to its own steps,
// such as deletion under WA_DeleteOnClose. The clean-up follows from hideEvent().
void AboutDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  _on_close_requested();
}

void AboutDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && !_recolouring) _on_theme_changed();
}
