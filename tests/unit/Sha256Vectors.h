// Known SHA-256 vectors and a feeder that hands a hash its input in uneven pieces,
// shared by the native tests (libcrypto) and the tests under Wine (CNG).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/files/Sha256.h"

namespace sha256test {

struct Vector {
  const char* name;
  std::string input;
  const char* hex;
};

inline std::vector<Vector> KnownVectors() {
  return {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"NIST 56 bytes", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

// Piece sizes that fall on, before and after the 64-byte block, in turn.
inline const std::vector<std::size_t> kUneven = {1, 3, 63, 64, 65, 127, 0, 4093, 65543};

// The digest of `input` fed in pieces of the sizes given, in turn; in one when none are.
inline std::string HexInPieces(const std::string& input, const std::vector<std::size_t>& pieces) {
  files::Result<files::Sha256> hash = files::Sha256::Create();
  EXPECT_TRUE(hash.ok()) << hash.error.api << ": " << hash.error.reason;
  if (!hash.ok()) return {};
  auto feed = [&](std::size_t at, std::size_t size) {
    files::Status failed = hash.value->Update(input.data() + at, size);
    EXPECT_FALSE(failed) << failed->api << ": " << failed->reason;
  };
  if (pieces.empty()) feed(0, input.size());
  for (std::size_t at = 0, i = 0; !pieces.empty() && at < input.size(); ++i) {
    std::size_t size = std::min(pieces[i % pieces.size()], input.size() - at);
    feed(at, size);
    at += size;
  }
  files::Result<files::Digest> digest = hash.value->Final();
  EXPECT_TRUE(digest.ok()) << digest.error.api << ": " << digest.error.reason;
  return digest.ok() ? files::ToHex(*digest.value) : std::string();
}

inline void ExpectKnownVectors() {
  for (const Vector& v : KnownVectors()) {
    EXPECT_EQ(HexInPieces(v.input, {}), v.hex) << v.name << ", whole";
    EXPECT_EQ(HexInPieces(v.input, kUneven), v.hex) << v.name << ", in uneven pieces";
    files::Result<files::Digest> once = files::Sha256::Of(v.input);
    ASSERT_TRUE(once.ok()) << once.error.api;
    EXPECT_EQ(files::ToHex(*once.value), v.hex) << v.name << ", Of";
  }
}

// A finished or moved-from hash reports a failure with the API's name, never crashes.
inline void ExpectFinishedHashRefuses() {
  files::Result<files::Sha256> hash = files::Sha256::Create();
  ASSERT_TRUE(hash.ok());
  ASSERT_TRUE(hash.value->Final().ok());
  files::Status late = hash.value->Update("x", 1);
  ASSERT_TRUE(late.has_value());
  EXPECT_FALSE(late->api.empty());
  files::Result<files::Digest> again = hash.value->Final();
  ASSERT_FALSE(again.ok());
  EXPECT_FALSE(again.error.api.empty());

  files::Result<files::Sha256> other = files::Sha256::Create();
  ASSERT_TRUE(other.ok());
  files::Sha256 taken = std::move(*other.value);
  EXPECT_TRUE(other.value->Update("x", 1).has_value());
  files::Result<files::Digest> moved = taken.Final();
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(files::ToHex(*moved.value), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace sha256test
