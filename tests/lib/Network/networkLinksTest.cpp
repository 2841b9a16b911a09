// The array and archive instances the message layer holds its members
// with: growth of integer arrays, an integer array on caller storage, and
// boolean archive members with a default and a minimum version. (Soft
// links, permanent links and counted references are checked with their
// templates in tests/Es/Types.)
#include <gtest/gtest.h>

#include <string>

#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

TEST(NetworkLinksTest, IntegerArraysGrowByTheirRule) {
  AutoArray<int> empty;
  empty.Resize(1);
  EXPECT_EQ(empty.MaxSize(), 32);
  AutoArray<int> full(100);
  full.Resize(100);
  full.Add(7);
  EXPECT_EQ(full.MaxSize(), 150);
  EXPECT_EQ(full[100], 7);
}

TEST(NetworkLinksTest, IntegerArrayTakesCallerStorageUntilItOutgrowsIt) {
  alignas(8) char storage[32 * sizeof(int)];
  AutoArray<int, MemAllocSA> a{MemAllocSA(storage, sizeof storage)};
  a.Add(0);
  EXPECT_EQ(static_cast<void *>(a.Data()), static_cast<void *>(storage));
  EXPECT_EQ(a.MaxSize(), 32);
  EXPECT_EQ(a.GetAllocator().StorageSize(), -int32_t(sizeof storage)) << "the storage in use is marked";
  for (int i = 1; i < 32; ++i) a.Add(i);
  EXPECT_EQ(static_cast<void *>(a.Data()), static_cast<void *>(storage));
  a.Add(32);
  EXPECT_NE(static_cast<void *>(a.Data()), static_cast<void *>(storage));
  EXPECT_EQ(a.MaxSize(), 64);
  EXPECT_EQ(a.GetAllocator().StorageSize(), int32_t(sizeof storage)) << "the storage is handed back";
  for (int i = 0; i < 33; ++i) ASSERT_EQ(a[i], i);
}

// One boolean member with the default true from version 2 on.
struct NetworkLinksFlag : SerializeClass {
  bool flag = true;
  LSError Serialize(ParamArchive &ar) override { return ar.Serialize("flag", flag, 2, true); }
};

TEST(NetworkLinksTest, BooleanMemberWithDefaultAndMinimumVersion) {
  NetworkLinksFlag saved;
  EXPECT_EQ(testsupport::ArchiveSaveText(saved, 2).find("flag"), std::string::npos) << "the default is not written";
  saved.flag = false;
  EXPECT_NE(testsupport::ArchiveSaveText(saved, 2).find("flag=0"), std::string::npos);
  EXPECT_EQ(testsupport::ArchiveSaveText(saved, 1).find("flag"), std::string::npos) << "below the minimum version";

  NetworkLinksFlag loaded;
  loaded.flag = false;
  EXPECT_EQ(testsupport::ArchiveLoadText("version=2;", loaded), LSOK);
  EXPECT_TRUE(loaded.flag) << "a missing entry gives the default";
  loaded.flag = false;
  EXPECT_EQ(testsupport::ArchiveLoadText("version=1;flag=0;", loaded), LSOK);
  EXPECT_TRUE(loaded.flag) << "an archive below the minimum version gives the default";
}

} // namespace
