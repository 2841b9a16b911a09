// Activities saved and loaded by their type names, the registry of types and
// the start-up registration of the types that saved games load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/ParamArchive/activityTypes.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appInit.hpp"
#include "lib/Soldiers/activities.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// The registry as the start-up leaves it, emptied again afterwards.
class ActivityArchive : public ::testing::Test {
protected:
  // The registry is cleared first, so types registered by an earlier test cannot shift the
  // indexes. GetIn then sits at 0 and UIAction at 1, which the Find test relies on.
  void SetUp() override {
    GActivityTypes.Clear();
    RegisterActivityType(&ActivityTypeGetIn());
    RegisterActivityType(&ActivityTypeUIAction());
  }
  void TearDown() override { GActivityTypes.Clear(); }
};

// The archive is written as version 1, so a member with a minimum version of 2 is left out of the
// text. A failed expectation is reported but does not stop the function, and the text is still
// returned.
std::string SaveText(SerializeClass &object) {
  ParamArchiveSave ar(1);
  EXPECT_EQ(object.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  return std::string(out.Data(), out.DataSize());
}

// Loads the text and runs the object's transfer in the given pass.
LSError LoadText(const std::string &text, SerializeClass &object, int32_t pass) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded()) << text;
  // The pass must be set before the transfer runs: pass 1 reads plain values and leaves references
  // alone, pass 2 reads the references.
  ar.SetPass(pass);
  return object.Serialize(ar);
}

// Runs LoadActivity on the subclass "act" of the text.
Ref<Activity> LoadActivityText(const std::string &text) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded()) << text;
  ParamArchive sub;
  // A missing "act" gives the same null as an activity that could not be made, so a test that
  // expects null also checks the log to tell why.
  if (!ar.OpenSubclass("act", sub)) return nullptr;
  Ref<Activity> activity = LoadActivity(sub);
  ar.CloseSubclass(sub);
  return activity;
}

TEST_F(ActivityArchive, NullLinkWritesNothingAndLoadsNull) {
  DebugCapture log;
  ActivityEvent event;
  std::string text = SaveText(event);
  // The search covers both the subclass name "activity" and the key "activityType", as each
  // contains the word.
  EXPECT_EQ(text.find("activity"), std::string::npos) << text;

  // The link starts out set, so the null after pass 2 must come from loading and not from the
  // initial state. The Ref keeps the object alive while the event's link points at it.
  Ref<Activity> held = new ActivityGetIn();
  ActivityEvent loaded;
  loaded._activity = held.GetRef();
  EXPECT_EQ(LoadText(text, loaded, 1), LSOK);
  EXPECT_EQ(loaded._activity.GetLink(), held.GetRef()) << "pass 1 does not touch references";
  EXPECT_EQ(LoadText(text, loaded, 2), LSOK);
  EXPECT_TRUE(loaded._activity.IsNull());
  EXPECT_EQ(log.Text(), "");
}

TEST_F(ActivityArchive, ReferenceSavesTypeNameAndLoadsNull) {
  Ref<Activity> getIn = new ActivityGetIn();
  ActivityEvent event;
  event._activity = getIn.GetRef();
  std::string text = SaveText(event);

  // The subclass holds the type name and nothing else.
  struct Saved : SerializeClass {
    // The nested object reads the saved reference back as ordinary values, which is why it is
    // loaded in pass 1. The count starts at -1, so a subclass that was never opened cannot pass
    // for an empty one.
    RString type;
    int members = -1;
    LSError Serialize(ParamArchive &ar) override {
      ParamArchive sub;
      if (!ar.OpenSubclass("activity", sub)) return LSNoEntry;
      members = sub.GetEntryCount();
      LSError result = sub.Serialize("activityType", type, 0);
      ar.CloseSubclass(sub);
      return result;
    }
  } saved;
  ASSERT_EQ(LoadText(text, saved, 1), LSOK) << text;
  EXPECT_STREQ(saved.type.Data(), "GetIn");
  EXPECT_EQ(saved.members, 1);

  // Every type's ResolveRef answers none, so a loaded reference is null.
  ActivityEvent loaded;
  // Presetting the link makes the null below a result of the load.
  loaded._activity = getIn.GetRef();
  EXPECT_EQ(LoadText(text, loaded, 2), LSOK);
  EXPECT_TRUE(loaded._activity.IsNull());
}

// Only GetIn and UIAction are registered here, so "Gear" is unknown although its type exists, and
// "getin" shows that names are compared with case. In every case the load succeeds and replaces
// the held activity with null; an empty name does so without a log line.
TEST_F(ActivityArchive, UnknownOrEmptyTypeLoadsNull) {
  struct Case {
    const char *text;
    const char *logged; // null: nothing is logged
  } cases[] = {
      {"version=1;class activity{activityType=\"Gear\";};", "Unknown type Gear"},
      {"version=1;class activity{activityType=\"getin\";};", "Unknown type getin"},
      {"version=1;class activity{activityType=\"\";};", nullptr},
  };
  for (const Case &c : cases) {
    DebugCapture log;
    Ref<Activity> held = new ActivityUIAction();
    ActivityEvent event;
    event._activity = held.GetRef();
    EXPECT_EQ(LoadText(c.text, event, 2), LSOK) << c.text;
    EXPECT_TRUE(event._activity.IsNull()) << c.text;
    if (c.logged) {
      EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    } else {
      EXPECT_EQ(log.Text(), "");
    }
  }
}

// Unlike an empty name, an absent activityType entry is an error. LSNoEntry travels up through
// three nested calls, and each of them logs its own statement.
TEST_F(ActivityArchive, MissingTypeNameFailsWithEveryStatement) {
  DebugCapture log;
  Ref<Activity> held = new ActivityGetIn();
  ActivityEvent event;
  event._activity = held.GetRef();
  EXPECT_EQ(LoadText("version=1;class activity{other=1;};", event, 2), LSNoEntry);
  const std::string text = log.Text();
  const char *statements[] = {"Error in statement: ar.Serialize(\"activityType\",typeName,0)",
                              "Error in statement: LoadRefT(value, arRef)",
                              "Error in statement: ar.SerializeRef(\"activity\",_activity,0)"};
  // Each search begins just past the previous match, so the statements must appear from the
  // innermost call outwards. Finding them in another order fails.
  size_t at = 0;
  for (const char *statement : statements) {
    size_t found = text.find(statement, at);
    ASSERT_NE(found, std::string::npos) << statement << " in order, in:\n" << text;
    at = found + 1;
  }
}

TEST_F(ActivityArchive, VersionBelowMinimumSkipsTheReference) {
  struct Later : SerializeClass {
    ActivityEvent event;
    // The minimum version 2 is above the version 1 used by both the saved and the loaded text.
    // Skipping is not an error: saving writes no subclass, and loading returns LSOK with the link
    // as it was, not null.
    LSError Serialize(ParamArchive &ar) override { return ar.SerializeActivityRef("activity", event._activity, 2); }
  } later;
  Ref<Activity> held = new ActivityGetIn();
  later.event._activity = held.GetRef();
  EXPECT_EQ(SaveText(later).find("activity"), std::string::npos);
  EXPECT_EQ(LoadText("version=1;class activity{activityType=\"GetIn\";};", later, 2), LSOK);
  EXPECT_EQ(later.event._activity.GetLink(), held.GetRef());
}

TEST_F(ActivityArchive, FindGivesFirstIndexOfSameText) {
  // GetIn is registered a second time, after Gear. Find still answers 0 for it, and Gear gets
  // index 2 behind the two types of the fixture.
  RegisterActivityType(&ActivityTypeGear());
  RegisterActivityType(&ActivityTypeGetIn());
  EXPECT_EQ(GActivityTypes.Find("GetIn"), 0);
  EXPECT_EQ(GActivityTypes.Find("UIAction"), 1);
  EXPECT_EQ(GActivityTypes.Find("Gear"), 2);
  EXPECT_EQ(GActivityTypes.Find("gear"), -1);
  EXPECT_EQ(GActivityTypes.Find("FadeIn"), -1);
  EXPECT_EQ(GActivityTypes.Get("GetIn"), &ActivityTypeGetIn());
}

TEST_F(ActivityArchive, LoadActivityMakesRegisteredTypes) {
  // An activity's own transfer writes its type name first; it loads back
  // as a new activity of that type.
  struct Holder : SerializeClass {
    // The holder wraps the activity in the subclass "act", the name that LoadActivityText opens.
    // The activity must be set before saving, as the transfer calls it without a null check.
    Ref<Activity> activity;
    LSError Serialize(ParamArchive &ar) override {
      ParamArchive sub;
      if (!ar.OpenSubclass("act", sub)) return LSNoEntry;
      LSError result = activity->Serialize(sub);
      ar.CloseSubclass(sub);
      return result;
    }
  } holder;
  holder.activity = new ActivityUIAction();
  Ref<Activity> loaded = LoadActivityText(SaveText(holder));
  ASSERT_NE(loaded.GetRef(), nullptr);
  // Types are compared by address, so the loaded activity must refer to the very object that the
  // accessor returns.
  EXPECT_EQ(&loaded->GetTypeInfo(), &ActivityTypeUIAction());
  EXPECT_NE(dynamic_cast<ActivityUIAction *>(loaded.GetRef()), nullptr);

  DebugCapture log;
  EXPECT_EQ(LoadActivityText("version=1;class act{activityType=\"Gear\";};").GetRef(), nullptr);
  EXPECT_TRUE(log.Has("Unknown type Gear")) << log.Text();
  log.Clear();
  // LoadActivity treats a missing name as no activity and stays silent, whereas the same gap in a
  // reference fails with LSNoEntry and logged statements.
  EXPECT_EQ(LoadActivityText("version=1;class act{};").GetRef(), nullptr);
  EXPECT_EQ(log.Text(), "") << "a missing name is no report";
}

TEST(ActivityTypes, TypeObjectsMakeTheirActivities) {
  struct Case {
    const ActivityClassTypeInfo &type;
    const char *name;
    // FadeIn is a named type whose CreateObject gives null, so code that makes an activity from a
    // found type still has to handle null.
    bool creates;
  } cases[] = {
      {ActivityTypeGetIn(), "GetIn", true},   {ActivityTypeUIAction(), "UIAction", true},
      {ActivityTypeGear(), "Gear", true},     {ActivityTypeGetOut(), "GetOut", true},
      {ActivityTypeFadeIn(), "FadeIn", false},
  };
  ParamArchive ar;
  for (const Case &c : cases) {
    EXPECT_STREQ(c.type.GetName().Data(), c.name);
    Ref<Activity> made = c.type.CreateObject(ar);
    EXPECT_EQ(made.NotNull(), c.creates) << c.name;
    if (made) {
      EXPECT_EQ(&made->GetTypeInfo(), &c.type) << c.name;
    }
    EXPECT_EQ(c.type.ResolveRef(ar), nullptr) << c.name;
  }
}

TEST_F(ActivityArchive, GetOutKeepsEject) {
  // The fixture does not register GetOut, and without this line LoadActivityText would return
  // null.
  RegisterActivityType(&ActivityTypeGetOut());
  struct Holder : SerializeClass {
    Ref<Activity> activity;
    LSError Serialize(ParamArchive &ar) override {
      ParamArchive sub;
      if (!ar.OpenSubclass("act", sub)) return LSNoEntry;
      LSError result = activity->Serialize(sub);
      ar.CloseSubclass(sub);
      return result;
    }
  } holder;
  struct Case {
    bool eject;
    // False is the default and is not written. The second case therefore also shows that a missing
    // key loads as false.
    bool written;
  } cases[] = {{true, true}, {false, false}};
  for (const Case &c : cases) {
    Ref<ActivityGetOut> activity = new ActivityGetOut();
    activity->SetEject(c.eject);
    holder.activity = activity.GetRef();
    const std::string text = SaveText(holder);
    EXPECT_EQ(text.find("eject") != std::string::npos, c.written) << text;
    Ref<Activity> loaded = LoadActivityText(text);
    auto *getOut = dynamic_cast<ActivityGetOut *>(loaded.GetRef());
    ASSERT_NE(getOut, nullptr) << text;
    // The loaded activity reads its own keys.
    Holder reader;
    // LoadActivityText only yields an activity of the right type. A second transfer over the same
    // text, in pass 1 for plain values, fills in its eject flag.
    reader.activity = getOut;
    ASSERT_EQ(LoadText(text, reader, 1), LSOK);
    EXPECT_EQ(getOut->IsEject(), c.eject) << text;
  }
}

// The registration is found through the global start-up list alone, as a
// program's start-up finds it.
TEST(ActivityTypes, StartUpRegistersTheSavedTypes) {
  GActivityTypes.Clear();
  const AppInitLinks *sentinel = GAppInitFunctions.Sentinel();
  // The list is circular and its sentinel is not a node, so the walk starts behind it and stops on
  // reaching it, before the cast. Only functions of the activity types' priority are run, which
  // leaves other start-up work alone.
  for (const AppInitLinks *link = sentinel->next; link != sentinel; link = link->next) {
    const auto *node = static_cast<const AppInitNode *>(link);
    if (node->priority == ActivityTypesStartUpPriority && node->function) node->function();
  }
  std::vector<std::string> names;
  for (int i = 0; i < GActivityTypes.Size(); ++i) names.emplace_back(GActivityTypes[i]->GetName().Data());
  // The whole vector is compared, so a missing type, a duplicate or a changed registration order
  // fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"GetIn", "UIAction", "Gear", "FadeIn", "GetOut"}));
  // A saved gear activity is made again by its name.
  const ActivityClassTypeInfo *gear = GActivityTypes.Get(RStringB("Gear"));
  ASSERT_EQ(gear, &ActivityTypeGear());
  // The get-out type makes the get-out activity.
  const ActivityClassTypeInfo *getOut = GActivityTypes.Get(RStringB("GetOut"));
  ASSERT_EQ(getOut, &ActivityTypeGetOut());
  ParamArchive ar;
  EXPECT_NE(dynamic_cast<ActivityGetOut *>(getOut->CreateObject(ar).GetRef()), nullptr);
  // The fade-in type is found by name as the saved activities look it up.
  EXPECT_EQ(GActivityTypes.Get(RStringB("FadeIn")), &ActivityTypeFadeIn());
  // This test has no fixture to empty the shared registry, so it does so itself.
  GActivityTypes.Clear();
}

} // namespace
