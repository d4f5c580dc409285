// Random names through CNG, with bcrypt.dll loaded from System32 on first use.
#include "core/win32/files/Random.h"

#include <windows.h>

#include <bcrypt.h>

#include <vector>

#include "core/files/Hex.h"
#include "core/win32/SystemError.h"
#include "core/win32/SystemLibrary.h"

namespace win32 {

files::Result<std::string> RandomHex(std::size_t bytes) {
  using R = files::Result<std::string>;
  static const SystemFunction<decltype(&BCryptGenRandom)> generate{LoadSystemLibrary(L"bcrypt.dll"), "BCryptGenRandom"};
  if (!generate) return R::Fail(ErrorFromCode("GetProcAddress", ERROR_PROC_NOT_FOUND));
  std::vector<UCHAR> random(bytes);
  if (NTSTATUS status = generate(nullptr, random.data(), static_cast<ULONG>(random.size()),
                                 BCRYPT_USE_SYSTEM_PREFERRED_RNG);
      !BCRYPT_SUCCESS(status))
    return R::Fail(ErrorFromCode("BCryptGenRandom", ERROR_GEN_FAILURE));
  std::string hex;
  for (UCHAR byte : random) files::AppendHex(hex, byte, 2);
  return {std::move(hex), {}};
}

}  // namespace win32
