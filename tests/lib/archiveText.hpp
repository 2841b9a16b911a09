#pragma once
// Saving an object to the text form of the archive of object state and
// loading it back, for the tests of what entities, machines and cameras save.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"

namespace testsupport {

// The archive text the object saves (archive version `version`).
inline std::string ArchiveSaveText(SerializeClass &object, int32_t version = 1) {
  ParamArchiveSave ar(version);
  EXPECT_EQ(object.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  return std::string(out.Data(), out.DataSize());
}

// Loads the text in the first pass only; the pass's result.
inline LSError ArchiveLoadFirstPass(const std::string &text, SerializeClass &object) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded()) << text;
  return object.Serialize(ar);
}

// Loads the text in the first pass, then the second; the first failure.
inline LSError ArchiveLoadText(const std::string &text, SerializeClass &object) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded()) << text;
  if (LSError result = object.Serialize(ar); result != LSOK) return result;
  ar.SetPass(2);
  return object.Serialize(ar);
}

} // namespace testsupport
