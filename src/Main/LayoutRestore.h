#pragma once

class ConfigFile;
class Main;

// The main window's place and panel layout across runs: the layouts folder at start, the screen,
// position, size and maximized state read back once the window shows, and written again at exit
// (section "window" of the configuration; the chosen layout is the Window menu's).
class LayoutRestore {
 public:
  explicit LayoutRestore(Main& window) : _window(window) {}

  // Fills the layouts folder with the built-in layouts it lacks and loads them all.
  void prepare_layouts_folder();
  // Puts the window on its saved screen, at its saved place and size, and shows it.
  void restore_window();
  void save(ConfigFile& cfg) const;

 private:
  Main& _window;
};
