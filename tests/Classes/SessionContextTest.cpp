/*
 * Checks what the project model asks of the installed SessionContext and what it reports back. The
 * fixture installs a RecordingSession around each test, so preferences come back as fixed values
 * and notices land in `calls` as short strings whose order can be compared. Creating a project
 * already reports to the session, so the session must be in place before the first project is
 * made.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "Classes/AnimationExporters/Ffmpeg.h"
#include "Classes/CelLinkSet.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Classes/SessionContext.h"
#include "ModelTestUtil.h"
#include "Platform/UndoRedo.h"

namespace {

// Records what the model tells its session and answers with fixed preferences.
struct RecordingSession : SessionContext {
  QStringList calls;
  Project* current = nullptr;
  std::shared_ptr<Project> open;

  int max_undo_steps() const override { return 7; }
  QString ffmpeg_path() const override { return QStringLiteral("/opt/ff"); }
  QString current_version() const override { return QStringLiteral("9.9"); }
  Author author() const override { return {"dn", "rn", "c", "co"}; }
  bool is_current_project(const Project* project) const override { return project == current; }
  // Hands over the session's reference and leaves `open` null, which is how the removal test sees
  // that the project has gone.
  std::shared_ptr<Project> close_project(Project*) override {
    calls.append("close");
    return std::exchange(open, nullptr);
  }
  void project_created(Project*) override { calls.append("created"); }
  void changed_mark_set(Project*, bool value) override { calls.append(value ? "mark on" : "mark off"); }
  void history_notice(Project*, bool undo, const QString& name, bool silent) override {
    calls.append(QString("%1 %2%3").arg(undo ? "undo" : "redo", name, silent ? " silent" : ""));
  }
  void set_redone(bool redone) override { calls.append(redone ? "redone on" : "redone off"); }
};

class SessionContextTest : public ::testing::Test {
 protected:
  // The installed session is one shared pointer. The former one is kept so that TearDown can put
  // it back before `session` is destroyed.
  void SetUp() override {
    previous = &SessionContext::get();
    SessionContext::install(&session);
  }
  void TearDown() override { SessionContext::install(previous); }
  SessionContext* previous = nullptr;
  RecordingSession session;
};

}  // namespace

TEST_F(SessionContextTest, ProjectsTakeTheirPreferencesFromTheInstalledSession) {
  auto p = model_test::make_project(1, "p");
  EXPECT_EQ(p->undo_redo->get_max_steps(), 7);
  EXPECT_EQ(p->author_display_name, "dn");
  EXPECT_EQ(p->author_company, "co");
  EXPECT_TRUE(p->window_title().endsWith("Kavlen 9.9"));
  EXPECT_EQ(Ffmpeg::program(), "/opt/ff");
  EXPECT_EQ(session.calls, QStringList{"created"});
}

TEST_F(SessionContextTest, HistoryAndChangeMarkAreNoticedOncePerAction) {
  auto p = model_test::make_project(1, "p");
  // Drops the "created" entry that make_project() has just caused, so the list below holds the
  // edit's notices only.
  session.calls.clear();
  PropertyEdit edit(*p, "Rename", Project::PROJECT_PROPERTIES);
  edit.add_step([] {}, [] {});
  ASSERT_TRUE(edit.commit());
  p->commit_undo();
  p->commit_redo();
  // The commit sets the change mark; undo clears it before its notice. Redo is bracketed by
  // "redone on" and "redone off", with the mark and the notice between them.
  EXPECT_EQ(session.calls, (QStringList{"mark on", "mark off", "undo Rename", "redone on", "mark on",
                                        "redo Rename", "redone off"}));
}

TEST_F(SessionContextTest, RemovingAProjectTakesItOutOfTheSession) {
  session.open = model_test::make_project(1, "p");
  Project* p = session.open.get();
  bool removed = false;
  QObject::connect(p, &Project::removed, [&] { removed = true; });
  p->remove();
  EXPECT_TRUE(removed);
  EXPECT_EQ(session.calls.last(), "close");
  EXPECT_FALSE(session.open);
}

// Two projects at once: a cel refreshes its linked cels by its own project's current frame,
// whichever project the session shows.
TEST_F(SessionContextTest, LinkedCelsFollowTheirOwnProjectNotTheShownOne) {
  auto shown = model_test::make_project(1, "p");
  auto background = model_test::make_project(2, "p");
  session.current = shown.get();
  BaseLayer* layer = background->layers[0].get();
  auto set = std::make_shared<CelLinkSet>();
  for (int f = 0; f < 2; ++f) layer->link_cel(background->frames[f]->cels[0].get(), set);
  int second = 0;
  QObject::connect(background->frames[1]->cels[0].get(), &BaseCel::texture_changed, [&] { ++second; });
  // Frame 0 is current, so the cel on frame 1 can only be refreshed through the link set. Its
  // signal is expected exactly once.
  background->current_frame = 0;
  background->frames[0]->cels[0]->update_texture();
  EXPECT_EQ(second, 1);
}
