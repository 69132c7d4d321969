/*
 * Builds the greeting and swaps its artwork. Showing it runs _on_SplashDialog_about_to_show, which
 * reads the start-up setting, picks a random artwork and calls change_artwork(0); that loads the
 * image or movie, then sets the credit, text colour and backdrop. Each displayed frame passes
 * through _show_frame, which keeps it in _art. Hiding stops the movie and tells Global that the
 * dialog has closed. The file buttons hide the dialog before they run the command set by the
 * owner.
 */
#include "UI/Dialogs/SplashDialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include "Services/Global.h"

// The community addresses are settings of the build.
#ifndef KAVLEN_DONATE_URL
#define KAVLEN_DONATE_URL "https://kavlen.org/donate"
#endif
#ifndef KAVLEN_SOURCE_URL
#define KAVLEN_SOURCE_URL "https://github.com/kavlen/kavlen"
#endif
#ifndef KAVLEN_CHAT_URL
#define KAVLEN_CHAT_URL "https://kavlen.org/chat"
#endif

namespace {

const QString kPreferences = QStringLiteral("preferences");
const QString kStartup = QStringLiteral("startup");
// Shared by the art label, the decoder's target size and the frame scaling, so that the three
// agree.
constexpr int kArtWidth = 640;
constexpr int kArtHeight = 360;

}  // namespace

const QUrl SplashDialog::DONATE_URL(QStringLiteral(KAVLEN_DONATE_URL));
const QUrl SplashDialog::SOURCE_URL(QStringLiteral(KAVLEN_SOURCE_URL));
const QUrl SplashDialog::CHAT_URL(QStringLiteral(KAVLEN_CHAT_URL));
std::function<bool(const QUrl&)> SplashDialog::open_url = [](const QUrl& url) {
  return QDesktopServices::openUrl(url);
};
// bounded excludes its upper limit, so the result runs from 0 to count - 1. The count must be
// positive; the caller here asks only when there is art.
std::function<int(int)> SplashDialog::random_index = [](int count) {
  return int(QRandomGenerator::global()->bounded(quint32(count)));
};

QList<SplashDialog::Artwork> SplashDialog::builtin_artworks() {
  // Uses the macro and not SOURCE_URL, so the result does not depend on that static object having
  // been constructed already.
  const QString link = QStringLiteral(KAVLEN_SOURCE_URL);
  return {
      {QStringLiteral(":/assets/graphics/splash/dusk_harbour.svg"), QStringLiteral("The Kavlen authors"),
       link, Qt::white, QStringLiteral("Licensed under CC BY-NC-ND 4.0")},
      {QStringLiteral(":/assets/graphics/splash/moss_lantern.svg"), QStringLiteral("The Kavlen authors"),
       link, Qt::white, QStringLiteral("Licensed under MIT")},
  };
}

SplashDialog::SplashDialog(QWidget* parent, QList<Artwork> artworks_)
    : QDialog(parent), artworks(std::move(artworks_)) {
  setObjectName(QStringLiteral("SplashDialog"));
  auto* box = new QVBoxLayout(this);

  // The backdrop and the art share one cell; the art buttons sit inside the art.
  auto* stage = new QWidget(this);
  auto* grid = new QGridLayout(stage);
  grid->setContentsMargins(0, 0, 0, 0);
  _ambient_label = new QLabel(stage);
  _ambient_label->setObjectName(QStringLiteral("Ambient"));
  _ambient_label->setScaledContents(true);
  _splash_art = new QLabel(stage);
  _splash_art->setObjectName(QStringLiteral("SplashArt"));
  _splash_art->setFixedSize(kArtWidth, kArtHeight);
  _splash_art->setAlignment(Qt::AlignCenter);
  auto* art_box = new QHBoxLayout(_splash_art);
  _left = new QPushButton(QStringLiteral("<"), _splash_art);
  _left->setObjectName(QStringLiteral("ChangeArtBtnLeft"));
  _right = new QPushButton(QStringLiteral(">"), _splash_art);
  _right->setObjectName(QStringLiteral("ChangeArtBtnRight"));
  for (QPushButton* b : {_left, _right}) b->setFixedWidth(28);
  art_box->addWidget(_left, 0, Qt::AlignLeft | Qt::AlignVCenter);
  art_box->addStretch();
  art_box->addWidget(_right, 0, Qt::AlignRight | Qt::AlignVCenter);
  _version_text = new QLabel(stage);
  _version_text->setObjectName(QStringLiteral("VersionText"));
  // The backdrop shows as a glow around the art.
  stage->setMinimumSize(kArtWidth + 24, kArtHeight + 24);
  _ambient_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  _version_text->setContentsMargins(0, 0, 16, 14);
  _version_text->setMinimumWidth(240);
  _version_text->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  // All three share cell (0, 0). Siblings stack in order of creation, so the backdrop lies under
  // the art and the version text over both.
  grid->addWidget(_ambient_label, 0, 0);
  grid->addWidget(_splash_art, 0, 0, Qt::AlignCenter);
  grid->addWidget(_version_text, 0, 0, Qt::AlignRight | Qt::AlignBottom);
  box->addWidget(stage);

  _artist_name = new QPushButton(this);
  _artist_name->setObjectName(QStringLiteral("ArtistName"));
  _artist_name->setFlat(true);
  box->addWidget(_artist_name, 0, Qt::AlignRight);

  auto* buttons = new QHBoxLayout;
  auto* new_button = new QPushButton(tr("New"), this);
  new_button->setObjectName(QStringLiteral("NewBtn"));
  auto* open_button = new QPushButton(tr("Open"), this);
  open_button->setObjectName(QStringLiteral("OpenBtn"));
  _open_last = new QPushButton(tr("Open Last"), this);
  _open_last->setObjectName(QStringLiteral("OpenLastBtn"));
  buttons->addWidget(new_button);
  buttons->addWidget(open_button);
  buttons->addWidget(_open_last);
  buttons->addStretch();
  const QList<QPair<QString, QUrl>> pages = {
      {tr("Support Kavlen"), DONATE_URL}, {tr("Source Code"), SOURCE_URL}, {tr("Community"), CHAT_URL}};
  for (const auto& [label, url] : pages) {
    auto* link = new QPushButton(label, this);
    link->setObjectName(QStringLiteral("CommunityBtn"));
    const QUrl page = url;  // clang 14, which builds the fuzz targets, cannot capture a structured binding
    // The address is captured by value, but open_url is a static member looked up at the click, so
    // a replacement set after construction still takes effect.
    connect(link, &QPushButton::clicked, this, [page] { open_url(page); });
    buttons->addWidget(link);
  }
  box->addLayout(buttons);

  _show_on_startup = new QCheckBox(tr("Don't show again on startup"), this);
  _show_on_startup->setObjectName(QStringLiteral("ShowOnStartup"));
  box->addWidget(_show_on_startup);
  // No accept button of its own: the dialog closes through its title bar or a choice.

  connect(_artist_name, &QPushButton::clicked, this, &SplashDialog::_on_ArtCredits_pressed);
  connect(_show_on_startup, &QCheckBox::toggled, this, &SplashDialog::_on_ShowOnStartup_toggled);
  connect(new_button, &QPushButton::clicked, this, &SplashDialog::_on_NewBtn_pressed);
  connect(open_button, &QPushButton::clicked, this, &SplashDialog::_on_OpenBtn_pressed);
  connect(_open_last, &QPushButton::clicked, this, &SplashDialog::_on_OpenLastBtn_pressed);
  connect(_left, &QPushButton::clicked, this, &SplashDialog::_on_ChangeArtBtnLeft_pressed);
  connect(_right, &QPushButton::clicked, this, &SplashDialog::_on_ChangeArtBtnRight_pressed);
}

SplashDialog::~SplashDialog() = default;

// QMovie reports 0 frames when the format cannot tell its count in advance; that counts as
// animated here, and exactly one frame does not.
bool SplashDialog::is_animated() const { return _movie && _movie->frameCount() != 1; }

void SplashDialog::change_artwork(int direction) {
  const int count = int(artworks.size());
  if (count == 0) return;
  // Wraps both ways. The added count is needed because % keeps the sign in C++: with 2 artworks,
  // index 0 and direction -1, -1 % 2 = -1, then (-1 + 2) % 2 = 1. A direction of 0 reloads the
  // current one.
  chosen_artwork = ((chosen_artwork + direction) % count + count) % count;
  const Artwork& art = artworks[chosen_artwork];
  // The old movie is stopped first, so it cannot deliver another frame over the new art while it
  // waits for its deferred deletion.
  if (_movie) {
    _movie->stop();
    _movie->deleteLater();
    _movie = nullptr;
  }
  QImageReader reader(art.path);
  if (reader.supportsAnimation() && reader.imageCount() > 1) {
    // Frames are drawn only while shown (see the visibility handler).
    _movie = new QMovie(art.path, QByteArray(), this);
    connect(_movie, &QMovie::frameChanged, this, [this] { _show_frame(_movie->currentImage()); });
    // Loads the first frame at once, even while hidden: the backdrop below takes its colour from
    // _art, which must already belong to the new artwork.
    _movie->jumpToFrame(0);
    _show_frame(_movie->currentImage());
    if (isVisible()) _movie->start();
  } else {
    // The reader scales while decoding, so vector art is rendered at the label's size and not
    // enlarged afterwards. A failed read gives a null image, which the corner colour below allows
    // for.
    reader.setScaledSize(QSize(kArtWidth, kArtHeight));
    _show_frame(reader.read());
  }
  _artist_name->setText(tr("Art by: %1").arg(art.artist_name));
  _artist_name->setToolTip(art.artist_link);
  QPalette palette = _version_text->palette();
  palette.setColor(QPalette::WindowText, art.text_modulation);
  _version_text->setPalette(palette);

  // The backdrop runs from the art's top-left colour to the same colour at half alpha.
  const QColor corner = _art.isNull() ? QColor(Qt::transparent) : _art.pixelColor(0, 0);
  QColor outer = corner;
  outer.setAlphaF(0.5f);
  // A small image is enough because the label stretches it to the stage. It needs an alpha channel
  // for the half-transparent rim, and a fill because a new QImage holds undefined pixels.
  _ambient = QImage(100, 100, QImage::Format_ARGB32);
  _ambient.fill(Qt::transparent);
  QRadialGradient gradient(QPointF(50, 50), 50);
  gradient.setColorAt(0, corner);
  gradient.setColorAt(1, outer);
  QPainter painter(&_ambient);
  painter.fillRect(_ambient.rect(), gradient);
  painter.end();
  _ambient_label->setPixmap(QPixmap::fromImage(_ambient));
}

void SplashDialog::_show_frame(const QImage& frame) {
  // Keeps the frame before it is fitted to the label, so art_image() and the corner colour see the
  // source pixels.
  _art = frame;
  _splash_art->setPixmap(QPixmap::fromImage(frame.scaled(kArtWidth, kArtHeight, Qt::KeepAspectRatio)));
}

void SplashDialog::_on_SplashDialog_about_to_show() {
  const Global& g = Global::instance();
  // With no stored setting the box keeps its present state.
  if (g.config_cache.has_section_key(kPreferences, kStartup)) {
    // Without the blocker, a change of state here would run _on_ShowOnStartup_toggled and save the
    // configuration merely because the dialog was shown.
    const QSignalBlocker block(_show_on_startup);
    _show_on_startup->setChecked(!g.config_cache.get_value(kPreferences, kStartup).toBool());
  }
  setWindowTitle(QStringLiteral("Kavlen ") + g.current_version);
  _version_text->setText(QStringLiteral("Kavlen ") + g.current_version);
  const bool has_art = !artworks.isEmpty();
  _left->setVisible(has_art);
  _right->setVisible(has_art);
  if (has_art) {
    // The pick is an absolute index, so change_artwork gets 0 and loads it without stepping on.
    chosen_artwork = random_index(int(artworks.size()));
    change_artwork(0);
  }
  // The texts above changed sizes; lay out now, not after the first paint.
  layout()->activate();
}

void SplashDialog::_on_ArtCredits_pressed() {
  if (artworks.isEmpty()) return;
  const QString link = artworks[chosen_artwork].artist_link;
  if (!link.isEmpty()) open_url(QUrl(link));
}

void SplashDialog::_on_ShowOnStartup_toggled(bool pressed) {
  Global& g = Global::instance();
  // The box says "don't show" while the key means "show", hence the negation: ticking it stores
  // false. about_to_show negates again when reading.
  g.config_cache.set_value(kPreferences, kStartup, !pressed);
  g.save_config();
}

void SplashDialog::_run_file_command(int id) {
  // Hiding runs hideEvent at once, so dialog_open(false) has been called before the command starts
  // and cannot undo the state of a dialog the command opens.
  hide();
  if (file_menu_id_pressed) file_menu_id_pressed(id);
}

void SplashDialog::_on_NewBtn_pressed() { _run_file_command(0); }
void SplashDialog::_on_OpenBtn_pressed() { _run_file_command(1); }
void SplashDialog::_on_OpenLastBtn_pressed() { _run_file_command(2); }

void SplashDialog::_on_visibility_changed(bool visible) {
  if (visible) {
    if (_movie) _movie->start();
    return;
  }
  if (_movie) _movie->stop();
  Global::instance().dialog_open(false);
}

void SplashDialog::showEvent(QShowEvent* event) {
  // Runs before the base handler so that the title, texts and art are in place when the dialog
  // appears; the movie is started last.
  _on_SplashDialog_about_to_show();
  QDialog::showEvent(event);
  _on_visibility_changed(true);
}

void SplashDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  _on_visibility_changed(false);
}
