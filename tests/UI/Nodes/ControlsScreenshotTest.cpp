/*
 * Lays the controls out in one panel, saves pictures of the panel and of single controls, and then
 * samples a few pixels to check the slider fill. The single test runs once per palette: the
 * fixture swaps the application palette before any widget exists and puts the old one back
 * afterwards. The panel has to be exposed and the arrows at rest before the first picture is
 * taken. The typing state comes last, since it changes what a slider draws.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "TestSupport/Screenshots.h"
#include "UI/Nodes/BasisSliders.h"
#include "UI/Nodes/CollapsibleContainer.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Nodes/ValueSliderV3.h"
#include "UI/NotificationLabel.h"

// Renders every control at 1x and 2x, in a light and a dark palette, into PNG files: in
// KAVLEN_SCREENSHOT_DIR when set (to look at them), else in a temporary folder that is removed.
// Checks the drawing where it is the behaviour: the fill covers the value's share of the bar,
// from the right in a right-to-left layout.
namespace {

QPalette dark_palette() {
  QPalette p;
  const QColor text(224, 224, 228);
  p.setColor(QPalette::Window, QColor(43, 43, 48));
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, QColor(30, 30, 34));
  p.setColor(QPalette::AlternateBase, QColor(38, 38, 43));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(53, 53, 59));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Mid, QColor(66, 66, 74));
  p.setColor(QPalette::Highlight, QColor(71, 114, 179));
  p.setColor(QPalette::HighlightedText, Qt::white);
  // The Disabled entries come after the plain ones on purpose: setColor without a group writes all
  // groups, so a later plain Text or WindowText would overwrite the grey set here.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 134));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 134));
  return p;
}

QImage render(QWidget* w, qreal scale) { return kavlen_test::render_widget(w, scale); }

class ControlsScreenshotTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Kept before the switch, because the palette belongs to the whole application and would
    // otherwise leak into later tests.
    saved_palette = QApplication::palette();
    if (GetParam()) QApplication::setPalette(dark_palette());
    out_dir = kavlen_test::screenshot_dir(temp.path());
  }
  void TearDown() override { QApplication::setPalette(saved_palette); }

  // The palette and the scale are part of the name, as in value_slider_dark_2x.png, so the four
  // variants do not overwrite each other. A failed write ends only this helper: the remaining
  // scale is skipped, the test is marked failed and the caller carries on.
  void save(QWidget* w, const QString& name) {
    for (qreal scale : {1.0, 2.0}) {
      const QImage img = render(w, scale);
      const QString file = QStringLiteral("%1/%2_%3_%4x.png")
                               .arg(out_dir, name, GetParam() ? "dark" : "light")
                               .arg(int(scale));
      ASSERT_TRUE(img.save(file)) << file.toStdString();
    }
  }

  QPalette saved_palette;
  QTemporaryDir temp;
  QString out_dir;
};

TEST_P(ControlsScreenshotTest, EachControl) {
  QWidget panel;
  panel.resize(460, 700);
  // The layout is installed on the panel, so each widget added to it becomes a child of the panel
  // and is deleted with it at the end of the test.
  auto* box = new QVBoxLayout(&panel);

  auto* plain = new ValueSlider;
  plain->set_value(40);
  auto* fancy = new ValueSlider;
  fancy->set_prefix("Size:");
  fancy->set_suffix("px");
  fancy->set_step(0.5);
  fancy->set_value(72.5);
  auto* locked = new ValueSlider;
  locked->set_value(65);
  locked->set_editable(false);
  auto* rtl = new ValueSlider;
  rtl->setLayoutDirection(Qt::RightToLeft);
  rtl->set_value(25);
  auto* no_fill = new ValueSlider;
  no_fill->set_show_progress(false);
  no_fill->set_show_arrows(false);
  no_fill->set_value(12);
  for (ValueSlider* s : {plain, fancy, locked, rtl, no_fill}) box->addWidget(s);

  auto* v2 = new ValueSliderV2;
  v2->set_show_ratio(true);
  v2->set_max_value(QVector2D(1024, 1024));
  v2->set_value(QVector2D(64, 32));
  v2->press_ratio_button(true);
  v2->set_suffix_x("px");
  v2->set_suffix_y("px");
  box->addWidget(v2);
  auto* v3 = new ValueSliderV3;
  v3->set_grid_columns(3);
  v3->set_value(QVector3D(10, 20, 30));
  box->addWidget(v3);
  auto* basis = new BasisSliders;
  box->addWidget(basis);

  auto* open = new CollapsibleContainer("Drop shadow");
  open->add_content(new QLabel("Offset and colour controls"));
  auto* inner = new ValueSlider;
  inner->set_prefix("Opacity:");
  inner->set_value(80);
  open->add_content(inner);
  open->set_visible_content(true);
  box->addWidget(open);
  auto* shut = new CollapsibleContainer("Outline");
  shut->add_content(new QLabel("hidden"));
  // A new container counts as collapsed but leaves its content visible until told otherwise, so
  // the label has to be hidden explicitly.
  shut->set_visible_children(false);
  box->addWidget(shut);
  box->addStretch(1);

  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QTest::qWait(120);  // the arrows' 0.05 s turn

  save(&panel, "all_controls");
  save(plain, "value_slider");
  save(fancy, "value_slider_prefix_suffix");
  save(locked, "value_slider_not_editable");
  save(rtl, "value_slider_rtl");
  save(v2, "value_slider_v2");
  save(v3, "value_slider_v3");
  save(basis, "basis_sliders");
  save(open, "collapsible_open");
  save(shut, "collapsible_shut");

  // The fill: 40 % from the left; 25 % from the right in the right-to-left slider.
  const QImage p = render(plain, 1.0);
  // The middle row of the plain slider also serves for the right-to-left one, which relies on both
  // having the same height.
  const int y = p.height() / 2;
  // With the value 40 the fill ends at 0.40 of the width: 0.35 lies inside it and 0.45 outside, so
  // the two differ. The next check takes two points beyond the edge, which must match exactly.
  EXPECT_NE(p.pixel(int(p.width() * 0.35), y), p.pixel(int(p.width() * 0.45), y));
  EXPECT_EQ(p.pixel(int(p.width() * 0.45), y), p.pixel(int(p.width() * 0.55), y));
  const QImage r = render(rtl, 1.0);
  // With the value 25 filled from the right, the fill spans 0.75 to 1.0 of the width. So 0.8 must
  // have the fill colour of the plain slider, and 0.2 its empty colour.
  EXPECT_EQ(r.pixel(int(r.width() * 0.8), y), p.pixel(int(p.width() * 0.3), y));
  EXPECT_EQ(r.pixel(int(r.width() * 0.2), y), p.pixel(int(p.width() * 0.6), y));

  // The open text field: no fill, the number alone and selected.
  panel.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  // A click without a drag opens the text field; the state is asserted so that the picture cannot
  // show the wrong mode.
  QTest::mouseClick(fancy, Qt::LeftButton, {}, QPoint(40, 12));
  ASSERT_EQ(fancy->state(), ValueSlider::TYPING);
  save(fancy, "value_slider_typing");
  QTest::keyClick(fancy->text_field(), Qt::Key_Escape);

  NotificationLabel note("File saved");
  save(&note, "notification_label");
}

// The parameter picks the palette: false runs as Light and true as Dark, which makes the two runs
// easy to tell apart in the test names.
INSTANTIATE_TEST_SUITE_P(Palettes, ControlsScreenshotTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
