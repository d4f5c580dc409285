// SHA-256 on Windows through CNG, with bcrypt.dll loaded from System32 on first use.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <utility>

#include "core/files/Sha256.h"
#include "core/win32/SystemError.h"
#include "core/win32/SystemLibrary.h"

namespace files {

namespace {

// The Win32 error an NTSTATUS stands for, so its reason reads like every other
// API's; ntdll is in every process, so looking it up adds no import.
using ToDosError = ULONG(WINAPI*)(NTSTATUS);

ToDosError ToDos() {
  static const auto toDos = win32::Lookup<ToDosError>(GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError");
  return toDos;
}

files::Error StatusError(const char* api, NTSTATUS status) {
  const ToDosError toDos = ToDos();
  DWORD code = toDos ? toDos(status) : static_cast<DWORD>(status);
  return win32::ErrorFromCode(api, code);
}

// The SHA-256 provider, opened once per process on first use and kept to the end;
// a failure to open it is kept too, since a missing bcrypt.dll does not come back.
struct Provider {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  decltype(&BCryptCreateHash) createHash = nullptr;
  decltype(&BCryptHashData) hashData = nullptr;
  decltype(&BCryptFinishHash) finishHash = nullptr;
  decltype(&BCryptDestroyHash) destroyHash = nullptr;
  std::optional<files::Error> error;
};

Provider Open() {
  Provider p;
  HMODULE bcrypt = win32::LoadSystemLibrary(L"bcrypt.dll");
  if (!bcrypt) {
    p.error = win32::LastError("LoadLibraryExW");
    return p;
  }
  auto open = win32::Lookup<decltype(&BCryptOpenAlgorithmProvider)>(bcrypt, "BCryptOpenAlgorithmProvider");
  p.createHash = win32::Lookup<decltype(&BCryptCreateHash)>(bcrypt, "BCryptCreateHash");
  p.hashData = win32::Lookup<decltype(&BCryptHashData)>(bcrypt, "BCryptHashData");
  p.finishHash = win32::Lookup<decltype(&BCryptFinishHash)>(bcrypt, "BCryptFinishHash");
  p.destroyHash = win32::Lookup<decltype(&BCryptDestroyHash)>(bcrypt, "BCryptDestroyHash");
  if (!open || !p.createHash || !p.hashData || !p.finishHash || !p.destroyHash) {
    p.error = win32::ErrorFromCode("GetProcAddress", ERROR_PROC_NOT_FOUND);
    return p;
  }
  if (NTSTATUS status = open(&p.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0); !BCRYPT_SUCCESS(status))
    p.error = StatusError("BCryptOpenAlgorithmProvider", status);
  return p;
}

const Provider& Cng() {
  static const Provider provider = Open();
  return provider;
}

}  // namespace

Result<Sha256> Sha256::Create() {
  const Provider& cng = Cng();
  if (cng.error) return Result<Sha256>::Fail(*cng.error);
  // No object buffer: from Windows 7 on, CNG keeps the hash object itself.
  BCRYPT_HASH_HANDLE handle = nullptr;
  if (NTSTATUS status = cng.createHash(cng.algorithm, &handle, nullptr, 0, nullptr, 0, 0); !BCRYPT_SUCCESS(status))
    return Result<Sha256>::Fail(StatusError("BCryptCreateHash", status));
  return {Sha256(handle), {}};
}

// Only a created hash has a provider, so Cng() is open whenever state_ is set.
void Sha256::Release() {
  if (void* handle = std::exchange(state_, nullptr)) Cng().destroyHash(handle);
}

Status Sha256::Update(const void* data, std::size_t size) {
  if (!state_) return win32::ErrorFromCode("BCryptHashData", ERROR_INVALID_HANDLE);
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  // BCryptHashData takes a ULONG count and does not write to the data.
  while (size > 0) {
    ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    if (NTSTATUS status = Cng().hashData(state_, bytes, piece, 0); !BCRYPT_SUCCESS(status))
      return StatusError("BCryptHashData", status);
    bytes += piece;
    size -= piece;
  }
  return std::nullopt;
}

Result<Digest> Sha256::Final() {
  if (!state_) return Result<Digest>::Fail(win32::ErrorFromCode("BCryptFinishHash", ERROR_INVALID_HANDLE));
  Digest digest{};
  NTSTATUS status = Cng().finishHash(state_, digest.data(), static_cast<ULONG>(digest.size()), 0);
  Release();
  if (!BCRYPT_SUCCESS(status)) return Result<Digest>::Fail(StatusError("BCryptFinishHash", status));
  return {digest, {}};
}

}  // namespace files

namespace win32 {

// Before any worker hashes: the statics above have no guard in this build.
void PrepareHashing() {
  files::ToDos();
  files::Cng();
}

}  // namespace win32
