// SHA-256 under Wine: CNG on the known vectors, the unbuffered read-back of real
// files, and the SHA256SUMS the build writes beside the pack.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/win32/Handles.h"
#include "core/win32/files/ReadBack.h"
#include "core/win32/files/Win32Files.h"
#include "install/Pack.h"
#include "install/Sums.h"
#include "tests/unit/Sha256Vectors.h"
#include "tests/win32/Disk.h"

namespace {

using ondisk::Pattern;
using ondisk::TempFolder;
using ondisk::WriteRaw;

TEST(Sha256Cng, KnownVectorsWholeAndInUnevenPieces) { sha256test::ExpectKnownVectors(); }

TEST(Sha256Cng, AFinishedOrMovedFromHashRefusesWithTheApiName) { sha256test::ExpectFinishedHashRefuses(); }

std::string ReadBackHex(const std::string& path) {
  files::Result<files::Digest> digest = win32::HashFileUnbuffered(path);
  EXPECT_TRUE(digest.ok()) << digest.error.api << " " << digest.error.code << ": " << digest.error.reason;
  return digest.ok() ? files::ToHex(*digest.value) : std::string();
}

// Sizes around a sector, at and past one 1 MiB read, and a few MB with a tail;
// the digests were taken apart from this code, by another SHA-256.
TEST(ReadBack, DigestOfFilesAroundSectorAndReadSizes) {
  const struct {
    std::size_t size;
    const char* hex;
  } cases[] = {
      {0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {1, "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
      {4095, "9d7a1695a20c647f8fc2882cfa66c7ddc434aa599b49cba623a48977b064df48"},
      {4096, "2665eb98ec36c25a27fa3c253a4d0fbd9fd441d8602104c2714494d9246c0190"},
      {4097, "4a4108cbfcce5173a987bdca3a73917eb136a1fd4db7e3a06fdf815fc2ac44ac"},
      {1 << 20, "e2a11e45a95c812e3bf8a24e1423874598ea0d6f78846e0d729bbdd86343b409"},
      {(1 << 20) + 1, "1051b3650df524cfd8b23217fb701f86a4a3c17af1b1c30e78fbdd6878afd912"},
      {3 * (1 << 20) + 123, "a4ee052290eb8c63f796137cd6ba10f3a0442c1e8298dc1734ac3ee7d56d681d"},
  };
  TempFolder folder("read-back");
  for (const auto& c : cases) {
    std::string path = folder.Path() + "\\file-" + std::to_string(c.size) + ".ace";
    ASSERT_TRUE(WriteRaw(path, Pattern(c.size, 7)));
    EXPECT_EQ(ReadBackHex(path), c.hex) << c.size << " bytes";
  }
}

// The path reaches the system as every file API's does: typed forms and long paths work.
TEST(ReadBack, TakesTypedAndLongPaths) {
  TempFolder folder("read-back-paths");
  std::string deep = folder.Path();
  while (deep.size() < MAX_PATH + 20) deep += "\\" + std::string(40, 'd');
  ASSERT_TRUE(ondisk::MakeFolders(deep));
  ASSERT_TRUE(WriteRaw(deep + "\\abc.s", "abc"));
  ASSERT_TRUE(WriteRaw(folder.Path() + "\\abc.s", "abc"));
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(ReadBackHex(deep + "\\abc.s"), abc) << "past MAX_PATH";
  std::string typed = folder.Path() + "/" + std::string(40, 'd') + "/..\\\\abc.s";
  EXPECT_EQ(ReadBackHex(typed), abc) << typed;
}

TEST(ReadBack, AMissingFileIsTheOpeningsError) {
  TempFolder folder("read-back-missing");
  files::Result<files::Digest> digest = win32::HashFileUnbuffered(folder.Path() + "\\none.s");
  ASSERT_FALSE(digest.ok());
  EXPECT_EQ(digest.error.api, "CreateFileW");
  EXPECT_EQ(digest.error.code, files::codes::kFileNotFound);
  EXPECT_FALSE(digest.error.reason.empty());
}

// A file someone is writing has no one state to vouch for.
TEST(ReadBack, AFileOpenForWritingIsRefused) {
  TempFolder folder("read-back-busy");
  std::string path = folder.Path() + "\\busy.s";
  ASSERT_TRUE(WriteRaw(path, "abc"));
  win32::UniqueHandle writer(CreateFileW(ondisk::Raw(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer.IsValid());
  files::Result<files::Digest> digest = win32::HashFileUnbuffered(path);
  ASSERT_FALSE(digest.ok());
  EXPECT_EQ(digest.error.code, files::codes::kSharingViolation);
}

// The build's dist folder carries a SHA256SUMS that names each pack row with its digest.
TEST(DistSums, ListEveryPackFileWithTheDigestOfWhatTheDiskHolds) {
  std::string dist = win32::Win32Files().AppFolder() + "\\" + SETUP_DIST_FROM_TESTS;
  files::Result<std::string> text = win32::Win32Files().ReadBytes(dist + "\\" + install::kSumsFile, install::kSumsLimit);
  ASSERT_TRUE(text.ok()) << "the dist step writes " << dist << "\\" << install::kSumsFile;
  install::ParsedSums parsed = install::ParseSums(*text.value);
  ASSERT_FALSE(parsed.refusal.has_value()) << "line " << parsed.refusal->line;
  const std::string archivos = "Archivos\\";
  for (const install::PackFile& row : install::kPackFiles) {
    std::string source = row.source;
    ASSERT_EQ(source.rfind(archivos, 0), 0u) << source;
    std::optional<files::Digest> listed = parsed.sums.Find(source.substr(archivos.size()));
    ASSERT_TRUE(listed.has_value()) << source << " is not listed";
    EXPECT_EQ(files::ToHex(*listed), ReadBackHex(dist + "\\" + source)) << source;
  }
}

}  // namespace
