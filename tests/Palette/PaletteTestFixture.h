/*
 * Gives palette tests a known starting state around process-wide singletons. SetUp clears what an
 * earlier test may have left in Global, Palettes and Tools, points the data folders at a temporary
 * directory and makes one project current; TearDown undoes this in turn. The helpers then fill the
 * registry with global or project palettes, and error popups requested meanwhile are collected in
 * errors for the test to inspect.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Classes/ModelTestUtil.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Services/Global.h"
#include "Tools/Tools.h"

namespace palette_test {

// Takes components from 0 to 255, while the Color constructor used in SetUp takes them from 0 to
// 1.
inline Color c8(int r, int g, int b, int a = 255) { return Color::from_rgba8(r, g, b, a); }

// A fresh registry writing into a temporary per-user folder, one current project, tool colours
// black and white, global palettes read-only.
class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    Global& g = Global::instance();
    folders.emplace(dir.filePath("home"));
    g.global_palettes_readonly = true;
    g.show_pixel_indices = false;
    g.config_cache.erase_section("palettes");
    g.config_cache.erase_section("color_picker");
    g.config_cache.set_value("data", "last_palette", QVariant());
    // Listeners are cut off before the reset, so objects left from an earlier test aren't told
    // about it.
    reg.disconnect();
    reg.reset();
    Tools& tools = Tools::instance();
    tools.disconnect();
    tools._slots[Tools::LEFT].color = Color(0, 0, 0, 1);
    tools._slots[Tools::RIGHT].color = Color(1, 1, 1, 1);
    tools.picking_color_for = Qt::LeftButton;
    project = model_test::make_project(1, "p", QSize(4, 4));
    g.projects.append(project);
    g.set_current_project(project);
    QObject::connect(&g, &Global::error_popup_requested,
                     [this](const QString& text) { errors.append(text); });
  }
  void TearDown() override {
    reg.reset();
    reg.disconnect();
    Tools::instance().disconnect();
    folders.reset();
    Global::instance().global_palettes_readonly = true;
    model_test::reset_global();
  }
  // A saved global palette with the given colours in slots 0, 1, ...
  std::shared_ptr<Palette> add_global(const QString& name, const QList<Color>& colors, int width = 4,
                                      int height = 2) {
    auto p = std::make_shared<Palette>(name, width, height);
    for (int i = 0; i < colors.size(); ++i) p->add_color(colors[i], i);
    reg.undo_redo_add_palette(p, true);
    return p;
  }
  // Unlike add_global, this also selects the palette. It looks it up by p->name, the name the
  // palette holds after being added.
  std::shared_ptr<Palette> add_project_palette(const QString& name, const QList<Color>& colors, int width = 4,
                                               int height = 2) {
    auto p = std::make_shared<Palette>(name, width, height);
    for (int i = 0; i < colors.size(); ++i) p->add_color(colors[i], i);
    reg.add_palette_as_project_palette(p);
    reg.select_palette(p->name);
    return p;
  }
  // A file that can't be opened reads as an empty array, the same as an empty file.
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  // Optional so that SetUp can create the guard and TearDown can end it at a chosen point. It is
  // declared after dir, so even without TearDown it would be destroyed before the folder is.
  std::optional<model_test::DataFoldersGuard> folders;
  Palettes& reg = Palettes::instance();
  std::shared_ptr<Project> project;
  QStringList errors;
};

}  // namespace palette_test
