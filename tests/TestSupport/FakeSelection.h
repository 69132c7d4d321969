/*
 * Stands in for the session's selection in tests without a canvas. Four calls go to callbacks the
 * test sets; the rest do nothing or return an empty value. One shared fake is installed as the
 * session's selection, and its callbacks last until they are reset.
 */
#pragma once

#include <functional>

#include "Classes/SelectionInterface.h"
#include "Classes/SelectionMap.h"
#include "TestSupport/TestSession.h"

namespace kavlen_test {

// A selection for model tests: it counts on the callbacks a test sets and does nothing else.
struct FakeSelection : SelectionInterface {
  // Each callback may be empty and is tested before use, because calling an empty std::function
  // throws. Without `transforming`, the fake reports no live transform.
  std::function<void()> confirm;
  std::function<void()> cancel;
  std::function<bool()> transforming;
  std::function<void(int, int)> cel_pixels;

  bool is_transforming() const override { return transforming && transforming(); }
  // The bool argument is dropped, so a test cannot see which kind of confirm was asked for.
  void transform_content_confirm(bool) override {
    if (confirm) confirm();
  }
  void transform_content_cancel() override {
    if (cancel) cancel();
  }
  void begin_transform(const QImage&, bool, bool) override {}
  void move_transform(QPointF) override {}
  void resize_transform(QPointF) override {}
  void rotate_transform(double) override {}
  void shear_transform(double) override {}
  // An empty QTransform is the identity.
  QTransform preview_transform() const override { return {}; }
  bool arrow_key_move() const override { return false; }
  bool only_transforms_selection() const override { return false; }
  int transformation_algorithm() const override { return 0; }
  void set_transformation_algorithm(int) override {}
  QImage transformed_image() const override { return {}; }
  std::shared_ptr<SelectionMap> preview_selection_map() const override { return nullptr; }
  QPoint preview_selection_offset() const override { return {}; }
  void on_selection_map_changed(Project&) override {}
  void select_rect(const QRect&, SelectionOperation) override {}
  SelectionUndoRecord get_undo_data(bool) const override { return {}; }
  void commit_undo(const QString&, const SelectionUndoRecord&) override {}
  QList<std::shared_ptr<BaseCel>> get_selected_draw_cels() const override { return {}; }
  bool flag_tilemode() const override { return false; }
  void select_all() override {}
  void invert() override {}
  void clear_selection(bool) override {}
  void select_cel_rect() override {}
  void select_cel_pixels(int layer, int frame) override {
    if (cel_pixels) cel_pixels(layer, frame);
  }
  void delete_selected(bool) override {}
  void copy() override {}
  void cut() override {}
  void paste(bool) override {}
  void paste_from_clipboard() override {}
  void new_brush() override {}
};

inline FakeSelection& fake_selection() {
  // A static local of an inline function is one object for the whole program, so each test file
  // that includes this header shares the same fake.
  static FakeSelection fake;
  return fake;
}

// Makes the fake the session's selection and returns it (its callbacks as the test left them).
inline FakeSelection& install_fake_selection() {
  // The session gets a plain pointer; the fake lives until the program exits, so it stays valid
  // between tests.
  set_session_selection(&fake_selection());
  return fake_selection();
}

// No selection in the session, and a fake without callbacks.
inline void reset_fake_selection() {
  FakeSelection& fake = fake_selection();
  // A callback that captured a test's locals by reference would dangle once that test returns, so
  // all four are dropped.
  fake.confirm = nullptr;
  fake.cancel = nullptr;
  fake.transforming = nullptr;
  fake.cel_pixels = nullptr;
  // Another selection installed in the meantime is left in place.
  if (session_selection() == &fake) set_session_selection(nullptr);
}

}  // namespace kavlen_test
