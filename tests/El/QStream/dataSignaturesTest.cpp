#include "El/QStream/dataSignatures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "Es/Platform/crypto.hpp"
#include "Es/Platform/files.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using banktest::Lines;
using banktest::PutU32;

std::string Hex(const DataSignatureBytes &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes.Size(); ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Runs in a temporary working folder, where the signing tool writes too.
class DataSignaturesTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previous = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(_dir.Path().string()));
  }
  void TearDown() override {
    Platform::SetCryptFailure(Platform::CryptCall::None);
    Platform::SetCurrentFolder(_previous);
  }

  // Runs the signing tool in the working folder.
  void Tool(const std::vector<std::string> &args) {
    testsupport::RunResult run = testsupport::RunProgram(CT_SIGN_TOOL, args, _dir.Path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  DataSignatureKey MakeKey(const std::string &source, const std::string &name) {
    Tool({"key", source, name, name + ".zqkey"});
    DataSignatureKey key;
    EXPECT_TRUE(key.Load((name + ".zqkey").c_str()));
    return key;
  }
  // FindSignature, GetHash and VerifySignature in turn.
  bool Check(const char *path, const DataSignatureKey *keys, int count, DataSignature *found = nullptr) {
    DataSignature signature;
    if (!DataSignatures::FindSignature(signature, path, keys, count)) return false;
    if (found) *found = signature;
    DataSignatureBytes hash;
    if (!DataSignatures::GetHash(hash, path)) return false;
    return DataSignatures::VerifySignature(hash, signature);
  }

  testsupport::TempDir _dir;
  std::string _previous;
};

TEST_F(DataSignaturesTest, HashOfAFileAndOfAMissingOne) {
  _dir.Write("abc.txt", "abc");
  DataSignatureBytes hash;
  ASSERT_TRUE(DataSignatures::GetHash(hash, "abc.txt"));
  EXPECT_EQ(Hex(hash), "a9993e364706816aba3e25717850c26c9cd0d89d");

  Lines lines;
  EXPECT_FALSE(DataSignatures::GetHash(hash, "missing.bin"));
  EXPECT_TRUE(lines.Has("debug: CryptHashData failed"));
}

TEST_F(DataSignaturesTest, SignedFilePassesAndAChangedByteIsRejected) {
  DataSignatureKey alpha = MakeKey("seed:1:1024", "alpha");
  _dir.Write("sub/f.bin", std::string(10000, 'q') + "end");
  Tool({"sign", "seed:1:1024", "alpha", "sub/f.bin", "sub/f.bin.x.zqsign"});

  EXPECT_TRUE(Check("sub\\f.bin", &alpha, 1));

  _dir.Write("sub/f.bin", std::string(10000, 'q') + "enD");
  EXPECT_FALSE(Check("sub\\f.bin", &alpha, 1));
}

TEST_F(DataSignaturesTest, SignatureByAnotherKeyOfTheSameNameIsNotUsed) {
  DataSignatureKey alpha = MakeKey("seed:1:1024", "alpha");
  _dir.Write("f.bin", "payload");
  Tool({"sign", "seed:2:1024", "alpha", "f.bin", "f.bin.x.zqsign"});
  DataSignature signature;
  EXPECT_FALSE(DataSignatures::FindSignature(signature, "f.bin", &alpha, 1));
}

TEST_F(DataSignaturesTest, FirstListedSignatureOfAnAcceptedKeyIsUsed) {
  DataSignatureKey keys[] = {MakeKey("seed:1:1024", "alpha"), MakeKey("seed:2:1024", "beta")};
  _dir.Write("data/f.bin", "payload");
  Tool({"sign", "seed:2:1024", "beta", "data/f.bin", "data/f.bin.A.zqsign"});
  Tool({"sign", "seed:1:1024", "alpha", "data/f.bin", "data/f.bin.b.zqsign"});
  _dir.Write("data/f.bin.0.zqsign", "not a signature file");

  DataSignature found;
  EXPECT_TRUE(Check("data\\f.bin", keys, 2, &found));
  EXPECT_STREQ(found.name.Data(), "beta");
}

TEST_F(DataSignaturesTest, PathWithoutBackslashIsSearchedInTheWorkingFolder) {
  DataSignatureKey alpha = MakeKey("seed:1:1024", "alpha");
  _dir.Write("f.bin", "payload in the working folder");
  Tool({"sign", "seed:1:1024", "alpha", "f.bin", "f.bin.local.zqsign"});
  EXPECT_TRUE(Check("f.bin", &alpha, 1));
}

TEST_F(DataSignaturesTest, KeyMadeByAnOutsideToolVerifies) {
  if (!std::filesystem::exists("/usr/bin/openssl")) GTEST_SKIP() << "openssl is not installed";
  std::string folder = _dir.Path().string();
  ASSERT_EQ(testsupport::RunProgram("/usr/bin/openssl",
                                    {"genrsa", "-traditional", "-out", "k.pem", "2048"}, folder)
                .exitCode,
            0);
  ASSERT_EQ(testsupport::RunProgram("/usr/bin/openssl",
                                    {"rsa", "-in", "k.pem", "-outform", "DER", "-traditional", "-out", "k.der"},
                                    folder)
                .exitCode,
            0);
  DataSignatureKey key = MakeKey("der:k.der", "outside");
  EXPECT_EQ(key.key.Size(), 20 + 256);
  _dir.Write("f.bin", std::string(5000, 'z'));
  Tool({"sign", "der:k.der", "outside", "f.bin", "f.bin.o.zqsign"});
  EXPECT_TRUE(Check("f.bin", &key, 1));
  _dir.Write("f.bin", std::string(4999, 'z') + "y");
  EXPECT_FALSE(Check("f.bin", &key, 1));
}

TEST_F(DataSignaturesTest, CountsBeyondTheFileFailTheLoad) {
  struct Case {
    const char *what;
    std::string bytes;
    bool signature; // load as a signature file
    bool loads;
  };
  auto key = [](uint32_t count, const std::string &bytes) {
    std::string out("name", 5);
    PutU32(out, count);
    return out + bytes;
  };
  std::string fourBytes = key(4, "abcd");
  std::string withSignature = fourBytes;
  PutU32(withSignature, 2);
  withSignature += "xy";
  std::string hugeSignature = fourBytes;
  PutU32(hugeSignature, 0xFFFFFFF0u);
  const Case cases[] = {
      {"exact key", fourBytes, false, true},
      {"key count one too many", key(5, "abcd"), false, false},
      {"huge key count", key(0xFFFFFFFFu, "abcd"), false, false},
      {"count cut short", std::string("name\0\4\0", 7), false, false},
      {"exact signature", withSignature, true, true},
      {"huge signature count", hugeSignature, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    _dir.Write("k.zqkey", c.bytes);
    bool loaded;
    if (c.signature) {
      DataSignature signature;
      loaded = signature.Load("k.zqkey");
      if (loaded) {
        EXPECT_EQ(signature.signature.Size(), 2);
      }
    } else {
      DataSignatureKey k;
      loaded = k.Load("k.zqkey");
      if (loaded) {
        EXPECT_STREQ(k.name.Data(), "name");
        EXPECT_EQ(k.key.Size(), 4);
      }
    }
    EXPECT_EQ(loaded, c.loads);
  }
}

TEST_F(DataSignaturesTest, EveryProviderFailureIsLogged) {
  DataSignatureKey alpha = MakeKey("seed:1:1024", "alpha");
  _dir.Write("f.bin", "payload");
  Tool({"sign", "seed:1:1024", "alpha", "f.bin", "f.bin.x.zqsign"});
  DataSignature signature;
  ASSERT_TRUE(DataSignatures::FindSignature(signature, "f.bin", &alpha, 1));
  DataSignatureBytes goodHash;
  ASSERT_TRUE(DataSignatures::GetHash(goodHash, "f.bin"));

  using Platform::CryptCall;
  struct Case {
    CryptCall call;
    bool verify; // the failure shows in VerifySignature, else in GetHash
    const char *line;
  };
  const Case cases[] = {
      {CryptCall::AcquireContext, false, "debug: AcquireContext failed"},
      {CryptCall::AcquireContext, true, "debug: AcquireContext failed"},
      {CryptCall::CreateHash, false, "debug: CryptCreateHash failed"},
      {CryptCall::CreateHash, true, "debug: CryptCreateHash failed"},
      {CryptCall::HashData, false, "debug: CryptHashData failed"},
      {CryptCall::GetHashParam, false, "debug: CryptGetHashParam failed"},
      {CryptCall::ImportKey, true, "debug: CryptImportKey failed"},
      {CryptCall::SetHashParam, true, "debug: CryptSetHashParam failed"},
      {CryptCall::VerifySignature, true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line ? c.line : "verify");
    Lines lines;
    Platform::SetCryptFailure(c.call);
    DataSignatureBytes hash;
    bool ok = c.verify ? DataSignatures::VerifySignature(goodHash, signature)
                       : DataSignatures::GetHash(hash, "f.bin");
    Platform::SetCryptFailure(CryptCall::None);
    EXPECT_FALSE(ok);
    if (c.line) {
      EXPECT_TRUE(lines.Has(c.line));
    }
  }
  // And all is well again without the switch.
  EXPECT_TRUE(DataSignatures::VerifySignature(goodHash, signature));
}

TEST(SHA1Hasher, HashesPiecesAndStopsAfterAFailure) {
  SHA1Hasher hasher;
  hasher.Add("a", 1);
  hasher.Add("bc", 2);
  DataSignatureBytes hash;
  ASSERT_TRUE(hasher.GetHash(hash));
  EXPECT_EQ(Hex(hash), "a9993e364706816aba3e25717850c26c9cd0d89d");

  Lines lines;
  hasher.Reset();
  Platform::SetCryptFailure(Platform::CryptCall::HashData);
  hasher.Add("abc", 3);
  hasher.Add("abc", 3);
  Platform::SetCryptFailure(Platform::CryptCall::None);
  EXPECT_FALSE(hasher.GetHash(hash));
  EXPECT_EQ(std::count(lines.lines.begin(), lines.lines.end(), "debug: CryptHashData failed"), 1);
}

} // namespace
