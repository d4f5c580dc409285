// The parts of SHA-256 that are the same on every platform: moves, one-buffer digests, hex.
#include "core/files/Sha256.h"

#include <utility>

#include "core/files/Hex.h"

namespace files {

// Keeps one owner for each hash handle: a move takes the handle and leaves null behind, and the
// destructor releases whatever is still held. Of runs Create, Update and Final in that order and
// passes on the first error it meets.
Sha256::Sha256(Sha256&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}

Sha256& Sha256::operator=(Sha256&& other) noexcept {
  if (this != &other) {
    Release();
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

Sha256::~Sha256() { Release(); }

Result<Digest> Sha256::Of(std::string_view bytes) {
  Result<Sha256> hash = Create();
  if (!hash.ok()) return Result<Digest>::Fail(std::move(hash.error));
  if (Status failed = hash.value->Update(bytes.data(), bytes.size()))
    return Result<Digest>::Fail(std::move(*failed));
  return hash.value->Final();
}

std::string ToHex(const Digest& digest) {
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) AppendHex(hex, byte, 2);
  return hex;
}

std::optional<Digest> DigestFromHex(std::string_view hex) {
  Digest digest{};
  if (hex.size() != digest.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    int byte = HexByte(hex[2 * i], hex[2 * i + 1]);
    // Tested while still an int: narrowed to a byte, -1 would become 255, which is a legitimate
    // digest byte.
    if (byte < 0) return std::nullopt;
    digest[i] = static_cast<std::uint8_t>(byte);
  }
  return digest;
}

}  // namespace files
