/*
 * Exercises the two-way link between a NoiseGenerator's property rows and its NoiseTexture. Rows
 * are looked up by a path such as "noise:seed"; changing one writes to the texture or its noise at
 * once, while value_changed comes only after the texture has regenerated. Assigning a texture runs
 * the other way and fills the rows from it. Because regeneration finishes later, the tests call
 * settle() before they count signals or look at the finished image.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "UI/Nodes/GradientEditNode.h"
#include "UI/Nodes/NoiseGenerator.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Nodes/ValueSliderV3.h"

namespace {

std::shared_ptr<NoiseTexture> small_texture() {
  auto t = std::make_shared<NoiseTexture>();
  t->set_width(16);
  t->set_height(16);
  return t;
}

// Waits until the texture is idle and every pending report has come.
void settle(NoiseTexture* t) {
  // Both conditions are needed: a texture may have stopped updating while a requested update is
  // still unreported. The loop gives up after 200 waits of 10 ms, about 2 seconds, without failing
  // by itself, so a stuck texture shows up in the checks that follow.
  for (int i = 0; i < 200 && (t->is_updating() || t->completed_updates() < t->requested_updates()); ++i)
    QTest::qWait(10);
  QCoreApplication::processEvents();
}

class NoiseGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gen = std::make_unique<NoiseGenerator>();
    gen->set_noise_texture(small_texture());
    // Lets the reports caused by the assignment arrive here, so that a spy created in a test
    // starts counting from zero.
    settle(gen->noise_texture().get());
  }
  std::unique_ptr<NoiseGenerator> gen;
};

TEST_F(NoiseGeneratorTest, RowsAreNamedAndTexturesGetAGenerator) {
  const char* names[] = {"InvertCheckBox",
                         "In3DSpaceCheckBox",
                         "SeamlessCheckBox",
                         "NormalMapCheckBox",
                         "NormalizeCheckBox",
                         "ColorRampEdit",
                         "NoiseTypeOptionButton",
                         "SeedSlider",
                         "FrequencySlider",
                         "OffsetSlider",
                         "FractalTypeOptionButton",
                         "FractalOctavesSlider",
                         "FractalLacunaritySlider",
                         "FractalGainSlider",
                         "FractalWeightedStrengthSlider",
                         "DomainWarpEnabledCheckBox",
                         "DomainWarpTypeOptionButton",
                         "DomainWarpAmplitudeSlider",
                         "DomainWarpFrequencySlider",
                         "DomainWarpFractalTypeOptionButton",
                         "DomainWarpFractalOctavesSlider",
                         "DomainWarpFractalLacunaritySlider",
                         "DomainWarpFractalGainSlider"};
  // Stops the test on a wrong count, since the loop below indexes both the rows and the names up
  // to 23. The order of the rows is checked along with their names.
  ASSERT_EQ(gen->properties().size(), 23);
  for (int i = 0; i < 23; ++i) EXPECT_EQ(gen->properties()[i].second->objectName(), names[i]) << i;
  EXPECT_NE(gen->findChild<QLabel*>("Preview"), nullptr);
  EXPECT_NE(gen->findChild<ValueSliderV2*>("SizeSlider"), nullptr);
  EXPECT_NE(gen->noise_texture()->noise(), nullptr);
  EXPECT_FALSE(gen->preview()->pixmap().isNull());
}

TEST_F(NoiseGeneratorTest, EachKindOfRowWritesItsPathAndReportsAfterRegeneration) {
  auto t = gen->noise_texture();
  QSignalSpy spy(gen.get(), &NoiseGenerator::value_changed);
  static_cast<ValueSlider*>(gen->row("noise:seed"))->set_value(77);
  EXPECT_EQ(t->noise()->seed(), 77);
  // The seed is already in the noise, but the signal must not have been sent yet: it waits for the
  // regeneration, which needs the event loop that spy.wait() runs.
  EXPECT_EQ(spy.count(), 0);
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(spy.at(0).at(0).value<std::shared_ptr<NoiseTexture>>(), t);
  // Generating again from the same parameters must give an identical image, which proves that the
  // reported image already includes the new seed.
  EXPECT_EQ(t->get_image(), NoiseTexture::generate(t->params()));

  static_cast<QComboBox*>(gen->row("noise:noise_type"))->setCurrentIndex(Noise::TYPE_CELLULAR);
  static_cast<QCheckBox*>(gen->row("seamless"))->setChecked(true);
  static_cast<ValueSliderV3*>(gen->row("noise:offset"))->set_value(QVector3D(1, 2, 3));
  static_cast<ValueSlider*>(gen->row("noise:fractal_octaves"))->set_value(3);
  gen->size_slider()->set_value(QVector2D(20, 12));
  EXPECT_EQ(t->noise()->noise_type(), Noise::TYPE_CELLULAR);
  EXPECT_TRUE(t->seamless());
  EXPECT_EQ(t->noise()->offset(), QVector3D(1, 2, 3));
  EXPECT_EQ(t->noise()->fractal_octaves(), 3);
  EXPECT_EQ(t->width(), 20);
  EXPECT_EQ(t->height(), 12);
  settle(t.get());
  // Five changes, each reported once, all by regenerations that include them.
  EXPECT_EQ(spy.count(), 6);
  EXPECT_EQ(t->get_image().size(), QSize(20, 12));

  auto* ramp = static_cast<GradientEditNode*>(gen->row("color_ramp"));
  // The menu handler is called directly, so no menu has to be opened. The texture must then hold
  // the very gradient object the row edits, not an equal copy, and the change adds one report to
  // the six before.
  ramp->_on_tools_menu_id_pressed(0);
  EXPECT_EQ(t->color_ramp(), ramp->gradient());
  settle(t.get());
  EXPECT_EQ(spy.count(), 7);
}

TEST_F(NoiseGeneratorTest, RowsFollowAnAssignedTexture) {
  auto t = small_texture();
  auto* noise = new Noise;
  noise->set_seed(5);
  noise->set_fractal_octaves(2);
  noise->set_offset(QVector3D(4, 5, 6));
  noise->set_domain_warp_enabled(true);
  noise->set_fractal_type(Noise::FRACTAL_RIDGED);
  t->set_noise(noise);
  t->set_invert(true);
  auto* ramp_row = static_cast<GradientEditNode*>(gen->row("color_ramp"));
  // Keeps the row's gradient so that the check after the assignment can tell, by pointer, that a
  // texture without a ramp did not replace it.
  const auto ramp_before = ramp_row->gradient();
  gen->set_noise_texture(t);
  EXPECT_EQ(static_cast<ValueSlider*>(gen->row("noise:seed"))->value(), 5.0);
  EXPECT_EQ(static_cast<ValueSlider*>(gen->row("noise:fractal_octaves"))->value(), 2.0);
  EXPECT_EQ(static_cast<ValueSliderV3*>(gen->row("noise:offset"))->value(), QVector3D(4, 5, 6));
  EXPECT_TRUE(static_cast<QCheckBox*>(gen->row("invert"))->isChecked());
  EXPECT_TRUE(static_cast<QCheckBox*>(gen->row("noise:domain_warp_enabled"))->isChecked());
  EXPECT_EQ(static_cast<QComboBox*>(gen->row("noise:fractal_type"))->currentIndex(), Noise::FRACTAL_RIDGED);
  EXPECT_EQ(gen->size_slider()->value(), QVector2D(16, 16));
  // No colour ramp: the ramp row is left alone.
  EXPECT_EQ(ramp_row->gradient(), ramp_before);
  EXPECT_FALSE(t->color_ramp());
  // Showing values wrote nothing different into the texture.
  EXPECT_EQ(t->noise()->seed(), 5);
  EXPECT_EQ(t->noise()->fractal_octaves(), 2);

  auto with_ramp = small_texture();
  auto gradient = std::make_shared<Gradient>();
  gradient->set_points({0.0, 1.0}, {Color(1, 0, 0), Color(0, 1, 0)});
  with_ramp->set_color_ramp(gradient);
  gen->set_noise_texture(with_ramp);
  EXPECT_EQ(ramp_row->gradient(), gradient);
  // This texture was assigned without a noise object, and the generator has to supply one.
  EXPECT_NE(with_ramp->noise(), nullptr);
  settle(with_ramp.get());
}

}  // namespace
