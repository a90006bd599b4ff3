#include <windows.h>

#include <bcrypt.h>
#include <imagehlp.h>
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "online/setup_verification_win.h"

#include <cctype>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/text/wide_win.h"

namespace qv {

namespace {

struct THandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using TFileHandle = std::unique_ptr<void, THandleCloser>;

struct TStoreCloser {
  void operator()(HCERTSTORE s) const { CertCloseStore(s, 0); }
};
struct TMessageCloser {
  void operator()(HCRYPTMSG m) const { CryptMsgClose(m); }
};
struct TCertFree {
  void operator()(PCCERT_CONTEXT c) const { CertFreeCertificateContext(c); }
};
struct TChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT c) const { CertFreeCertificateChain(c); }
};

// The embedded signature as the system sees it (Wine passes untrusted signers here).
TSetupCheck VerifyTrust(HANDLE file, const std::wstring& path) {
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path.c_str();
  fileInfo.hFile = file;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;  // the chain check below asks for revocation
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  if (result == 0) return TSetupCheck::scStarted;
  if (result == LONG(TRUST_E_NOSIGNATURE) || result == LONG(TRUST_E_SUBJECT_FORM_UNKNOWN) ||
      result == LONG(TRUST_E_PROVIDER_UNKNOWN))
    return TSetupCheck::scNoSignature;
  if (result == LONG(CERT_E_UNTRUSTEDROOT) || result == LONG(CERT_E_CHAINING) ||
      result == LONG(TRUST_E_EXPLICIT_DISTRUST))
    return TSetupCheck::scUntrusted;
  if (result == LONG(CERT_E_EXPIRED)) return TSetupCheck::scNotTimeValid;
  return TSetupCheck::scBadSignature;
}

// The signer's certificate of the signature read through `file`, with the message's store.
TSetupCheck SignerOf(HANDLE file, std::unique_ptr<void, TStoreCloser>& store,
                     std::unique_ptr<const CERT_CONTEXT, TCertFree>& signer) {
  DWORD length = 0;
  ImageGetCertificateData(file, 0, nullptr, &length);
  if (length <= offsetof(WIN_CERTIFICATE, bCertificate)) return TSetupCheck::scNoSignature;
  auto certificate = std::make_unique<BYTE[]>(length);
  auto* entry = reinterpret_cast<WIN_CERTIFICATE*>(certificate.get());
  if (!ImageGetCertificateData(file, 0, entry, &length) || entry->dwLength > length ||
      entry->dwLength <= offsetof(WIN_CERTIFICATE, bCertificate))
    return TSetupCheck::scNoSignature;
  CERT_BLOB blob{DWORD(entry->dwLength - offsetof(WIN_CERTIFICATE, bCertificate)),
                 entry->bCertificate};
  HCERTSTORE rawStore = nullptr;
  HCRYPTMSG rawMessage = nullptr;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &rawStore,
                        &rawMessage, nullptr))
    return TSetupCheck::scBadSignature;
  store.reset(rawStore);
  std::unique_ptr<void, TMessageCloser> message(rawMessage);
  DWORD size = 0;
  if (!CryptMsgGetParam(rawMessage, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size))
    return TSetupCheck::scBadSignature;
  auto buffer = std::make_unique<BYTE[]>(size);
  if (!CryptMsgGetParam(rawMessage, CMSG_SIGNER_INFO_PARAM, 0, buffer.get(), &size))
    return TSetupCheck::scBadSignature;
  const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.get());
  CERT_INFO wanted{};
  wanted.Issuer = info->Issuer;
  wanted.SerialNumber = info->SerialNumber;
  signer.reset(CertFindCertificateInStore(rawStore, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                          CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
  return signer ? TSetupCheck::scStarted : TSetupCheck::scBadSignature;
}

// The chain to a root this user or machine trusts, for code signing, under the
// Authenticode policy; a revoked certificate fails, an unreachable list does not.
// scStarted when it holds; a certificate out of its validity says so.
TSetupCheck ChainCheck(PCCERT_CONTEXT signer, HCERTSTORE extra) {
  char codeSigning[] = szOID_PKIX_KP_CODE_SIGNING;
  LPSTR usages[] = {codeSigning};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT raw = nullptr;
  if (!CertGetCertificateChain(nullptr, signer, nullptr, extra, &para,
                               CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT, nullptr, &raw))
    return TSetupCheck::scUntrusted;
  std::unique_ptr<const CERT_CHAIN_CONTEXT, TChainFree> chain(raw);
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, raw, &policy, &status))
    return TSetupCheck::scUntrusted;
  if (status.dwError == DWORD(CERT_E_EXPIRED) ||
      (raw->TrustStatus.dwErrorStatus & CERT_TRUST_IS_NOT_TIME_VALID))
    return TSetupCheck::scNotTimeValid;
  return status.dwError == 0 && (raw->TrustStatus.dwErrorStatus & CERT_TRUST_IS_UNTRUSTED_ROOT) == 0
             ? TSetupCheck::scStarted
             : TSetupCheck::scUntrusted;
}

std::string NameToText(const CERT_NAME_BLOB& name, DWORD order) {
  const DWORD flags = CERT_X500_NAME_STR | order;
  const DWORD size =
      CertNameToStrW(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(&name), flags, nullptr, 0);
  std::wstring text(size, L'\0');
  CertNameToStrW(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(&name), flags, text.data(), size);
  text.resize(size ? size - 1 : 0);
  return FromWide(text);
}

// "AB:CD …" or "abcd…": the hexadecimal digits alone, empty when anything else is there.
std::string ThumbprintDigits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    digits += char(std::toupper(static_cast<unsigned char>(c)));
  }
  return digits;
}

std::string HexOf(const BYTE* bytes, DWORD size) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (DWORD i = 0; i < size; ++i) {
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

// The configured publisher is the signer certificate itself (its SHA-1 or SHA-256
// thumbprint) or its whole subject ("CN=…, O=…, C=…", in either order): a name that
// only shares the common name, as any certificate authority may issue, is not it.
bool IsConfiguredPublisher(PCCERT_CONTEXT signer, const std::string& publisher) {
  const std::string digits = ThumbprintDigits(publisher);
  if (digits.size() == 40) {
    BYTE hash[20];
    DWORD size = sizeof hash;
    return CertGetCertificateContextProperty(signer, CERT_SHA1_HASH_PROP_ID, hash, &size) &&
           HexOf(hash, size) == digits;
  }
  if (digits.size() == 64) {
    BYTE hash[32];
    DWORD size = sizeof hash;
    return CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, signer->pbCertEncoded,
                                 signer->cbCertEncoded, hash, &size) &&
           HexOf(hash, size) == digits;
  }
  const std::wstring wide = ToWide(publisher);
  DWORD size = 0;
  if (wide.empty() || !CertStrToNameW(X509_ASN_ENCODING, wide.c_str(), CERT_X500_NAME_STR, nullptr,
                                      nullptr, &size, nullptr))
    return false;
  auto encoded = std::make_unique<BYTE[]>(size);
  if (!CertStrToNameW(X509_ASN_ENCODING, wide.c_str(), CERT_X500_NAME_STR, nullptr, encoded.get(),
                      &size, nullptr))
    return false;
  // Both sides through the same printer, so quoting and spacing do not matter.
  const std::string wanted = NameToText(CERT_NAME_BLOB{size, encoded.get()}, 0);
  const CERT_NAME_BLOB& subject = signer->pCertInfo->Subject;
  return wanted == NameToText(subject, 0) ||
         wanted == NameToText(subject, CERT_NAME_STR_REVERSE_FLAG);
}

}  // namespace

TSetupCheck VerifyAndStartSetup(const std::string& fileName, int64_t expectedSize,
                                const std::string& publisher, const std::string& parameters) {
  const std::wstring path = ToWide(fileName);
  // Shared for reading only: no writer, no rename, no delete until the start is done.
  TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    return TSetupCheck::scCannotOpen;
  }
  LARGE_INTEGER size{};
  // A size that was never announced has nothing to be compared with.
  if (!GetFileSizeEx(file.get(), &size) || (expectedSize >= 0 && size.QuadPart != expectedSize))
    return TSetupCheck::scSizeMismatch;
  if (const TSetupCheck trust = VerifyTrust(file.get(), path); trust != TSetupCheck::scStarted)
    return trust;
  std::unique_ptr<void, TStoreCloser> store;
  std::unique_ptr<const CERT_CONTEXT, TCertFree> signer;
  if (const TSetupCheck found = SignerOf(file.get(), store, signer);
      found != TSetupCheck::scStarted)
    return found;
  if (const TSetupCheck chain = ChainCheck(signer.get(), store.get());
      chain != TSetupCheck::scStarted)
    return chain;
  if (!IsConfiguredPublisher(signer.get(), publisher)) return TSetupCheck::scOtherPublisher;

  const std::wstring wideParameters = ToWide(parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = path.c_str();
  info.lpParameters = wideParameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return TSetupCheck::scStartFailed;
  if (info.hProcess) CloseHandle(info.hProcess);
  return TSetupCheck::scStarted;
}

}  // namespace qv
