// The path forms that reach the file APIs: under Wine any length works without
// the extended form, so these are checked on the strings themselves.
#include "core/win32/files/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using win32::paths::ApiPath;
using win32::paths::ForApi;
using win32::paths::RootLength;

const std::wstring kLong(300, L'a');

TEST(Paths, OnlyFullPathsOfMaxPathOrMoreTakeTheExtendedForm) {
  struct Case {
    std::wstring full, expected;
  };
  const Case cases[] = {
      {L"C:\\short\\name.ace", L"C:\\short\\name.ace"},
      {L"C:\\" + kLong, L"\\\\?\\C:\\" + kLong},
      {L"\\\\server\\share\\" + kLong, L"\\\\?\\UNC\\server\\share\\" + kLong},
      {L"\\\\?\\C:\\" + kLong, L"\\\\?\\C:\\" + kLong},
  };
  for (const Case& c : cases) EXPECT_EQ(ForApi(c.full), c.expected) << c.full.size();
}

// The extended form turns normalisation off, so a long typed path is made full first.
TEST(Paths, ALongTypedPathIsNormalisedBeforeItIsExtended) {
  std::string typed =
      "C:\\Route\\\\Shapes/" + std::string(kLong.begin(), kLong.end()) + "\\.\\x\\..\\file.s";
  EXPECT_EQ(ApiPath(typed), L"\\\\?\\C:\\Route\\Shapes\\" + kLong + L"\\file.s");
  EXPECT_EQ(ApiPath("C:\\Route\\\\Shapes/file.s"), L"C:\\Route\\Shapes\\file.s");
}

TEST(Paths, RootLengthCoversEachForm) {
  struct Case {
    const wchar_t* path;
    std::size_t root;
  };
  const Case cases[] = {
      {L"C:\\", 3},
      {L"C:\\Route", 3},
      {L"\\\\server\\share\\Route", 14},
      {L"\\\\server\\share", 14},
      {L"\\\\?\\C:\\Route", 7},
      {L"\\\\?\\UNC\\server\\share\\Route", 20},
      {L"Route\\Shapes", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RootLength(c.path), c.root) << c.path;
}

}  // namespace
