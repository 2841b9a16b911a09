// The object lists of a world that keeps them in its file: using a square
// reads its list once, releasing hands it to the cache, using it again takes
// it out; reading and checking the stored records; readiness and preloading;
// the map-object lists and their rectangles; the reset of the objects; the
// caches and the empty object index.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "lib/Landscape/landscapeWalks.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Landscape/preloadState.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/objectRecordWriter.hpp"

namespace {

using objlisttest::TestObject;
using objrecord::At;
using objrecord::WorldFileBuilder;

// The same string keys the double's maps, so it must stay the name under which the landscape opens
// the file; the counts and the not-ready switch would otherwise miss the world file.
constexpr const char *StreamedWorldName = "world.wrp";
constexpr float StreamedNan = std::numeric_limits<float>::quiet_NaN();

// The global file functions while it lives: counts the opens and page reads
// of every file, records the range requests, and answers "not ready" for
// the files named in notReady.
class StreamFileDouble : public QIFileServerFunctions {
public:
  // One Preload call as it arrived. Refused calls are kept too, so a test can check the priority
  // and byte range of a request that was answered "not ready".
  struct Request {
    std::string name;
    int priority;
    uint32_t start, size;
  };

  // Puts itself in the global pointer and remembers what was there. The destructor restores that
  // pointer, so nested doubles must be destroyed in reverse order of construction.
  StreamFileDouble() : _previous(GFileFunctions) { GFileFunctions = this; }
  ~StreamFileDouble() override { GFileFunctions = _previous; }

  // Counts each attempt to open, even one that fails, but remembers the name only for a valid
  // handle. A handle value used again for another file takes the newer name.
  FileServerHandle OpenReadHandle(const char *name) override {
    ++opens[name];
    FileServerHandle handle = QIFileServerFunctions::OpenReadHandle(name);
    if (CheckReadHandle(handle)) _names[handle] = name;
    return handle;
  }
  // Only handles opened through this double have a name. A read through any other handle still
  // works, but is counted under the default-made entry that operator[] adds.
  void ReadPage(StreamBlock &out, FileServerHandle handle, uint32_t offset, uint32_t size) override {
    ++pageReads[_names[handle]];
    QIFileServerFunctions::ReadPage(out, handle, offset, size);
  }
  // The request is recorded before the readiness check, so a refused one counts as well. A refusal
  // returns without calling the base, so no loading is started for that range.
  bool Preload(RequestableObject *requester, RequestContext *context, int priority, FileServerHandle handle,
               uint32_t start, uint32_t size) override {
    const std::string &name = _names[handle];
    requests.push_back(Request{name, priority, start, size});
    if (notReady.count(name)) return false;
    return QIFileServerFunctions::Preload(requester, context, priority, handle, start, size);
  }
  int RequestsOf(const std::string &name) const {
    int n = 0;
    for (const Request &r : requests) n += r.name == name;
    return n;
  }

  std::map<std::string, int> opens, pageReads;
  std::vector<Request> requests;
  // Names must match the opened name character for character. Clearing the set lets the next
  // Preload of the same range go through to the real functions.
  std::set<std::string> notReady;

private:
  QIFileServerFunctions *_previous;
  std::map<FileServerHandle, std::string> _names;
};

// An object whose reset the test can see and steer.
class ResettingObject : public TestObject {
public:
  using TestObject::TestObject;
  // The count goes up before the hook runs, so a hook can tell the first reset by resets == 1. An
  // unset hook is skipped.
  void Reset() override {
    ++resets;
    if (onReset) onReset();
  }
  int resets = 0;
  std::function<void()> onReset;
};

// The order of the members matters: scope comes before land, which refers into it, and before
// files, so the file double is uninstalled before the scope is torn down.
class LandscapeStreamedListsTest : public ::testing::Test {
protected:
  LandscapeStreamedListsTest() {
    // Frame number and time budget are global. A budget of 1.0 lets the time-limited loads run;
    // tests that need "no time left" call NewFrame(0) themselves.
    SetGlobalFrameNumber(0);
    GGlobalBudget().NewFrame(1.0f);
    builder.modelNames = {"data\\rock.p3d", "data\\tree.p3d", "data\\wall.p3d"};
  }
  ~LandscapeStreamedListsTest() override {
    // This body runs before the members are destroyed. It empties the budget and the global type
    // bank, so types loaded from one test's config do not reach the next test.
    GGlobalBudget().NewFrame(0);
    VehicleTypes().Clear();
  }

  // Writes the builder's file and hands it to the landscape.
  void Attach(bool withMapIndex = true) {
    // The file is written from what the builder holds now, so model names and records must be
    // added before this call. Records added afterwards are not in the file.
    scope.engineScope.dir.Write(StreamedWorldName, builder.Build(withMapIndex));
    ASSERT_TRUE(builder.Hand(land, StreamedWorldName));
  }
  // n rocks in square (x, z) with world-file ids from firstId.
  void Rocks(int x, int z, int n, int firstId = 1) {
    // Squares are 50 m wide and the rocks stand 1 m apart from 10 m in. Rocks(3, 4, 3) gives ids
    // 1, 2, 3 at x 160, 161, 162 and z 220; up to 40 rocks stay within the square.
    for (int i = 0; i < n; ++i)
      builder.Object(x, z, firstId + i, 0, At(x * 50.0f + 10 + i, 0, z * 50.0f + 20));
  }
  // Counts page reads, not lists: one list may take several. Tests therefore compare with an
  // earlier value or with 0, which is also the answer when nothing was read.
  int Reads() { return files.pageReads[StreamedWorldName]; }
  ObjectListCache &Cache() { return *land.GetObjectListCache(); }
  std::string AllLines() const {
    std::string all;
    for (const std::string &line : lines.lines) all += line + "\n";
    return all;
  }

  objlisttest::SquareListScope<> scope;
  Landscape &land = *scope.land;
  StreamFileDouble files;
  banktest::FrameLines lines;
  WorldFileBuilder builder{16};
};

// ---- using and releasing ----

TEST_F(LandscapeStreamedListsTest, AFirstUseReadsTheListOnceAndTheLastReleaseCachesIt) {
  Rocks(3, 4, 3);
  Attach();
  // A plain pointer that holds no use. It may be looked at after the handles are gone only because
  // the cache keeps the list alive.
  ObjectListFull *list = nullptr;
  {
    ObjectListUsed used = land.UseObjects(3, 4);
    ASSERT_FALSE(used.IsNull());
    list = used.GetList();
    EXPECT_TRUE(used.IsCounted());
    EXPECT_EQ(used.Size(), 3);
    // The read's own use went back: only the handle holds one.
    EXPECT_EQ(list->GetUsed(), 1);
    EXPECT_FALSE(list->IsInList());
    ObjectListUsed second = land.UseObjects(3, 4);
    EXPECT_EQ(second.GetList(), list);
    EXPECT_EQ(list->GetUsed(), 2);
  }
  EXPECT_GT(Reads(), 0);
  // The last handle hands the list to the cache, which keeps one use.
  EXPECT_TRUE(list->IsInList());
  EXPECT_EQ(list->GetUsed(), 1);
  EXPECT_EQ(Cache().Count(2), 1);
  EXPECT_EQ(Cache().Memory(2), list->GetMemoryUsed());

  const int readsBefore = Reads();
  {
    ObjectListUsed again = land.UseObjects(3, 4);
    EXPECT_EQ(again.GetList(), list);
    EXPECT_EQ(again.Size(), 3);
    // The count is 1 both before and after this use, but the holder changes: the cache gives up
    // its use as the handle takes one.
    EXPECT_EQ(list->GetUsed(), 1);
    // Taken out through the cache, whose figures follow.
    EXPECT_FALSE(list->IsInList());
    EXPECT_EQ(Cache().Count(2), 0);
    EXPECT_EQ(Cache().Memory(2), 0);
  }
  EXPECT_EQ(Reads(), readsBefore) << "a cached list is not read again";
  // The world file was opened once, when it was handed over.
  EXPECT_EQ(files.opens[StreamedWorldName], 1);
  EXPECT_FALSE(lines.Has("Assertion")) << AllLines();
}

TEST_F(LandscapeStreamedListsTest, ASoftLinkUseTakesACachedListOutThroughTheCache) {
  Rocks(1, 1, 1);
  Attach();
  { ObjectListUsed used = land.UseObjects(1, 1); }
  ObjectListFull *list = land.GetObjectList(1, 1);
  ASSERT_TRUE(list && list->IsInList());
  // This takes a use without a handle, so nothing gives it back by itself; the UnuseObjectList
  // call below is its counterpart.
  land.AddObjectListUse(1, 1);
  EXPECT_FALSE(list->IsInList());
  EXPECT_EQ(list->GetUsed(), 1);
  EXPECT_EQ(Cache().Count(2), 0);
  EXPECT_EQ(Cache().Memory(2), 0);
  land.UnuseObjectList(1, 1, list);
  // Giving back the last use by hand puts the list in the cache, just as the end of a handle does.
  EXPECT_TRUE(list->IsInList());
  EXPECT_EQ(Cache().Count(2), 1);
}

TEST_F(LandscapeStreamedListsTest, AReplacedWorldFileChangesNothingThatIsRead) {
  Rocks(2, 2, 2);
  Attach();
  WorldFileBuilder other(16);
  other.modelNames = builder.modelNames;
  // The replacement differs in count and model, five trees instead of two rocks in the same
  // square, so a read from the wrong file would show in both checks below.
  for (int i = 0; i < 5; ++i) other.Object(2, 2, 50 + i, 1, At(110, 0, 110));
  const std::string replacement = scope.engineScope.dir.Write("next.wrp", other.Build());
  // The new file takes over the name after the landscape has opened the old one. The list has not
  // been read yet, so its bytes must come from the file as it was opened.
  std::filesystem::rename(replacement, scope.engineScope.dir / StreamedWorldName);
  ObjectListUsed used = land.UseObjects(2, 2);
  ASSERT_EQ(used.Size(), 2);
  EXPECT_STREQ(used[0]->GetShape()->GetName(), "data\\rock.p3d");
}

TEST_F(LandscapeStreamedListsTest, AnEmptyRangeNeverReadsAndItsEntityListIsDroppedWhenEmpty) {
  Rocks(3, 3, 1);
  Attach();
  scope.List(5, 5); // made for an entity that has left again
  {
    ObjectListUsed used = land.UseObjects(5, 5);
    EXPECT_FALSE(used.IsCounted());
    EXPECT_EQ(used.Size(), 0);
  }
  // The empty list made above is gone once the handle has ended. With no objects and no stored
  // range there is nothing to keep, so it is not cached either.
  EXPECT_EQ(land.GetObjectList(5, 5), nullptr);
  EXPECT_EQ(Reads(), 0);
  EXPECT_FALSE(land.LoadObjectList(5, 5, false));
}

TEST_F(LandscapeStreamedListsTest, ANonBlockingUseWaitsForTheFileData) {
  Rocks(6, 7, 2);
  Attach();
  // The byte range of the square in the world file. The preload request must name exactly this
  // range: it begins at start and is end - start bytes long.
  int32_t start, end;
  builder.objIndex->GetRange(6, 7, start, end);
  files.notReady.insert(StreamedWorldName);
  {
    ObjectListUsed used = land.UseObjects(6, 7, UseObjectsWhenReady);
    // Not ready gives a null handle rather than an empty list, so a caller can tell "still
    // loading" from "no objects here".
    EXPECT_TRUE(used.IsNull());
    EXPECT_FALSE(used.IsCounted());
  }
  ASSERT_EQ(files.RequestsOf(StreamedWorldName), 1);
  EXPECT_EQ(files.requests.back().priority, 1);
  EXPECT_EQ(files.requests.back().start, uint32_t(start));
  EXPECT_EQ(files.requests.back().size, uint32_t(end - start));
  EXPECT_EQ(land.GetObjectList(6, 7), nullptr);
  files.notReady.clear();
  ObjectListUsed later = land.UseObjects(6, 7, UseObjectsWhenReady);
  EXPECT_TRUE(later.IsCounted());
  EXPECT_EQ(later.Size(), 2);
}

TEST_F(LandscapeStreamedListsTest, APlainLookNeverReadsAndNeverCounts) {
  Rocks(4, 4, 1);
  // The list is not in memory yet, and with this flag the landscape does not fetch it, so the
  // handle is null.
  Attach();
  { EXPECT_TRUE(land.UseObjects(4, 4, UseObjectsNoLoad).IsNull()); }
  EXPECT_EQ(Reads(), 0);
  { ObjectListUsed used = land.UseObjects(4, 4); }
  ObjectListFull *list = land.GetObjectList(4, 4);
  {
    // Now the list is found, but the look takes no use and leaves it in the cache. The single use
    // counted below is the cache's own.
    ObjectListUsed look = land.UseObjects(4, 4, UseObjectsNoLoad);
    EXPECT_EQ(look.GetList(), list);
    EXPECT_FALSE(look.IsCounted());
    EXPECT_TRUE(list->IsInList());
    EXPECT_EQ(list->GetUsed(), 1);
  }
  EXPECT_TRUE(list->IsInList());
  EXPECT_EQ(list->GetUsed(), 1);
}

TEST_F(LandscapeStreamedListsTest, AnEvictedListIsReleasedAndReadAgain) {
  Rocks(8, 9, 2);
  Attach();
  { ObjectListUsed used = land.UseObjects(8, 9); }
  const int readsBefore = Reads();
  // The result is the memory that was freed, so a value above 0 means that something was evicted.
  // This list is the only entry, so it must be the one that goes.
  EXPECT_GT(Cache().FreeOneItem(), 0u);
  EXPECT_EQ(land.GetObjectList(8, 9), nullptr);
  ObjectListUsed again = land.UseObjects(8, 9);
  EXPECT_EQ(again.Size(), 2);
  EXPECT_GT(Reads(), readsBefore);
  EXPECT_FALSE(lines.Has("Assertion")) << AllLines();
}

TEST_F(LandscapeStreamedListsTest, TheSquareSummariesFollowListsThatAreReadCachedEvictedAndReset) {
  Rocks(8, 9, 2);
  // Ids start at 10 here, apart from ids 1 and 2 of the other square.
  Rocks(3, 3, 1, 10);
  Attach();
  using objlisttest::SummariesMatchLists;
  EXPECT_TRUE(SummariesMatchLists(land));
  // The steps build on each other: the second takes a use of square (3, 3) that the third gives
  // back, the fourth evicts from what is cached by then, and the fifth uses (8, 9) again whether
  // or not it was the one evicted.
  const std::function<void()> steps[] = {
      [&] { ObjectListUsed used = land.UseObjects(8, 9); },
      [&] { EXPECT_TRUE(land.LoadObjectList(3, 3, false)); },
      [&] { land.UnuseObjectList(3, 3, land.GetObjectList(3, 3)); },
      [&] { EXPECT_GT(Cache().FreeOneItem(), 0u); },
      [&] { ObjectListUsed used = land.UseObjects(8, 9); },
      [&] { land.ResetObjects(); },
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    steps[i]();
    EXPECT_TRUE(SummariesMatchLists(land));
  }
  // Both rocks have static ids, so the final reset keeps them and the summary still says 2.
  EXPECT_EQ(land.GetObjectListSummary(8, 9).size, 2);
}

TEST_F(LandscapeStreamedListsTest, AKeptUseOutlivesTheHandlesUntilItIsGivenBack) {
  Rocks(2, 5, 1);
  Attach();
  // The result tells whether a use was taken. After true the caller owes a ReleaseObjectsKept for
  // the same square; until then the list cannot go to the cache.
  EXPECT_TRUE(land.UseObjectsKept(2, 5));
  ObjectListFull *list = land.GetObjectList(2, 5);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetUsed(), 1);
  EXPECT_FALSE(list->IsInList());
  // A square without stored objects keeps nothing.
  EXPECT_FALSE(land.UseObjectsKept(9, 9));
  land.ReleaseObjectsKept(2, 5);
  EXPECT_TRUE(list->IsInList());
  EXPECT_EQ(list->GetUsed(), 1);
}

// ---- reading records ----

TEST_F(LandscapeStreamedListsTest, ATerminatorRecordIsReportedAndSkipped) {
  builder.Object(3, 4, 1, 0, At(160, 0, 210));
  // A negative id marks this record as a terminator. It stands between two good ones, so the third
  // is found only if the reader steps over the whole record and goes on.
  builder.Object(3, 4, -5, 1, At(170, 0, 220));
  builder.Object(3, 4, 2, 2, At(180, 0, 230));
  Attach();
  ObjectListUsed used = land.UseObjects(3, 4);
  EXPECT_EQ(used.Size(), 2);
  EXPECT_EQ(lines.Count("error: Terminator (-5) reached on (3,4)"), 1) << AllLines();
  // The size is that of the square's whole range: three records of 60 bytes make 180.
  EXPECT_EQ(lines.Count("log: File pos 64, size 180"), 1) << AllLines();
  EXPECT_EQ(lines.Count("log: Object data\\tree.p3d, pos 170.00,220.00 ()"), 1) << AllLines();
}

TEST_F(LandscapeStreamedListsTest, RecordsBelowVersion14CarryNoLoadFlags) {
  // Versions 13 and 3 load the flags as 2, though 0 is passed to the builder. From version 14 on
  // the stored value counts: 0 stays 0 and 6 stays 6.
  struct Case {
    int version;
    int32_t stored;
    uint32_t loaded;
  } cases[] = {{13, 0, 2}, {3, 0, 2}, {14, 0, 0}, {24, 6, 6}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    WorldFileBuilder b(16, c.version);
    b.modelNames = {"data\\flagged.p3d"};
    b.Object(1, 2, 1, 0, At(60, 0, 110), c.stored);
    // The second record checks the record length. If the reader took a flags field from a version
    // that has none, it would start this record at the wrong byte.
    b.Object(1, 2, 2, 0, At(70, 0, 120), c.stored);
    scope.engineScope.dir.Write(StreamedWorldName, b.Build());
    ASSERT_TRUE(b.Hand(land, StreamedWorldName));
    {
      ObjectListUsed used = land.UseObjects(1, 2);
      ASSERT_EQ(used.Size(), 2);
      for (int i = 0; i < 2; ++i) EXPECT_EQ(used[i]->GetShape()->_loadFlags, c.loaded);
    }
    // New caches release the list of square (1, 2) from this pass, so the next version is read
    // from its own file and not answered from memory.
    land.CreateObjectListCaches();
  }
}

TEST_F(LandscapeStreamedListsTest, DamagedTransformsAreRepairedOrSkipped) {
  // A level ground of 7 m gives the repaired height a value that cannot be mistaken for a default
  // of 0.
  for (int x = 0; x < 16; ++x)
    for (int z = 0; z < 16; ++z) land.SetHeight(x, z, 7);
  // Only the height is broken. With x and z intact the height can be taken from the ground, so
  // object 5 ends at 7.
  Matrix4P badHeight = At(60, StreamedNan, 60);
  Matrix4P badDirection = At(70, 3, 70);
  // A broken direction costs the object its rotation but not its place: object 6 gets the identity
  // orientation and keeps x = 70.
  badDirection.SetDirection(Vector3P(StreamedNan, 0, 1));
  // Without a valid x there is no ground point to take a height from, so object 7 is dropped.
  Matrix4P badPlace = At(StreamedNan, 3, 80);
  builder.Object(1, 1, 5, 0, badHeight);
  builder.Object(1, 1, 6, 1, badDirection);
  builder.Object(1, 1, 7, 2, badPlace);
  builder.Object(1, 1, 8, 0, At(90, 20000, 90));
  builder.Object(1, 1, 9, 0, At(95, 1500, 95));
  Attach();
  ObjectListUsed used = land.UseObjects(1, 1);
  // Objects 5, 6 and 9 remain. Object 7 has no usable place, and the 20000 m of object 8 is finite
  // but beyond the height limits.
  ASSERT_EQ(used.Size(), 3) << AllLines();
  std::map<int, Object *> byId;
  // The objects are looked up by id, so the checks do not depend on their order in the list.
  for (int i = 0; i < used.Size(); ++i) byId[used[i]->GetId()] = used[i];
  ASSERT_TRUE(byId.count(5) && byId.count(6));
  EXPECT_FLOAT_EQ(byId[5]->Position().Y(), 7.0f);
  EXPECT_TRUE(byId[6]->Orientation() == M3Identity);
  EXPECT_FLOAT_EQ(byId[6]->Position().X(), 70.0f);
  EXPECT_TRUE(lines.Has("log: 5:data\\rock.p3d - Bad position 60,")) << AllLines();
  EXPECT_TRUE(lines.Has("log:    - Bad direction ")) << AllLines();
  EXPECT_EQ(lines.Count("log:   - cannot recover"), 1) << AllLines();
  EXPECT_EQ(lines.Count("log: 8:data\\rock.p3d - Bad position 90,20000,90"), 1) << AllLines();
  EXPECT_FALSE(lines.Has("9:data")) << "1500 m lies within the limits";
  EXPECT_TRUE(byId.count(9));
}

TEST_F(LandscapeStreamedListsTest, ObjectsAreRaisedByTheTerrainAboveTheLandGridSurface) {
  // The terrain has 64 points on a side against 16 land squares, four steps to each 50 m square or
  // 12.5 m a step. Vertex (2, 2) thus lies at (25, 25).
  ASSERT_TRUE(land.SetDimensions(16, 16, 64, 64, 50));
  // A bump at the vertex under (25, 25), the middle of square (0, 0): the
  // land-square corners stay at 0.
  land.SetHeight(2, 2, 10);
  Ref<LODShapeWithShadow> offset = GShapes().New("data\\offset.p3d", 2);
  // The stored place less the bounding centre is the point whose ground counts: for object 2 that
  // is z 37.5 - 12.5 = 25, right on the bump.
  offset->_boundingCenter = Vector3P(0, 0, 12.5f);
  builder.modelNames = {"data\\rock.p3d", "data\\offset.p3d"};
  builder.Object(0, 0, 1, 0, At(25, 1, 25));
  builder.Object(0, 0, 2, 1, At(25, 1, 37.5f));
  builder.Object(0, 0, 3, 0, At(40, 1, 40));
  Attach();
  ObjectListUsed used = land.UseObjects(0, 0);
  ASSERT_EQ(used.Size(), 3);
  std::map<int, float> heights;
  for (int i = 0; i < used.Size(); ++i) heights[used[i]->GetId()] = used[i]->Position().Y();
  // The stored height plus terrain less land grid: 1 + 10 - 0 = 11.
  EXPECT_FLOAT_EQ(heights[1], 11.0f);
  EXPECT_FLOAT_EQ(heights[2], 11.0f) << "the point under the bounding centre counts";
  // The bump falls to 0 at the next terrain vertex, 37.5 m, so at (40, 40) both surfaces agree and
  // the object keeps its stored height of 1.
  const float expected = 1 + land.SurfaceY(40, 40) - land.LandGridSurfaceY(40, 40);
  EXPECT_FLOAT_EQ(heights[3], expected);
  EXPECT_FLOAT_EQ(land.LandGridSurfaceY(25, 25), 0.0f);
}

TEST_F(LandscapeStreamedListsTest, MissedPersistenceIsReportedWhileChecksAreActive) {
  const char *config = "class CfgVehicles { class Land_crate { scope = 2; simulation = \"thing\"; }; };";
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(config, std::strlen(config), "config.cpp"), LSOK);
  VehicleTypes().Init();
  Ref<LODShapeWithShadow> crate = GShapes().New("data\\crate.p3d", 2);
  crate->_className = "thing";
  builder.modelNames = {"data\\crate.p3d", "data\\rock.p3d"};
  builder.Object(2, 2, 1, 0, At(110, 0, 110));
  builder.Object(2, 2, 2, 1, At(120, 0, 120));
  // The crate needs a second square because the check is made while a list is read. Square (2, 2)
  // is already cached when the checks go on and would not be read again.
  builder.Object(3, 3, 3, 0, At(160, 0, 160));
  Attach();
  const std::string line =
      "report: Error: Kovelize missed persistence for 'Land_crate'. Check model properties for 'data\\crate.p3d', "
      "simulation 'thing'";
  { ObjectListUsed off = land.UseObjects(2, 2); }
  EXPECT_EQ(lines.Count(line), 0);
  land.SetPersistenceChecks(true);
  { ObjectListUsed on = land.UseObjects(3, 3); }
  EXPECT_EQ(lines.Count(line), 1) << AllLines();
}

TEST_F(LandscapeStreamedListsTest, ASquareOutsideTheGridIsReported) {
  Attach();
  // The answer is true although nothing was loaded, so the result alone does not show that a list
  // exists; the log line and the assertion report the bad square.
  EXPECT_TRUE(land.LoadObjectList(16, 2, false));
  EXPECT_EQ(lines.Count("log: Accessing static object outside landscape (16,2 out of 16,16)"), 1) << AllLines();
  // Valid coordinates 0 to 15 use only the low four bits. Here 16 | 2 is 18, which has a higher
  // bit set; -1 has all bits set, so the same test covers negative values.
  EXPECT_TRUE(lines.Has("Assertion failed '((((x)|(z))&~_landRangeMask)==0)'")) << AllLines();
  EXPECT_TRUE(land.UseObjects(-1, 3).IsNull());
}

TEST_F(LandscapeStreamedListsTest, AModelIndexBeyondTheNamesEndsTheSquare) {
  builder.Object(5, 5, 1, 0, At(260, 0, 260));
  // Three names give the indexes 0 to 2, so 7 names no model. Unlike a terminator record, this
  // stops the reading: the good record 3 after it is not loaded.
  builder.Object(5, 5, 2, 7, At(270, 0, 270));
  builder.Object(5, 5, 3, 1, At(280, 0, 280));
  Attach();
  ObjectListUsed used = land.UseObjects(5, 5);
  ASSERT_EQ(used.Size(), 1);
  EXPECT_EQ(used[0]->GetId(), 1);
}

TEST_F(LandscapeStreamedListsTest, ARangePastTheEndOfTheFileMakesNoRecordOfMissingBytes) {
  Rocks(15, 15, 2);
  std::string file = builder.Build();
  // The last record loses its last 10 bytes; the index still names them.
  file.resize(file.size() - 10);
  scope.engineScope.dir.Write(StreamedWorldName, file);
  ASSERT_TRUE(builder.Hand(land, StreamedWorldName));
  ObjectListUsed used = land.UseObjects(15, 15);
  ASSERT_EQ(used.Size(), 1);
  EXPECT_EQ(used[0]->GetId(), 1);
}

// ---- readiness ----

TEST_F(LandscapeStreamedListsTest, PreloadingIsReadyOnlyWhenEveryTypeOrModelIs) {
  const char *config = "class CfgVehicles { class Land_hut { scope = 2; simulation = \"house\"; model = "
                       "\"data\\hut.p3d\"; }; };";
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(config, std::strlen(config), "config.cpp"), LSOK);
  VehicleTypes().Init();
  // This model is already in the bank and the reference keeps it there, so its record never holds
  // up the readiness.
  Ref<LODShapeWithShadow> rock = GShapes().New("data\\rock.p3d", 2);
  // The files only need to exist so that a request can be made for them; the single byte is not a
  // real model.
  for (const char *name : {"data/tree.p3d", "data/hut.p3d", "data/wall.p3d"}) scope.engineScope.dir.Write(name, "x");
  builder.modelNames = {"data\\rock.p3d", "data\\tree.p3d", "data\\hut.p3d", "data\\wall.p3d"};
  // The tree comes first, then the rock, the wall and the hut. In the second case the very first
  // record is therefore not ready, and the later ones show whether parsing went on.
  builder.Object(4, 4, 1, 1, At(210, 0, 210));
  builder.Object(4, 4, 2, 0, At(220, 0, 220));
  builder.Object(4, 4, 3, 3, At(230, 0, 230));
  builder.Object(4, 4, 4, 2, At(240, 0, 240));
  Attach();
  int32_t start, end;
  builder.objIndex->GetRange(4, 4, start, end);
  // Nothing is made ready before all three cases ran: a model once ready
  // is in the bank from then on.
  struct Case {
    std::set<std::string> notReady;
    bool ready;
  } cases[] = {
      {{StreamedWorldName}, false},
      {{"data\\tree.p3d", "data\\wall.p3d", "data\\hut.p3d"}, false},
      {{}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.notReady.empty() ? "all ready" : *c.notReady.begin());
    files.notReady = c.notReady;
    // Requests are counted per case, so those of the case before must go first.
    files.requests.clear();
    EXPECT_EQ(land.PreloadObjects(5, 4, 4, start, end), c.ready);
    // The priority given to PreloadObjects, 5, is passed on to the request for the records as well
    // as to those for the models.
    for (const auto &request : files.requests) EXPECT_EQ(request.priority, 5) << request.name;
    if (c.notReady.count("data\\tree.p3d")) {
      // Every record is parsed after the first that is not ready; the hut
      // is asked for through its type.
      EXPECT_EQ(files.RequestsOf("data\\wall.p3d"), 1);
      EXPECT_EQ(files.RequestsOf("data\\hut.p3d"), 1);
    }
  }
}

TEST_F(LandscapeStreamedListsTest, ReadinessSaysWhetherAListHadToBeRead) {
  Rocks(1, 1, 1);
  Rocks(2, 2, 1);
  Attach();
  // The answers are 0 for not ready, 1 for ready without a read, and 2 when this call itself read
  // the list. A square with no stored objects has nothing to wait for, so it gives 1.
  EXPECT_EQ(land.ObjectListReady(10, 7, 7), 1) << "empty range";
  files.notReady.insert(StreamedWorldName);
  EXPECT_EQ(land.ObjectListReady(10, 1, 1), 0);
  files.notReady.clear();
  // Readiness needs both the file data and time in the frame. Here the data is there and only the
  // budget is used up, which gives 0 just the same.
  GGlobalBudget().NewFrame(0);
  EXPECT_EQ(land.ObjectListReady(10, 1, 1), 0) << "no time left for object lists";
  GGlobalBudget().NewFrame(1.0f);
  EXPECT_EQ(land.ObjectListReady(10, 1, 1), 2);
  ObjectListFull *list = land.GetObjectList(1, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsInList()) << "read, released and cached";
  EXPECT_EQ(land.ObjectListReady(10, 1, 1), 1) << "the cache holds a use";
  {
    ObjectListUsed used = land.UseObjects(2, 2);
    EXPECT_EQ(land.ObjectListReady(10, 2, 2), 1) << "in use";
  }
  land.SetObjectIndexes(nullptr, builder.mapIndex);
  EXPECT_EQ(land.ObjectListReady(10, 3, 3), 1) << "a world without an object index";
}

// ---- map-object lists ----

TEST_F(LandscapeStreamedListsTest, ABadMapTypeEndsTheSquaresMapObjects) {
  builder.MapObjects(2, 3).MapObjectWithPos(0, -1, 110, 160);
  // A bare type number that the reader does not accept. With no known type the length of the
  // record is unknown too, so the good one after it is not reached.
  builder.MapObjects(2, 3).Int(40);
  builder.MapObjects(2, 3).MapObjectWithPos(0, -1, 120, 170);
  Attach();
  MapObjectListFull *list = land.LoadMapObjectList(2, 3);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Size(), 1);
  EXPECT_EQ(lines.Count("log: world.wrp: Bad type reached: 2,3: 40"), 1) << AllLines();
}

TEST_F(LandscapeStreamedListsTest, UsingMapObjectsCountsTheHandleAndRefreshesTheCachedList) {
  builder.MapObjects(1, 1).MapObjectWithPos(1, -1, 60, 60);
  Attach();
  MapObjectListCache &cache = *land.GetMapObjectListCache();
  {
    MapObjectListUsed used = land.UseMapObjects(1, 1);
    ASSERT_NE(used.GetList(), nullptr);
    EXPECT_TRUE(used.IsCounted());
    // Map-object lists stay in their cache while in use, unlike the object lists, which leave it.
    // Hence 2 here and 1 after the handle is gone.
    EXPECT_EQ(used.GetList()->GetUsed(), 2) << "the handle and the cache";
  }
  MapObjectListFull *list = land.GetMapObjectList(1, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetUsed(), 1);
  // Ageing the cache and stepping the frame counter moves the list out of the current frame's
  // group, so the count of 1 further down can only come from the new use.
  cache.Frame();
  FrameCounterStep();
  EXPECT_EQ(cache.Count(0), 0);
  const int reads = Reads();
  {
    MapObjectListUsed again = land.UseMapObjects(1, 1);
    EXPECT_EQ(again.GetList(), list);
  }
  EXPECT_EQ(Reads(), reads);
  EXPECT_EQ(cache.Count(0), 1) << "refreshed into this frame's list";
  EXPECT_EQ(int64_t(list->GetFrameStored()), int64_t(GlobalFrameNumber()));
  // Without a map-object index the handle is not counted.
  land.SetObjectIndexes(builder.objIndex, nullptr);
  EXPECT_FALSE(land.UseMapObjects(1, 1).IsCounted());
}

// A square whose map objects the world file holds expects a loaded list:
// a rectangle check over it fails until the list is read.
TEST_F(LandscapeStreamedListsTest, SquaresWithStoredMapObjectsAreThoseTheFileHoldsThemFor) {
  builder.MapObjects(1, 1).MapObjectWithPos(1, -1, 60, 60);
  Attach();
  EXPECT_TRUE(land.HasStoredMapObjects(1, 1));
  // Two neighbours, one with the coordinates the other way round, and two squares outside the
  // grid. Outside squares answer false and need no range check by the caller.
  const std::pair<int, int> others[] = {{2, 1}, {1, 2}, {-1, 1}, {16, 1}};
  for (auto [x, z] : others) EXPECT_FALSE(land.HasStoredMapObjects(x, z)) << x << "," << z;
  const MapObjectListRect unread(&land, 0, 0, 3, 3, false);
  EXPECT_FALSE(unread.Check(0));
  EXPECT_TRUE(lines.Has("1,1: list was not loaded")) << AllLines();
  MapObjectListRect rect;
  // Moving an empty rectangle here takes in each of its squares and reads the stored list of (1,
  // 1), so the same check now passes.
  land.MoveMapObjectRect(rect, GridRectangle{0, 0, 3, 3});
  EXPECT_TRUE(rect.Check(0)) << AllLines();
  // Without the index every list is in memory: none is expected.
  rect.Release();
  // The rectangle has given back its lists before the index goes, so none of its uses is left over
  // when the expectation changes.
  land.SetObjectIndexes(builder.objIndex, nullptr);
  EXPECT_FALSE(land.HasStoredMapObjects(1, 1));
}

TEST_F(LandscapeStreamedListsTest, AnEvictedMapObjectListIsReadAgain) {
  builder.MapObjects(1, 1).MapObjectWithPos(1, -1, 60, 60);
  Attach();
  { MapObjectListUsed used = land.UseMapObjects(1, 1); }
  // The handle has ended, so the cache held the last use, and the eviction forces a new read of
  // the objects.
  EXPECT_GT(land.GetMapObjectListCache()->FreeOneItem(), 0u);
  MapObjectListUsed again = land.UseMapObjects(1, 1);
  ASSERT_NE(again.GetList(), nullptr);
  EXPECT_EQ(again.GetList()->Size(), 1);
}

TEST_F(LandscapeStreamedListsTest, PreloadingMapObjectsReadsOnlyWhenTheDataIsThere) {
  builder.MapObjects(3, 3).MapObjectWithPos(0, -1, 160, 160);
  Attach();
  files.notReady.insert(StreamedWorldName);
  EXPECT_FALSE(land.PreloadMapObjects(3, 3));
  ASSERT_EQ(files.RequestsOf(StreamedWorldName), 1);
  EXPECT_EQ(files.requests.back().priority, 100);
  EXPECT_EQ(land.GetMapObjectList(3, 3), nullptr);
  files.notReady.clear();
  GGlobalBudget().NewFrame(0);
  // The budget is checked before the file is asked: the number of requests stays at 1.
  EXPECT_FALSE(land.PreloadMapObjects(3, 3));
  EXPECT_EQ(files.RequestsOf(StreamedWorldName), 1) << "no time left for map lists";
  GGlobalBudget().NewFrame(1.0f);
  EXPECT_TRUE(land.PreloadMapObjects(3, 3));
  ASSERT_NE(land.GetMapObjectList(3, 3), nullptr);
  EXPECT_EQ(land.GetMapObjectList(3, 3)->Size(), 1);
  EXPECT_TRUE(land.PreloadMapObjects(5, 5)) << "empty range";
  EXPECT_TRUE(land.PreloadMapObjects(3, 3)) << "in memory";
}

TEST_F(LandscapeStreamedListsTest, ARegionIsPresentWhenAllItsSquaresAre) {
  builder.MapObjects(3, 3).MapObjectWithPos(0, -1, 160, 160);
  Attach();
  files.notReady.insert(StreamedWorldName);
  // The ends of a rectangle are exclusive, so this covers squares 2 to 4 both ways and includes
  // (3, 3), the only one with stored map objects.
  EXPECT_FALSE(land.PreloadObjectRegion(GridRectangle{2, 2, 5, 5})) << "one square is still on its way";
  files.notReady.clear();
  GGlobalBudget().NewFrame(1.0f);
  EXPECT_TRUE(land.PreloadObjectRegion(GridRectangle{-100, -100, 100, 100})) << "clamped to the map";
  ASSERT_NE(land.GetMapObjectList(3, 3), nullptr);
  // Clamping leaves no square at all, and a region without squares counts as present.
  EXPECT_TRUE(land.PreloadObjectRegion(GridRectangle{1000, 1000, 1010, 1010})) << "nothing of the map";
}

TEST_F(LandscapeStreamedListsTest, MovingARectangleTakesTheEnteringSquaresAndGivesBackTheLeaving) {
  for (int x = 0; x < 3; ++x)
    for (int z = 0; z < 2; ++z) builder.MapObjects(x, z).MapObjectWithPos(0, -1, x * 50.0f + 5, z * 50.0f + 5);
  Attach();
  // Returns -1 for a square whose list is not in memory, so that it differs from a list that is
  // loaded but has no use.
  auto used = [&](int x, int z) {
    const MapObjectListFull *list = land.GetMapObjectList(x, z);
    return list ? list->GetUsed() : -1;
  };
  MapObjectListRect rect;
  land.MoveMapObjectRect(rect, GridRectangle{0, 0, 2, 2});
  EXPECT_EQ(used(0, 0), 2);
  EXPECT_EQ(used(1, 1), 2);
  EXPECT_EQ(used(2, 0), -1);
  // Column 0 leaves, column 2 enters and column 1 stays. A staying square keeps its one use, so it
  // still shows 2 and not 3.
  land.MoveMapObjectRect(rect, GridRectangle{1, 0, 3, 2});
  EXPECT_EQ(used(0, 0), 1) << "left: only the cache's use";
  EXPECT_EQ(used(1, 0), 2);
  EXPECT_EQ(used(2, 1), 2);
  EXPECT_EQ(rect.XBeg(), 1);
  EXPECT_EQ(rect.XEnd(), 3);
  // Clamped to the map.
  land.MoveMapObjectRect(rect, GridRectangle{14, 14, 20, 20});
  EXPECT_EQ(rect.XEnd(), 16);
  EXPECT_EQ(used(2, 1), 1);
}

TEST_F(LandscapeStreamedListsTest, LoadingARectangleReadsTheReadyListsOutsideTheOldOne) {
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) builder.MapObjects(x, z).MapObjectWithPos(0, -1, x * 50.0f + 5, z * 50.0f + 5);
  Attach();
  files.notReady.clear();
  land.LoadMapObjectsInRect(GridRectangle{0, 0, 4, 4}, GridRectangle{0, 0, 2, 4});
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) EXPECT_EQ(land.GetMapObjectList(x, z) != nullptr, x >= 2) << x << "," << z;
  // Of the 16 squares the old rectangle covers columns 0 and 1, which are 8, and these are not
  // even asked for. The other 8 make one request each.
  EXPECT_EQ(files.RequestsOf(StreamedWorldName), 8);
  files.notReady.insert(StreamedWorldName);
  // With no old squares to leave out, (0, 0) is asked for now, but the refusal keeps it out of
  // memory.
  land.LoadMapObjectsInRect(GridRectangle{0, 0, 4, 4}, GridRectangle{});
  EXPECT_EQ(land.GetMapObjectList(0, 0), nullptr) << "not ready: not read";
}

// ---- resetting the objects ----

TEST_F(LandscapeStreamedListsTest, ResettingKeepsTheStaticObjectsAndRemovesTheOthers) {
  // The references held here keep the objects alive after the list has dropped them, so their
  // reset counts can still be read.
  Ref<ResettingObject> primary = new ResettingObject(nullptr, ObjectId::Static(2, 2, 1), Object::Primary);
  Ref<ResettingObject> road = new ResettingObject(nullptr, ObjectId::Static(2, 2, 2), Object::Network);
  // What decides is the static kind of the object, not its square: this vehicle shares a list with
  // the two static ones, is taken out of it and is not reset.
  Ref<ResettingObject> vehicle = new ResettingObject(nullptr, ObjectId::Vehicle(7), Object::TypeVehicle);
  Ref<ResettingObject> alone = new ResettingObject(nullptr, ObjectId::Vehicle(8), Object::TypeVehicle);
  scope.List(2, 2).Add(primary);
  scope.List(2, 2).Add(road);
  scope.List(2, 2).Add(vehicle);
  scope.List(4, 4).Add(alone);
  Ref<Location> location = new Location(nullptr, Vector3P(100, 0, 100), 10, 10, 0);
  land.GetLocations().AddLocation(location);
  ASSERT_NE(land.GetPreloadState(), nullptr);
  land.GetPreloadState()->Requests().Add(PreloadRequest{});
  land.ClearGrassMap();
  land.GrassMapStored()[0] = 77;
  land.ResetObjects();
  EXPECT_EQ(land.GetGrass(0, 0), 77) << "the grass is rebuilt from the stored grid";
  ASSERT_NE(land.GetPreloadState(), nullptr);
  EXPECT_EQ(land.GetPreloadState()->Requests().Size(), 0) << "the preload state starts afresh";
  EXPECT_EQ(primary->resets, 1);
  EXPECT_EQ(road->resets, 1);
  EXPECT_EQ(vehicle->resets, 0);
  ASSERT_NE(land.GetObjectList(2, 2), nullptr);
  EXPECT_EQ(land.GetObjectList(2, 2)->Size(), 2);
  EXPECT_EQ(land.GetObjectList(4, 4), nullptr) << "emptied and unused";
  EXPECT_EQ(location->_state, Location::StateReset);
  // A removal that takes away exactly one object passes without a report, so this line also shows
  // that the walk never restarted.
  EXPECT_FALSE(lines.Has("Offending")) << AllLines();
}

TEST_F(LandscapeStreamedListsTest, ARemovalThatDoesNotShrinkTheListRestartsTheWalk) {
  ObjectListFull &list = scope.List(3, 3);
  Ref<ResettingObject> primary = new ResettingObject(nullptr, ObjectId::Static(3, 3, 1), Object::Primary);
  Ref<ResettingObject> other = new ResettingObject(nullptr, ObjectId::Vehicle(5), Object::TypeVehicle);
  list.Add(primary);
  list.Add(other);
  // The first reset takes the other object away before the walk reaches it.
  primary->onReset = [&] {
    // The walk goes over a copy that still names the other object. Its removal then finds nothing,
    // the size stays 1 instead of falling to 0, and that mismatch is reported.
    if (primary->resets == 1) list.Remove(1);
  };
  land.ResetObjects();
  EXPECT_EQ(lines.Count("error: Lib/landscape(3631) : oldSize-1 != list.Size()"), 1) << AllLines();
  EXPECT_TRUE(lines.Has("error: Offending nonprimary object ")) << AllLines();
  // The restarted walk copies the list again, finds only the primary object and resets it a second
  // time. Reset must therefore bear being called more than once.
  EXPECT_EQ(primary->resets, 2) << "the walk restarted";
  EXPECT_EQ(list.Size(), 1);
}

TEST_F(LandscapeStreamedListsTest, AWalkThatNeverSettlesEndsAfterItsRetries) {
  ObjectListFull &list = scope.List(3, 3);
  Ref<ResettingObject> primary = new ResettingObject(nullptr, ObjectId::Static(3, 3, 1), Object::Primary);
  list.Add(primary);
  list.Add(new ResettingObject(nullptr, ObjectId::Vehicle(5), Object::TypeVehicle));
  // Every reset swaps the other object for a new one, so the removal of
  // the copy's other object never finds it.
  primary->onReset = [&] {
    // The primary object stays at index 0 and Add appends, so index 1 is the other object each
    // time. Its replacement has the same id but is another object, and the walk's removal goes by
    // object.
    list.Remove(1);
    list.Add(new ResettingObject(nullptr, ObjectId::Vehicle(5), Object::TypeVehicle));
  };
  land.ResetObjects();
  EXPECT_EQ(lines.Count("error: Lib/landscape(3612) : Too much Retry attempts"), 1);
  // Each walk resets the primary object once before it fails, so this number is the number of
  // walks made before the loop gives up.
  EXPECT_EQ(primary->resets, 9999);
  EXPECT_TRUE(lines.Has("Non-primary object ")) << "the other object is still there";
}

// ---- caches and the object index ----

TEST_F(LandscapeStreamedListsTest, NewListCachesReleaseTheEntriesOfTheOldOnes) {
  Rocks(1, 1, 1);
  builder.MapObjects(1, 1).MapObjectWithPos(0, -1, 60, 60);
  Attach();
  { ObjectListUsed used = land.UseObjects(1, 1); }
  { MapObjectListUsed used = land.UseMapObjects(1, 1); }
  ASSERT_NE(land.GetObjectList(1, 1), nullptr);
  // Both handles have ended, so the caches hold the only uses and replacing them can let go of
  // both lists.
  ASSERT_EQ(land.GetMapObjectList(1, 1)->GetUsed(), 1);
  land.CreateObjectListCaches();
  EXPECT_EQ(land.GetObjectList(1, 1), nullptr);
  // An object list leaves its square altogether, while a map-object list stays there without its
  // objects. A non-null map list is thus no sign that its data is loaded.
  EXPECT_EQ(land.GetMapObjectList(1, 1)->Size(), 0);
  EXPECT_TRUE(land.GetObjectListCache()->IsEmpty());
  EXPECT_TRUE(land.GetMapObjectListCache()->IsEmpty());
  // Both read again, into the new caches.
  { MapObjectListUsed used = land.UseMapObjects(1, 1); }
  EXPECT_EQ(land.GetMapObjectList(1, 1)->Size(), 1);
  EXPECT_EQ(land.GetMapObjectListCache()->Count(2), 1);
}

TEST_F(LandscapeStreamedListsTest, TheEmptyObjectIndexCoversTheLandRange) {
  ASSERT_TRUE(land.SetDimensions(32, 32, 32, 32, 50));
  // The index takes its size from the land range at this moment, so the dimensions must be set
  // first.
  land.InitObjectIndex();
  const ObjectRectIndex *index = land.GetObjectIndex();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->Offsets().GetWidth(), 32);
  EXPECT_EQ(index->Offsets().GetHeight(), 32);
  for (int x = 0; x < 32; ++x)
    for (int z = 0; z < 32; ++z) ASSERT_EQ(index->Offsets()(x, z), -1);
  // Every offset and the end offset have the same value, -1, so each square's range begins where
  // it ends and holds no bytes. Using a square then gives a null handle without a read.
  EXPECT_EQ(index->GetEndOffset(), -1);
  EXPECT_TRUE(land.UseObjects(3, 3).IsNull());
}

TEST_F(LandscapeStreamedListsTest, DestroyingTheCachesLetsGoOfTheStaticEntityEntries) {
  // The test's own reference is the one that must be left at the end; the static entity entry adds
  // a second until the caches are destroyed.
  Ref<Object> entry = new TestObject(nullptr, ObjectId::Vehicle(3), Object::TypeVehicle);
  land.StaticEntities().Add(entry, nullptr, VZero);
  land.DestroyCaches();
  EXPECT_EQ(land.GetObjectListCache(), nullptr);
  EXPECT_EQ(land.GetMapObjectListCache(), nullptr);
  EXPECT_EQ(land.GetOperCache(), nullptr);
  EXPECT_EQ(land.GetSuppressCache(), nullptr);
  EXPECT_EQ(land.GetLockCache(), nullptr);
  EXPECT_EQ(entry->RefCounter(), 1);
  // Makes the caches anew, so the landscape has them again when the fixture is torn down.
  land.InitCaches();
}

} // namespace
