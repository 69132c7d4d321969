/*
 * Checks layers as parts of a project: links between cels, the group tree, and the records that
 * layers are saved as. Projects are built from a string of kind letters, bottom layer first, and
 * the tests then set parent pointers by hand, with a group at a higher index than its children.
 * Visibility, locks, colour, blending and expansion are all asked of a layer but answered through
 * its ancestors. The record tests write a layer, often alter the map, and read it back to see what
 * is kept, repaired or dropped.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/LayerEffect.h"

using model_test::make_project;

// The session is emptied before and after each test, so neither an earlier test nor this one
// leaves state behind. L() hands out a plain pointer that is valid only while the project keeps
// the layer.
class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
  static BaseLayer* L(const std::shared_ptr<Project>& p, int i) { return p->layers[i].get(); }
};

TEST_F(LayerTest, LinkSetHuesFillTheLargestGap) {
  struct Case {
    QList<double> existing;
    double expected;
  };
  // Hues lie on a circle from 0 to 1, and a new set gets the middle of the widest gap. For 0.1 and
  // 0.3 the wrapping gap runs from 0.3 to 1.1, and its middle is 0.7. For 0.1, 0.2 and 0.6 it runs
  // from 0.6 to 1.1, which gives 0.85. A single hue leaves the whole circle, so the new one lies
  // opposite, and with none the start is green, 1/3.
  const Case cases[] = {
      {{}, 1.0 / 3.0},
      {{1.0 / 3.0}, 1.0 / 3.0 + 0.5},
      {{0.1, 0.3}, 0.7},            // wrapping gap 0.8 beats the inner 0.2
      {{0.0, 0.5}, 0.75},           // equal gaps: the wrapping one wins
      {{0.1, 0.2, 0.6}, 0.85},      // wrap 0.5 > 0.4
      {{0.0, 0.1, 0.7, 0.8}, 0.4},  // inner 0.6 beats wrap 0.2
  };
  for (const Case& c : cases) {
    // One frame more than there are hues, so the last cel is still unlinked for the fresh set.
    auto p = make_project(int(c.existing.size()) + 1, "p");
    BaseLayer* layer = L(p, 0);
    for (int i = 0; i < c.existing.size(); ++i) {
      auto set = std::make_shared<CelLinkSet>();
      // A set that already has a hue keeps it when linked; the fresh set below comes without one
      // and has it filled in by link_cel().
      set->hue = c.existing[i];
      layer->link_cel(p->frames[i]->cels[0].get(), set);
    }
    auto fresh = std::make_shared<CelLinkSet>();
    layer->link_cel(p->frames.last()->cels[0].get(), fresh);
    // Stops here when no hue was chosen, as the next line reads the optional.
    ASSERT_TRUE(fresh->hue.has_value());
    EXPECT_NEAR(*fresh->hue, c.expected, 1e-9) << c.existing.size();
  }
}

TEST_F(LayerTest, LinkCelMovesBetweenSetsAndDropsEmptyOnes) {
  auto p = make_project(3, "p");
  BaseLayer* layer = L(p, 0);
  BaseCel* c0 = p->frames[0]->cels[0].get();
  BaseCel* c1 = p->frames[1]->cels[0].get();
  auto a = std::make_shared<CelLinkSet>();
  layer->link_cel(c0, a);
  layer->link_cel(c1, a);
  EXPECT_EQ(layer->cel_link_sets.size(), 1);
  EXPECT_EQ(a->cels.size(), 2);
  auto b = std::make_shared<CelLinkSet>();
  // c0 is still in the first set; linking it elsewhere takes it out there without a separate
  // unlink.
  layer->link_cel(c0, b);
  EXPECT_EQ(a->cels.size(), 1);
  EXPECT_EQ(layer->cel_link_sets.size(), 2);
  // A null set only unlinks. This was the last cel of the first set, so the layer drops that set
  // from its list, although the test still holds a pointer to it.
  layer->link_cel(c1, nullptr);
  EXPECT_EQ(c1->link_set, nullptr);
  EXPECT_EQ(layer->cel_link_sets, (QList<std::shared_ptr<CelLinkSet>>{b}));
}

TEST_F(LayerTest, VisibilityAndLockThroughGroups) {
  // 0 pixel in 1 group in 2 group; 3 pixel on top.
  auto p = make_project(1, "pggp");
  L(p, 0)->parent = L(p, 1);
  L(p, 1)->parent = L(p, 2);
  struct Case {
    const char* name;
    bool outer_visible, inner_visible, own_visible, outer_locked, own_locked;
    bool visible, locked, modifiable;
  };
  // The last column is true just where the layer is visible and not locked, both judged through
  // the whole chain of groups.
  const Case cases[] = {
      {"all on", true, true, true, false, false, true, false, true},
      {"hidden outer group hides descendants", false, true, true, false, false, false, false, false},
      {"hidden inner group", true, false, true, false, false, false, false, false},
      {"hidden layer inside visible groups", true, true, false, false, false, false, false, false},
      {"locked outer group locks descendants", true, true, true, true, false, true, true, false},
      {"own lock", true, true, true, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One project serves the whole table, so each round sets all five flags again and nothing
    // carries over from the case before.
    L(p, 2)->set_visible(c.outer_visible);
    L(p, 1)->set_visible(c.inner_visible);
    L(p, 0)->set_visible(c.own_visible);
    L(p, 2)->set_locked(c.outer_locked);
    L(p, 0)->set_locked(c.own_locked);
    EXPECT_EQ(L(p, 0)->is_visible_in_hierarchy(), c.visible);
    EXPECT_EQ(L(p, 0)->is_locked_in_hierarchy(), c.locked);
    EXPECT_EQ(L(p, 0)->can_layer_get_drawn(), c.modifiable);
    // The top layer has no parent, so the groups' flags do not reach it. A group cannot be drawn
    // on even when everything is visible and unlocked.
    EXPECT_TRUE(L(p, 3)->can_layer_get_drawn());
    EXPECT_FALSE(L(p, 1)->can_layer_get_drawn());
  }
}

TEST_F(LayerTest, TreeQueries) {
  // 0 p in 1; 1 g in 3; 2 p in 3; 3 g; 4 g at top without children; and a group at index 0.
  auto p = make_project(1, "pgpgg");
  L(p, 0)->parent = L(p, 1);
  L(p, 1)->parent = L(p, 3);
  L(p, 2)->parent = L(p, 3);
  L(p, 0)->set_name("leaf");
  L(p, 1)->set_name("inner");
  L(p, 3)->set_name("outer");
  EXPECT_EQ(L(p, 3)->get_children(false), (QList<BaseLayer*>{L(p, 1), L(p, 2)}));
  // The recursive list follows the layer index, not the tree: the leaf at 0 comes before its own
  // parent at 1.
  EXPECT_EQ(L(p, 3)->get_children(true), (QList<BaseLayer*>{L(p, 0), L(p, 1), L(p, 2)}));
  EXPECT_EQ(L(p, 3)->get_child_count(true), 3);
  EXPECT_TRUE(L(p, 3)->has_children());
  EXPECT_FALSE(L(p, 4)->has_children());
  EXPECT_TRUE(L(p, 3)->is_ancestor_of(L(p, 0)));
  EXPECT_FALSE(L(p, 1)->is_ancestor_of(L(p, 2)));
  // Ancestors run from the nearest outwards, while the path below starts at the outermost. The
  // depth is the number of ancestors, here 2.
  EXPECT_EQ(L(p, 0)->get_ancestors(), (QList<BaseLayer*>{L(p, 1), L(p, 3)}));
  EXPECT_EQ(L(p, 0)->get_hierarchy_depth(), 2);
  EXPECT_EQ(L(p, 0)->get_layer_path(), "outer/inner/leaf");
  auto g0 = make_project(1, "g");
  // A group at index 0 has no layer below it that could be its child, so the search must cope with
  // an empty range.
  EXPECT_FALSE(L(g0, 0)->has_children());
  EXPECT_TRUE(L(g0, 0)->get_children(true).isEmpty());

  // Blending ancestors: PASS_THROUGH groups leave the layer its own blender.
  EXPECT_EQ(L(p, 0)->get_blender_ancestor(), L(p, 0));
  EXPECT_FALSE(L(p, 0)->is_blended_by_ancestor());
  // With both groups blending, the outermost one is the answer, index 3 and not the nearer 1.
  L(p, 1)->blend_mode = BaseLayer::NORMAL;
  L(p, 3)->blend_mode = BaseLayer::NORMAL;
  EXPECT_EQ(L(p, 0)->get_blender_ancestor(), L(p, 3));
  EXPECT_TRUE(L(p, 0)->is_blended_by_ancestor());
  EXPECT_TRUE(L(p, 3)->is_blender());

  // Colours inherit from the nearest coloured ancestor.
  L(p, 3)->set_ui_color(Color(1, 0, 0, 1));
  // The inner group has no colour of its own, so the red passes through it. Without any coloured
  // ancestor the result is fully transparent black.
  EXPECT_EQ(L(p, 0)->get_ui_color(), Color(1, 0, 0, 1));
  EXPECT_EQ(L(p, 4)->get_ui_color(), Color(0, 0, 0, 0));

  // Expansion through groups.
  qobject_cast<GroupLayer*>(L(p, 3))->expanded = false;
  // Only a layer's ancestors count here: the collapsed group hides what is in it but still counts
  // as expanded itself.
  EXPECT_FALSE(L(p, 0)->is_expanded_in_hierarchy());
  EXPECT_TRUE(L(p, 3)->is_expanded_in_hierarchy());
}

TEST_F(LayerTest, DefaultNamesAndTypes) {
  auto p = make_project(1, "pga");
  L(p, 0)->set_name_to_default(3);
  L(p, 1)->set_name_to_default(3);
  L(p, 2)->set_name_to_default(3);
  // The number in a pixel layer's name follows the locale, so the expected text is built the same
  // way; the other two names use plain digits.
  EXPECT_EQ(L(p, 0)->name(), "Layer " + QLocale().toString(3));
  EXPECT_EQ(L(p, 1)->name(), "Group 3");
  EXPECT_EQ(L(p, 2)->name(), "Audio 3");
  // These numbers are also written as "type" in the records, so changing one would make saved
  // layers read as another kind.
  EXPECT_EQ(L(p, 0)->get_layer_type(), 0);
  EXPECT_EQ(L(p, 1)->get_layer_type(), 1);
  EXPECT_EQ(L(p, 2)->get_layer_type(), 4);
  EXPECT_EQ(L(p, 1)->blend_mode, BaseLayer::PASS_THROUGH);
  EXPECT_EQ(L(p, 0)->instantiate_layer_button(), nullptr);  // no timeline yet
}

TEST_F(LayerTest, RecordRoundTrip) {
  auto p = make_project(3, "gpa");
  L(p, 1)->parent = L(p, 0);  // invalid on purpose: parent below the child
  L(p, 2)->parent = nullptr;
  BaseLayer* audio = L(p, 2);
  // The values set from here on differ from those of a new layer, so anything lost in the record
  // shows up.
  audio->set_visible(false);
  audio->set_locked(true);
  audio->opacity = 0.25;
  audio->set_ui_color(Color(0, 1, 0, 1));
  audio->user_data = "u";
  qobject_cast<AudioLayer*>(audio)->set_playback_frame(-2);
  auto effect = std::make_shared<LayerEffect>();
  effect->deserialize({{"name", "Outline"}, {"enabled", false}});
  audio->effects.append(effect);
  QVariantMap record = audio->serialize();
  EXPECT_EQ(record.value("type").toInt(), 4);
  // -1 stands for no parent. A layer without linked cels writes no "link_sets" key at all.
  EXPECT_EQ(record.value("parent").toInt(), -1);
  EXPECT_EQ(record.value("playback_frame").toInt(), -2);
  EXPECT_FALSE(record.contains("link_sets"));

  // A second project with the same kinds of layers, because the record names the parent by index
  // and that index is looked up in the reading project.
  auto q = make_project(3, "gpa");
  BaseLayer* back = L(q, 2);
  back->deserialize(record);
  EXPECT_EQ(back->serialize(), record);
  EXPECT_FALSE(back->visible());
  EXPECT_TRUE(back->locked());

  // An audio layer inside a group keeps its parent across the record.
  auto r = make_project(1, "pag");
  L(r, 1)->parent = L(r, 2);
  auto s = make_project(1, "pag");
  L(s, 1)->deserialize(L(r, 1)->serialize());
  // The parent is the group of the reading project, not the one the record was written from.
  EXPECT_EQ(L(s, 1)->parent.data(), L(s, 2));
}

TEST_F(LayerTest, ParentIndicesAreChecked) {
  struct Case {
    const char* name;
    const char* kinds;
    int child, parent;
    int expected;  // -1: no parent
  };
  // A parent must be an existing group at a higher index than the child; anything else reads as no
  // parent. As the index rises with each step up, a chain of parents can never form a loop.
  const Case cases[] = {
      {"valid group above", "pg", 0, 1, 1},
      {"out of range", "pg", 0, 7, -1},
      {"negative other than -1", "pg", 0, -3, -1},
      {"below the child", "gp", 1, 0, -1},
      {"itself", "gg", 1, 1, -1},
      {"not a group", "pp", 0, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = make_project(1, c.kinds);
    QVariantMap record = L(p, c.child)->serialize();
    record["parent"] = c.parent;
    L(p, c.child)->deserialize(record);
    BaseLayer* parent = L(p, c.child)->parent.data();
    EXPECT_EQ(parent ? parent->index : -1, c.expected);
  }
}

TEST_F(LayerTest, LinkSetsReadSharedContent) {
  auto p = make_project(4, "p");
  BaseLayer* layer = L(p, 0);
  QVariantMap record = layer->serialize();
  // The list is out of order, repeats 2 and names frames that do not exist. The order is kept and
  // matters, since the first valid cel is the one whose content the others take.
  record["link_sets"] = QVariantList{QVariantMap{{"cels", QVariantList{2, 0, 9, -1, 2}}, {"hue", 0.6}}};
  layer->deserialize(record);
  ASSERT_EQ(layer->cel_link_sets.size(), 1);
  auto set = layer->cel_link_sets.first();
  EXPECT_DOUBLE_EQ(*set->hue, 0.6);
  ASSERT_EQ(set->cels.size(), 2);  // 9 and -1 dropped, the repeated 2 once
  EXPECT_EQ(set->cels[0].data(), p->frames[2]->cels[0].get());
  // Frame 0 shares frame 2's image and texture.
  EXPECT_EQ(p->frames[0]->cels[0]->get_image(), p->frames[2]->cels[0]->get_image());
  EXPECT_EQ(p->frames[0]->cels[0]->image_texture, p->frames[2]->cels[0]->image_texture);
  EXPECT_EQ(layer->serialize().value("link_sets").toList().first().toMap().value("cels").toList(),
            (QVariantList{2, 0}));

  // Legacy "linked_cels" wins over "link_sets" and is green.
  record["linked_cels"] = QVariantList{1, 3};
  layer->deserialize(record);
  ASSERT_EQ(layer->cel_link_sets.size(), 1);
  EXPECT_NEAR(*layer->cel_link_sets.first()->hue, 1.0 / 3.0, 1e-12);
  EXPECT_EQ(layer->cel_link_sets.first()->cels.size(), 2);
  // Reading a second record replaces the old sets, so frame 2, linked a moment ago, is free again.
  EXPECT_EQ(p->frames[2]->cels[0]->link_set, nullptr);
  // An empty legacy list leaves "link_sets" in charge.
  record["linked_cels"] = QVariantList{};
  layer->deserialize(record);
  EXPECT_NEAR(*layer->cel_link_sets.first()->hue, 0.6, 1e-12);
}

TEST_F(LayerTest, EffectsThatAreNotRecordsAreSkipped) {
  auto p = make_project(1, "p");
  QVariantMap record = L(p, 0)->serialize();
  // The 5 in the middle is skipped without ending the list, so the effect after it is still read.
  record["effects"] = QVariantList{QVariantMap{{"name", "a"}}, 5, QVariantMap{{"name", "b"}}};
  L(p, 0)->deserialize(record);
  EXPECT_EQ(L(p, 0)->effects.size(), 2);
}

TEST_F(LayerTest, NewCelFromImageFollowsIndexedMode) {
  auto p = make_project(1, "p");
  // The source has another pixel format on purpose; the cel must hold RGBA8888 whatever it is
  // given.
  QImage img(2, 1, QImage::Format_ARGB32);
  img.fill(Qt::red);
  auto cel = qobject_cast<PixelLayer*>(L(p, 0))->new_cel_from_image(img);
  EXPECT_EQ(cel->get_image()->image.format(), QImage::Format_RGBA8888);
  EXPECT_EQ(cel->get_image()->image.pixelColor(1, 0), QColor(Qt::red));
  EXPECT_FALSE(cel->get_image()->is_indexed);
}
