// SHA-256 outside Windows, through libcrypto's EVP digests.
#include <openssl/err.h>
#include <openssl/evp.h>

#include <utility>

#include "core/files/Sha256.h"

namespace files {

namespace {

// The library's own account of its latest failure, or `what` when it gave none.
Error LibcryptoError(const char* api, const char* what) {
  unsigned long code = ERR_get_error();
  // ERR_get_error removes one entry; the rest of the thread's queue is dropped so that a later
  // failure cannot report a leftover.
  ERR_clear_error();
  if (code == 0) return Error{api, 0, what};
  char reason[256];
  ERR_error_string_n(code, reason, sizeof reason);
  return Error{api, static_cast<std::uint32_t>(code), reason};
}

EVP_MD_CTX* Context(void* state) { return static_cast<EVP_MD_CTX*>(state); }

}  // namespace

Result<Sha256> Sha256::Create() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context) return Result<Sha256>::Fail(LibcryptoError("EVP_MD_CTX_new", "out of memory"));
  // From here the object owns the context, so the failure return below frees it through the
  // destructor.
  Sha256 hash(context);
  if (!EVP_DigestInit_ex(context, EVP_sha256(), nullptr))
    return Result<Sha256>::Fail(LibcryptoError("EVP_DigestInit_ex", "SHA-256 is not available"));
  return {std::move(hash), {}};
}

// EVP_MD_CTX_free accepts null, so releasing a finished or moved-from hash does nothing.
void Sha256::Release() { EVP_MD_CTX_free(Context(std::exchange(state_, nullptr))); }

Status Sha256::Update(const void* data, std::size_t size) {
  if (!state_) return LibcryptoError("EVP_DigestUpdate", "the hash is already finished");
  // An empty chunk does not reach the library, so null data with size 0 succeeds.
  if (size > 0 && !EVP_DigestUpdate(Context(state_), data, size))
    return LibcryptoError("EVP_DigestUpdate", "the digest refused the data");
  return std::nullopt;
}

Result<Digest> Sha256::Final() {
  if (!state_)
    return Result<Digest>::Fail(LibcryptoError("EVP_DigestFinal_ex", "the hash is already finished"));
  Digest digest{};
  unsigned int length = 0;
  bool done = EVP_DigestFinal_ex(Context(state_), digest.data(), &length) && length == digest.size();
  // Done on success and failure alike; the null it leaves in state_ is what makes a later Update
  // or Final fail.
  Release();
  if (!done) return Result<Digest>::Fail(LibcryptoError("EVP_DigestFinal_ex", "the digest did not finish"));
  return {digest, {}};
}

}  // namespace files
