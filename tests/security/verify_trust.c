// Asks the system whether a file's Authenticode signature is trusted, or adds a certificate to the machine's trusted roots.
//   verify_trust.exe verify FILE      prints WinVerifyTrust's result; exit 0 when trusted, 1 when not
//   verify_trust.exe add-root FILE    adds the DER certificate to the local machine's Root store; exit 0 when added
#include <windows.h>
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <stdio.h>

static int Verify(const wchar_t* path) {
  WINTRUST_FILE_INFO file = {sizeof file};
  file.pcwszFilePath = path;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_DATA data = {sizeof data};
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;  // a throw-away CA publishes no revocation list
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  LONG status = WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
  printf("WinVerifyTrust: 0x%08lx\n", (unsigned long)status);
  // Wine's policy returns success over a chain to an untrusted root, so the signer's chain is read too.
  DWORD chainErrors = (DWORD)-1;
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
  CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : NULL;
  if (signer && signer->pChainContext) chainErrors = signer->pChainContext->TrustStatus.dwErrorStatus;
  printf("signer's chain: 0x%08lx\n", (unsigned long)chainErrors);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
  return status == ERROR_SUCCESS && chainErrors == CERT_TRUST_NO_ERROR ? 0 : 1;
}

static int AddRoot(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    printf("CreateFileW: %lu\n", GetLastError());
    return 1;
  }
  static BYTE der[65536];
  DWORD size = 0;
  BOOL read = ReadFile(file, der, sizeof der, &size, NULL);
  CloseHandle(file);
  if (!read) {
    printf("ReadFile: %lu\n", GetLastError());
    return 1;
  }
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!root) {
    printf("CertOpenStore: %lu\n", GetLastError());
    return 1;
  }
  BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der, size, CERT_STORE_ADD_REPLACE_EXISTING, NULL);
  if (!added) printf("CertAddEncodedCertificateToStore: 0x%08lx\n", GetLastError());
  CertCloseStore(root, 0);
  return added ? 0 : 1;
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && !wcscmp(argv[1], L"verify")) return Verify(argv[2]);
  if (argc == 3 && !wcscmp(argv[1], L"add-root")) return AddRoot(argv[2]);
  fprintf(stderr, "usage: verify_trust.exe verify FILE | add-root CERT.der\n");
  return 2;
}
