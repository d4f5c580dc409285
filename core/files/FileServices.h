// What the file services share, whatever their role (Browsing.h, FileOperations.h, Machine.h):
// success, or a failed platform call with the system's code and words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace files {

// A failed platform call: which API, its code, and the system's own words.
struct Error {
  std::string api;
  std::uint32_t code = 0;
  std::string reason;  // UTF-8, in the system's language
  std::string path;    // where a call names two paths: the one it failed on
};

// The codes a caller may need to tell apart, whatever the platform.
namespace codes {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kLockViolation = 33;
inline constexpr std::uint32_t kHandleDiskFull = 39;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kFileTooLarge = 223;  // a read past the most bytes its caller takes
inline constexpr std::uint32_t kManyNames = 1142;    // a file of more than one name, refused
// A link, a junction or a reparse point where none is followed (ERROR_REPARSE_POINT_ENCOUNTERED).
inline constexpr std::uint32_t kLinkRefused = 4395;
}  // namespace codes

// Nullopt: success. A status or result that is dropped is a failure dropped, so
// the compiler warns of either.
struct [[nodiscard]] Status : std::optional<Error> {
  using std::optional<Error>::optional;
  Status(std::optional<Error> e) : std::optional<Error>(std::move(e)) {}
};

template <class T>
struct [[nodiscard]] Result {
  std::optional<T> value;
  Error error;
  bool ok() const { return value.has_value(); }
  static Result Fail(Error e) { return Result{std::nullopt, std::move(e)}; }
};

}  // namespace files
