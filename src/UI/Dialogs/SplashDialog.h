#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QCheckBox;
class QLabel;
class QMovie;
class QPushButton;

// The greeting at start-up: an artwork with its credit, the version, New / Open / Open Last and the
// community links, and a box that keeps it from showing at start-up.
class SplashDialog : public QDialog {
  Q_OBJECT

 public:
  // One artwork shipped with the program.
  struct Artwork {
    // A resource or file path; formats QMovie reads with more than one frame are animated.
    QString path;
    QString artist_name;
    QString artist_link;
    QColor text_modulation = Qt::white;
    // Kept with the art; not shown here.
    QString license_information;
  };
  static QList<Artwork> builtin_artworks();

  // The community pages (settings of the build).
  static const QUrl DONATE_URL;
  static const QUrl SOURCE_URL;
  static const QUrl CHAT_URL;
  // How an address is opened (QDesktopServices by default; tests record instead).
  static std::function<bool(const QUrl&)> open_url;
  // The first draw of the artwork; tests fix it.
  static std::function<int(int count)> random_index;

  explicit SplashDialog(QWidget* parent = nullptr, QList<Artwork> artworks = builtin_artworks());
  ~SplashDialog() override;

  QList<Artwork> artworks;
  int chosen_artwork = 0;
  // Runs a File menu command by its id (0 new, 1 open, 2 open last); the main window sets it.
  std::function<void(int)> file_menu_id_pressed;

  void change_artwork(int direction);
  // The art as it was last shown (the current frame when animated).
  QImage art_image() const { return _art; }
  // The backdrop's gradient, made from the art's top-left pixel.
  QImage ambient_image() const { return _ambient; }
  bool is_animated() const;

  void _on_SplashDialog_about_to_show();
  void _on_ArtCredits_pressed();
  void _on_ShowOnStartup_toggled(bool pressed);
  void _on_NewBtn_pressed();
  void _on_OpenBtn_pressed();
  void _on_OpenLastBtn_pressed();
  void _on_ChangeArtBtnLeft_pressed() { change_artwork(-1); }
  void _on_ChangeArtBtnRight_pressed() { change_artwork(1); }
  void _on_visibility_changed(bool visible);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _run_file_command(int id);
  void _show_frame(const QImage& frame);

  QLabel* _ambient_label;
  QLabel* _splash_art;
  QLabel* _version_text;
  QPushButton* _artist_name;
  QPushButton* _left;
  QPushButton* _right;
  QPushButton* _open_last;
  QCheckBox* _show_on_startup;
  QMovie* _movie = nullptr;
  QImage _art;
  QImage _ambient;
};
