// SHA-256 of files as they are copied and read back: an incremental hash and its hex form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/FileServices.h"

namespace files {

using Digest = std::array<std::uint8_t, 32>;

// The system's own SHA-256 (CNG on Windows, libcrypto elsewhere). Create once per
// file, Update with each chunk as it is read (no allocation per call), Final once.
// A failure of the system's hash comes back as an Error with the API's name.
class Sha256 {
 public:
  static Result<Sha256> Create();
  // The digest of one buffer, for callers that have the bytes whole.
  static Result<Digest> Of(std::string_view bytes);

  Sha256(Sha256&& other) noexcept;
  Sha256& operator=(Sha256&& other) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  Status Update(const void* data, std::size_t size);
  // Ends the hash: Update and Final after it (or on a moved-from hash) fail.
  Result<Digest> Final();

 private:
  explicit Sha256(void* state) : state_(state) {}
  void Release();

  void* state_ = nullptr;  // the CNG hash handle, or the libcrypto digest context
};

// 64 lower-case hex digits.
std::string ToHex(const Digest& digest);
// Exactly 64 hex digits, either case; nullopt for anything else.
std::optional<Digest> DigestFromHex(std::string_view hex);

}  // namespace files
