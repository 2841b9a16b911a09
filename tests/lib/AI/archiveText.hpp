#pragma once
// Saved state in text form as the AI tests write and read it: the holder
// saved as the class "data", loaded back in both passes, and a text edited
// in one place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"

namespace aitest {

// The holder saved as "data"; the save is to answer expected.
inline std::string SaveText(SerializeClass &holder, LSError expected = LSOK) {
  ParamArchiveSave ar(1);
  EXPECT_EQ(ar.SerializeObject("data", holder, 1), expected);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, false));
  return std::string(out.Data(), out.DataSize());
}

// The holder loaded from "data" in pass 1, then pass 2; LSStructure for a
// text that does not parse.
inline LSError LoadText(const std::string &text, SerializeClass &holder) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in, nullptr, false);
  if (!ar.IsLoaded()) return LSStructure;
  PAR_CHECK(ar.SerializeObject("data", holder, 1));
  ar.SetPass(2);
  return ar.SerializeObject("data", holder, 1);
}

// The text with the first occurrence of from replaced by to (a failure when
// there is none).
inline std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

} // namespace aitest
