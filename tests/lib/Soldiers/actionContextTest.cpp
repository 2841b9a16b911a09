// Activity states and their saving, the events of animation contexts and
// the saving of action contexts with their creation by saved kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "El/ParamArchive/activityTypes.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Entities/entityActivity.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Ui/uiActions.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// An animated activity with the tables {idle, run, stop} and {none, flash};
// stop clears the state. It records the events it receives.
class CtxTestActivity : public ActivityAnimation {
public:
  using State = ActivityState<CtxTestActivity>;
  // Starts at the first entry of both tables, so an object fresh from CreateObject holds Idle and
  // None until its Serialize reads a saved state.
  CtxTestActivity() : _state(&CtxTestActivity::Idle, &CtxTestActivity::None) {}

  void Idle(Entity *, float) {}
  void Run(Entity *, float) { ++runs; }
  // Clears the state from inside its own step, which lets a test see what Simulate returns when
  // the running function ends the activity.
  void Stop(Entity *, float) { _state.Clear(); }
  void None(Entity *) {}
  void Flash(Entity *) { ++flashes; }
  // The position in these tables is what gets saved: Run is entry 1 and is written as
  // "simulation=1;", Flash is entry 1 and gives "draw=1;". Reordering the entries changes the
  // expected texts, and adding a fourth step would make index 3 valid in the out-of-range test.
  static const State::SimulateFunction SimulationTable[3];
  static const State::DrawFunction DrawTable[2];

  // Keeps only the state number of animation events, in order of arrival; another kind of event
  // fails the cast and is dropped.
  int OnEvent(const ActivityEvent &event) override {
    if (const auto *animation = dynamic_cast<const ActivityEventAnimation *>(&event))
      events.push_back(animation->_state);
    return 0;
  }
  bool Simulate(Entity *entity, float deltaT, int32_t) override { return _state.Simulate(*this, entity, deltaT); }
  void Draw(Entity *entity) override { _state.Draw(*this, entity); }
  const ActivityClassTypeInfo &GetTypeInfo() const override;
  // The base part goes first, then the state as a nested class "state". The handwritten archive
  // texts in the tests follow this layout.
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK_AS(Activity::Serialize(ar), "base::Serialize(ar)");
    PAR_CHECK_AS(ar.SerializeObject("state", _state, 1), "ar.Serialize(\"state\", _state, 1)");
    return LSOK;
  }

  State _state;
  std::vector<int> events;
  int runs = 0, flashes = 0;
};

const CtxTestActivity::State::SimulateFunction CtxTestActivity::SimulationTable[3] = {
    &CtxTestActivity::Idle, &CtxTestActivity::Run, &CtxTestActivity::Stop};
const CtxTestActivity::State::DrawFunction CtxTestActivity::DrawTable[2] = {&CtxTestActivity::None,
                                                                           &CtxTestActivity::Flash};

class CtxTestActivityType : public ActivityClassTypeInfo {
public:
  using ActivityClassTypeInfo::ActivityClassTypeInfo;
  // Ignores the archive and returns a bare object; the saved values arrive afterwards, when
  // CtxRoot calls Serialize on it.
  Ref<Activity> CreateObject(ParamArchive &) const override { return new CtxTestActivity(); }
};
// This one object is both what SetUp registers by address and what GetTypeInfo returns, so the
// name "Test" written on saving is the one looked up on loading.
const CtxTestActivityType CtxTestType("Test");
const ActivityClassTypeInfo &CtxTestActivity::GetTypeInfo() const { return CtxTestType; }

// An object of the test archive: an activity under "act", made by its
// saved type in the first pass, and a context under "ctx".
struct CtxRoot : SerializeClass {
  Ref<Activity> activity;
  Ref<ActionContextBase> context;
  LSError Serialize(ParamArchive &ar) override {
    ParamArchive sub;
    // The last argument is true only when saving. A loaded text without "act" skips this block and
    // leaves the activity null, which the tests that hold only a "ctx" class rely on.
    if (ar.OpenSubclass("act", sub, ar.IsSaving())) {
      // Limited to the first pass because a later pass has to work on the same object; creating it
      // again would throw away what the first pass had read.
      if (ar.IsLoading() && ar.GetPass() == 1) activity = LoadActivity(sub);
      // A null activity counts as success, so a root can be used for its context alone.
      LSError result = activity ? activity->Serialize(sub) : LSOK;
      // Closed before the result is examined, so that a failed Serialize leaves through the same
      // close as a good one.
      ar.CloseSubclass(sub);
      if (result != LSOK) return result;
    }
    return ar.Serialize("ctx", context, 1);
  }
};

class ActivityContextTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The registry is global, so it is emptied first: each test then starts with exactly one known
    // type, whatever ran before it.
    GActivityTypes.Clear();
    RegisterActivityType(&CtxTestType);
  }
  void TearDown() override { GActivityTypes.Clear(); }
};

std::string CtxSave(SerializeClass &object) { return testsupport::ArchiveSaveText(object); }

bool CtxHas(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

} // namespace

TEST_F(ActivityContextTest, AnimationContextDeliversEachMomentOnce) {
  Ref<CtxTestActivity> activity = new CtxTestActivity();
  // The context only links to the activity and does not own it. The local Ref stays the one owner,
  // which is why freeing it later destroys the activity and empties the link.
  Ref<ActionContextAnimation> context = new ActionContextAnimation(activity, 1);
  EXPECT_EQ(context->function, 1);
  context->OnStarted();
  context->OnProgress(0.5f);
  context->OnCanceled();
  context->OnFinished();
  // Four calls but three events: OnProgress adds nothing to the list, and the other three arrive
  // once each in call order.
  EXPECT_EQ(activity->events, (std::vector<int>{SStarted, SCanceled, SFinished}));

  // Once the activity is gone nothing is delivered and nothing fails.
  activity.Free();
  context->OnStarted();
  context->OnCanceled();
  context->OnFinished();
  EXPECT_TRUE(context->_anim._activity.IsNull());
}

TEST_F(ActivityContextTest, NewContextsHoldTheirDefaults) {
  ActionContextDefault plain;
  EXPECT_EQ(plain.function, MFNull);
  EXPECT_EQ(plain.param, 0);
  EXPECT_EQ(plain.param2, 0);
  // EXPECT_EQ on two char pointers compares addresses, not characters, so a separately allocated
  // empty string would fail here.
  EXPECT_EQ(plain.param3.Data(), RString().Data()) << "the shared empty text";

  Ref<CtxTestActivity> activity = new CtxTestActivity();
  ActionContextUIAction ui(activity, MFUIAction, ATLadderUp);
  EXPECT_EQ(ui.GetActionType(), ATLadderUp);
  EXPECT_EQ(ui.function, MFUIAction);
  EXPECT_EQ(ui._cancel._activity.GetLink(), activity.GetRef());
  EXPECT_EQ(ui._getIn._state, SFinished);
}

TEST_F(ActivityContextTest, StateStepsDrawsAndEndsWhenCleared) {
  CtxTestActivity activity;
  activity._state.Set(&CtxTestActivity::Run, &CtxTestActivity::Flash);
  EXPECT_TRUE(activity.Simulate(nullptr, 0.1f, 0));
  activity.Draw(nullptr);
  EXPECT_EQ(activity.runs, 1);
  EXPECT_EQ(activity.flashes, 1);
  // A null draw function is accepted; only the simulation function matters for the step that
  // follows.
  activity._state.Set(&CtxTestActivity::Stop, nullptr);
  EXPECT_FALSE(activity.Simulate(nullptr, 0.1f, 0)) << "the step that clears the state ends it";
  EXPECT_FALSE(activity.LocksMovement(nullptr));
}

TEST_F(ActivityContextTest, ActivityStateRoundTrip) {
  DebugCapture log;
  CtxRoot root;
  // The raw pointer is kept because root.activity is typed as the base class, which has no _state.
  // Ownership passes to the root two lines below.
  auto *saved = new CtxTestActivity();
  saved->_state.Set(&CtxTestActivity::Run, &CtxTestActivity::Flash);
  root.activity = saved;
  const std::string text = CtxSave(root);
  EXPECT_TRUE(CtxHas(text, "activityType=\"Test\";")) << text;
  EXPECT_TRUE(CtxHas(text, "simulation=1;")) << text;
  EXPECT_TRUE(CtxHas(text, "draw=1;")) << text;

  CtxRoot loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  auto *activity = dynamic_cast<CtxTestActivity *>(loaded.activity.GetRef());
  ASSERT_NE(activity, nullptr);
  EXPECT_TRUE(activity->_state.simulation == &CtxTestActivity::Run);
  EXPECT_TRUE(activity->_state.draw == &CtxTestActivity::Flash);

  // The later passes leave the state alone.
  activity->_state.Set(&CtxTestActivity::Idle, nullptr);
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  ar.SetPass(2);
  ParamArchive sub;
  // Opens the nested classes by hand instead of going through CtxRoot, so that only the state's
  // own Serialize runs in pass 2.
  ASSERT_TRUE(ar.OpenSubclass("act", sub));
  ParamArchive state;
  ASSERT_TRUE(sub.OpenSubclass("state", state));
  ASSERT_EQ(activity->_state.Serialize(state), LSOK);
  EXPECT_TRUE(activity->_state.simulation == &CtxTestActivity::Idle);
  EXPECT_EQ(log.Text(), "");
}

TEST_F(ActivityContextTest, StateIndexOutsideItsTableLoadsAsNone) {
  // The table has three entries, 0 to 2: 3 is the first index past its end, 7 is well beyond it
  // and -3 covers the negative side.
  for (int index : {7, -3, 3}) {
    SCOPED_TRACE(index);
    DebugCapture log;
    const std::string text = "version=1; class act { activityType=\"Test\"; class state { simulation=" + std::to_string(index) +
                             "; draw=1; }; };";
    CtxRoot loaded;
    ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
    auto *activity = dynamic_cast<CtxTestActivity *>(loaded.activity.GetRef());
    ASSERT_NE(activity, nullptr);
    EXPECT_TRUE(activity->_state.simulation == nullptr);
    // The two indices are checked separately: a bad simulation value does not stop the valid
    // draw=1 from loading as Flash.
    EXPECT_TRUE(activity->_state.draw == &CtxTestActivity::Flash);
    EXPECT_TRUE(log.Has("\"simulation\"")) << log.Text();
    const std::string lines = log.Text();
    // Exactly one line is expected, so the bad index must not be reported a second time by another
    // loading pass.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_FALSE(activity->Simulate(nullptr, 0.1f, 0)) << "ends at its next step";
  }
}

TEST_F(ActivityContextTest, StateWithAMissingKeyReportsTheStatement) {
  DebugCapture log;
  CtxRoot loaded;
  // Unlike an index outside the table, which loads with LSOK and a message, an absent key makes
  // the whole load fail.
  EXPECT_NE(testsupport::ArchiveLoadText("version=1; class act { activityType=\"Test\"; class state { draw=1; }; };", loaded),
            LSOK);
  EXPECT_TRUE(log.Has("Error in statement: ar.Serialize(\"simulation\", func, 1)")) << log.Text();
  // The activity exists despite the failure, because CtxRoot creates it before reading its state.
  auto *activity = dynamic_cast<CtxTestActivity *>(loaded.activity.GetRef());
  ASSERT_NE(activity, nullptr);
  // Null rather than the Idle set by the constructor, so the failed read does not leave the
  // starting function in place.
  EXPECT_TRUE(activity->_state.simulation == nullptr);
}

TEST_F(ActivityContextTest, DefaultContextWritesWhatDiffers) {
  struct Case {
    const char *what;
    int32_t function, param, param2;
    const char *param3;
    // Both lists hold plain substrings. "param" in the first row therefore also rules out param2
    // and param3, while the last row needs "param=" because its text does contain "param2=9;".
    std::vector<std::string> present, absent;
  } cases[] = {
      {"all defaults", MFNull, 0, 0, "", {"type=\"default\";"}, {"function", "param", "param3"}},
      {"all set", 2, 5, -1, "gun|muzzle",
       {"type=\"default\";", "function=2;", "param=5;", "param2=-1;", "param3=\"gun|muzzle\";"}, {}},
      {"one set", MFNull, 0, 9, "", {"param2=9;"}, {"function", "param=", "param3"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CtxRoot root;
    auto *context = new ActionContextDefault(c.function);
    context->param = c.param;
    context->param2 = c.param2;
    context->param3 = RString(c.param3);
    root.context = context;
    const std::string text = CtxSave(root);
    for (const std::string &part : c.present) EXPECT_TRUE(CtxHas(text, part)) << part << "\n" << text;
    for (const std::string &part : c.absent) EXPECT_FALSE(CtxHas(text, part)) << part << "\n" << text;

    CtxRoot loaded;
    ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
    auto *back = dynamic_cast<ActionContextDefault *>(loaded.context.GetRef());
    ASSERT_NE(back, nullptr);
    // Values left out of the text must come back as their defaults, so the comparison holds for
    // the rows that wrote little as well as for the full one.
    EXPECT_EQ(back->function, c.function);
    EXPECT_EQ(back->param, c.param);
    EXPECT_EQ(back->param2, c.param2);
    EXPECT_STREQ(back->param3.Data(), c.param3);
  }
}

TEST_F(ActivityContextTest, AnimationContextsSaveTheirEventsAndLoadUnlinked) {
  Ref<CtxTestActivity> activity = new CtxTestActivity();
  for (bool ui : {false, true}) {
    SCOPED_TRACE(ui);
    CtxRoot root;
    // Both branches convert to the animation context pointer, the base of the UI action context.
    // The root then owns the object, while the activity is shared by both rounds.
    root.context = ui ? new ActionContextUIAction(activity, MFUIAction, ATLadderDown)
                      : new ActionContextAnimation(activity, MFGetIn);
    const std::string text = CtxSave(root);
    EXPECT_TRUE(CtxHas(text, "type=\"animation\";")) << text;
    for (const char *event : {"class anim", "class getIn", "class cancel"}) EXPECT_TRUE(CtxHas(text, event)) << text;
    // These two checks search the whole text and do not tell which event holds which state; the
    // checks on the loaded context below do that.
    EXPECT_TRUE(CtxHas(text, "State=2;")) << text;
    EXPECT_TRUE(CtxHas(text, "State=1;")) << text;
    // The root has no activity of its own here, so this type name can only come from the events.
    EXPECT_TRUE(CtxHas(text, "activityType=\"Test\";")) << "the events' references\n" << text;

    CtxRoot loaded;
    ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
    ActionContextBase *back = loaded.context.GetRef();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<ActionContextUIAction *>(back), nullptr) << "loads as a plain animation context";
    auto *animation = dynamic_cast<ActionContextAnimation *>(back);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->function, ui ? MFUIAction : MFGetIn);
    EXPECT_EQ(animation->_anim._state, SStarted);
    EXPECT_EQ(animation->_getIn._state, SFinished);
    EXPECT_EQ(animation->_cancel._state, SCanceled);
    // The states survive the round trip but the links do not: they load as null.
    EXPECT_TRUE(animation->_anim._activity.IsNull());
    EXPECT_TRUE(animation->_cancel._activity.IsNull());
  }
}

TEST_F(ActivityContextTest, ContextCreationOnLoad) {
  struct Case {
    const char *what, *text;
    // made expects a default context and animation an animation context; with both false, no
    // context may be created at all.
    bool made, animation;
    LSError result;
    const char *logged;
  } cases[] = {
      {"only the type", "version=1; class ctx { type=\"default\"; };", true, false, LSOK, ""},
      {"no type: default", "version=1; class ctx { param=3; };", true, false, LSOK, ""},
      {"case ignored", "version=1; class ctx { type=\"ANIMATION\"; class anim {}; class getIn {}; class cancel {}; };", false, true, LSOK, ""},
      {"unknown", "version=1; class ctx { type=\"other\"; };", false, false, LSOK, "Unknown action context type: other"},
      {"type not a string", "version=1; class ctx { class type {}; };", false, false, LSOK, "Error in statement"},
      {"param2 a class", "version=1; class ctx { type=\"default\"; class param2 {}; };", true, false, LSStructure,
       "Error in statement: ar.Serialize(\"param2\", param2, 1, 0)"},
      {"event state outside", "version=1; class ctx { type=\"animation\"; class anim { State=9; }; class getIn {}; class cancel {}; };", false, true, LSOK,
       "\"State\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DebugCapture log;
    CtxRoot loaded;
    const LSError result = testsupport::ArchiveLoadText(c.text, loaded);
    // Only success or failure is compared, so a row with LSStructure accepts any error code.
    if (c.result == LSOK) EXPECT_EQ(result, LSOK);
    else EXPECT_NE(result, LSOK);
    ActionContextBase *context = loaded.context.GetRef();
    if (c.made) {
      auto *plain = dynamic_cast<ActionContextDefault *>(context);
      ASSERT_NE(plain, nullptr);
      // A context whose load failed must still exist, but its values are checked only after a
      // successful load. param is left out because one row sets it to 3.
      if (c.result == LSOK) {
        EXPECT_EQ(plain->function, MFNull);
        EXPECT_EQ(plain->param2, 0);
        EXPECT_STREQ(plain->param3.Data(), "");
      }
    } else if (c.animation) {
      auto *animation = dynamic_cast<ActionContextAnimation *>(context);
      ASSERT_NE(animation, nullptr);
      // Holds both for an empty "anim" class and for State=9, which is reported and falls back to
      // SStarted.
      EXPECT_EQ(animation->_anim._state, SStarted);
    } else {
      // A type that is unknown or not a string gives no context, yet the load itself still returns
      // LSOK.
      EXPECT_EQ(context, nullptr);
    }
    // An empty expected message is a strict demand: nothing at all may have been logged.
    if (*c.logged) EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    else EXPECT_EQ(log.Text(), "");
  }
}
