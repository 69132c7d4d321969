/*
 * Checks how pixel, group and audio cels copy, share and record their state, and how they get a
 * size, a frame and a final opacity from the project and layer around them. Some cels are built
 * alone; others come from make_project, where frames[f]->cels[l] belongs to layers[l]. Content
 * moves between cels as a std::any holding a shared ImageExtended for pixel cels, with the texture
 * handed over beside it. The fixture resets global state on both sides of a test, so a project
 * opened in one is not current in the next.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../ModelTestUtil.h"
#include "Classes/Cels/AudioCel.h"
#include "Classes/Cels/GroupCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"

using model_test::make_project;

class CelTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
};

TEST_F(CelTest, DuplicateCopiesFieldsNotPixels) {
  auto src = std::make_shared<PixelCel>(ImageExtended::create_custom(2, 2));
  src->opacity = 0.5;
  src->set_z_index(3);
  src->user_data = "u";
  src->set_ui_color(Color(1, 0, 0, 1));
  src->get_image()->set_pixel_custom(0, 0, Color(1, 1, 1, 1));
  auto dup = std::dynamic_pointer_cast<PixelCel>(src->duplicate_cel());
  ASSERT_TRUE(dup);
  EXPECT_DOUBLE_EQ(dup->opacity, 0.5);
  EXPECT_EQ(dup->z_index(), 3);
  EXPECT_EQ(dup->user_data, "u");
  EXPECT_EQ(dup->ui_color(), Color(1, 0, 0, 1));
  // The duplicate starts with a new image of another size than the 2 x 2 source, so pixels have to
  // be moved separately through the content calls.
  EXPECT_NE(dup->get_image(), src->get_image());
  EXPECT_NE(dup->get_image()->size(), src->get_image()->size());

  // These two kinds drop what a pixel cel keeps: opacity 0.3 comes back as 1.0 and z index 2 as 0.
  // The casts give the braced list one element type.
  for (std::shared_ptr<BaseCel> cel : {std::shared_ptr<BaseCel>(std::make_shared<GroupCel>(0.3)),
                                       std::shared_ptr<BaseCel>(std::make_shared<AudioCel>(0.3))}) {
    cel->set_z_index(2);
    auto copy = cel->duplicate_cel();
    EXPECT_EQ(copy->get_class_name(), cel->get_class_name());
    EXPECT_DOUBLE_EQ(copy->opacity, 1.0);
    EXPECT_EQ(copy->z_index(), 0);
  }
}

TEST_F(CelTest, SetContentSharesImageAndTexture) {
  auto a = std::make_shared<PixelCel>(ImageExtended::create_custom(2, 2));
  auto b = std::make_shared<PixelCel>(ImageExtended::create_custom(2, 2));
  b->set_content(a->get_content(), a->image_texture);
  // Painted after the hand-over, so blue can reach b only if both cels refer to one image and one
  // texture.
  a->get_image()->set_pixel_custom(1, 1, Color(0, 0, 1, 1));
  EXPECT_EQ(b->get_image()->image.pixelColor(1, 1), QColor(Qt::blue));
  EXPECT_EQ(b->image_texture->get_image().pixelColor(1, 1), QColor(Qt::blue));

  // A plain image is wrapped in the cel's indexed mode and uploaded into the cel's current
  // texture (unlinking gives the cel a texture of its own first).
  QImage plain(3, 1, QImage::Format_RGBA8888);
  plain.fill(Qt::green);
  b->set_content(plain);
  EXPECT_EQ(b->get_image()->size(), QSize(3, 1));
  EXPECT_EQ(b->image_texture->get_size(), QSize(3, 1));
  EXPECT_NE(b->get_image(), a->get_image());
  // Content that is neither is ignored.
  b->set_content(CelContent(42));
  EXPECT_EQ(b->get_image()->size(), QSize(3, 1));
}

TEST_F(CelTest, CopyAndEmptyContentKeepFormatAndMode) {
  auto cel = std::make_shared<PixelCel>(ImageExtended::create_custom(3, 2));
  cel->get_image()->set_pixel_custom(2, 1, Color(1, 0, 0, 1));
  // std::any_cast by value throws unless the held type matches exactly, so this line checks the
  // content's type too.
  auto copy = std::any_cast<std::shared_ptr<ImageExtended>>(cel->copy_content());
  EXPECT_NE(copy, cel->get_image());
  EXPECT_EQ(copy->image, cel->get_image()->image);
  auto empty = std::any_cast<std::shared_ptr<ImageExtended>>(cel->create_empty_content());
  EXPECT_EQ(empty->size(), QSize(3, 2));
  // Pixel (2, 1) is red in the source; alpha 0 shows that only size, not paint, was taken over.
  EXPECT_EQ(empty->image.pixelColor(2, 1).alpha(), 0);
  EXPECT_FALSE(std::make_shared<GroupCel>()->get_content().has_value());
}

TEST_F(CelTest, UpdateTextureReachesLinkedCelsOnlyInTheCurrentFrame) {
  // The cel's own project decides; no project is current here.
  auto p = make_project(3, "p");
  BaseLayer* layer = p->layers[0].get();
  auto set = std::make_shared<CelLinkSet>();
  for (int f = 0; f < 2; ++f) layer->link_cel(p->frames[f]->cels[0].get(), set);
  // The spies attach after linking, so signals sent while linking are not counted.
  QSignalSpy spy0(p->frames[0]->cels[0].get(), &BaseCel::texture_changed);
  QSignalSpy spy1(p->frames[1]->cels[0].get(), &BaseCel::texture_changed);
  p->current_frame = 0;
  p->frames[0]->cels[0]->update_texture();
  EXPECT_EQ(spy0.count(), 2);  // itself, then once more as a member
  EXPECT_EQ(spy1.count(), 1);
  p->current_frame = 2;  // frame 1 is outside the current frame
  // Only the updated cel signals: spy1 goes from 1 to 2 while spy0 stays at 2.
  p->frames[1]->cels[0]->update_texture();
  EXPECT_EQ(spy0.count(), 2);
  EXPECT_EQ(spy1.count(), 2);
}

TEST_F(CelTest, GroupAndAudioImagesAreFreshAndSizedByTheirOwnProject) {
  auto p = make_project(1, "ga", QSize(5, 3));
  auto background = make_project(1, "ga", QSize(7, 2));
  kavlen_test::open_project(p);
  auto cel = p->frames[0]->cels[0];
  auto first = cel->get_image();
  // Paint put into a returned image is lost, because the next get_image() builds another one.
  first->set_pixel_custom(0, 0, Color(1, 1, 1, 1));
  auto second = cel->get_image();
  EXPECT_NE(first, second);
  EXPECT_EQ(second->size(), QSize(5, 3));
  EXPECT_EQ(second->image.pixelColor(0, 0).alpha(), 0);
  // A background project's cels are its size, not the current project's.
  for (int layer : {0, 1}) {
    EXPECT_EQ(background->frames[0]->cels[layer]->get_image()->size(), QSize(7, 2));
    EXPECT_EQ(background->frames[0]->cels[layer]->duplicate_cel()->get_image()->size(), QSize(7, 2));
  }
  // A cel of no project has nothing to take a size from.
  EXPECT_EQ(std::make_shared<AudioCel>()->get_image()->size(), QSize(1, 1));
}

TEST_F(CelTest, RecordDefaultsAndColourForms) {
  PixelCel cel;
  cel.set_z_index(4);
  cel.user_data = "keep";
  // Keys absent from the record leave z index and user data as they were, so a partial record can
  // be applied over a filled cel.
  cel.deserialize({{"opacity", 0.5}});
  EXPECT_DOUBLE_EQ(cel.opacity, 0.5);
  EXPECT_EQ(cel.z_index(), 4);
  EXPECT_EQ(cel.user_data, "keep");
  EXPECT_EQ(cel.ui_color(), Color(0, 0, 0, 0));
  // A colour is accepted both as text in the form "(r, g, b, a)" and as a Color inside the
  // variant.
  cel.deserialize({{"opacity", 1.0}, {"ui_color", "(1, 0, 0.5, 1)"}});
  EXPECT_EQ(cel.ui_color(), Color(1, 0, 0.5f, 1));
  cel.deserialize({{"opacity", 1.0}, {"ui_color", QVariant::fromValue(Color(0, 1, 0, 1))}});
  EXPECT_EQ(cel.ui_color(), Color(0, 1, 0, 1));
  QVariantMap record = cel.serialize();
  EXPECT_EQ(record.value("z_index").toInt(), 4);
  EXPECT_EQ(record.value("user_data").toString(), "keep");
  // Empty user data is left out of the record instead of being stored as an empty string.
  cel.user_data.clear();
  EXPECT_FALSE(cel.serialize().contains("user_data"));
}

TEST_F(CelTest, FinalOpacityAndFrameLookup) {
  auto p = make_project(2, "p");
  p->layers[0]->opacity = 0.5;
  auto cel = p->frames[1]->cels[0];
  cel->opacity = 0.5;
  // Layer and cel opacity multiply: 0.5 * 0.5 = 0.25.
  EXPECT_DOUBLE_EQ(cel->get_final_opacity(*p->layers[0]), 0.25);
  EXPECT_EQ(cel->get_frame(*p), p->frames[1]);
  // A cel that sits in no frame of the project gives null, so callers must check the result.
  EXPECT_EQ(PixelCel().get_frame(*p), nullptr);
}
