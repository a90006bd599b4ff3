#include <windows.h>

#include <bcrypt.h>
#include <imagehlp.h>
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "online/setup_verification_win.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "online/setup_verification.h"

#include "platform/text/wide_win.h"

namespace qv {

namespace {

// The content type of an RFC 3161 time stamp token.
constexpr char kTimeStampInfo[] = "1.2.840.113549.1.9.16.1.4";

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

// The hash of `data` by the algorithm of object identifier `oid`; empty for one this
// check does not know.
std::vector<BYTE> HashOf(const std::string& oid, const BYTE* data, DWORD size) {
  static constexpr struct {
    const char* Oid;
    const wchar_t* Algorithm;
  } kHashes[] = {{szOID_OIWSEC_sha1, BCRYPT_SHA1_ALGORITHM},
                 {szOID_NIST_sha256, BCRYPT_SHA256_ALGORITHM},
                 {szOID_NIST_sha384, BCRYPT_SHA384_ALGORITHM},
                 {szOID_NIST_sha512, BCRYPT_SHA512_ALGORITHM}};
  for (const auto& h : kHashes) {
    if (oid != h.Oid) continue;
    std::vector<BYTE> hash(64);
    DWORD length = DWORD(hash.size());
    if (!CryptHashCertificate2(h.Algorithm, 0, nullptr, data, size, hash.data(), &length)) break;
    hash.resize(length);
    return hash;
  }
  return {};
}

std::vector<BYTE> MessageParam(HCRYPTMSG message, DWORD param) {
  DWORD size = 0;
  if (!CryptMsgGetParam(message, param, 0, nullptr, &size)) return {};
  std::vector<BYTE> value(size);
  if (!CryptMsgGetParam(message, param, 0, value.data(), &size)) return {};
  value.resize(size);
  return value;
}

const CRYPT_ATTRIBUTE* FindAttribute(const CRYPT_ATTRIBUTES& attributes, const char* oid) {
  for (DWORD i = 0; i < attributes.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& a = attributes.rgAttr[i];
    if (a.pszObjId && std::strcmp(a.pszObjId, oid) == 0 && a.cValue == 1) return &a;
  }
  return nullptr;
}

// The token's signed attributes name the hash of its content, which its signature covers.
bool DigestMatches(const CMSG_SIGNER_INFO& info, std::span<const uint8_t> content) {
  const CRYPT_ATTRIBUTE* digest = FindAttribute(info.AuthAttrs, szOID_PKCS_9_MESSAGE_DIGEST);
  if (!digest || !info.HashAlgorithm.pszObjId) return false;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_OCTET_STRING, digest->rgValue[0].pbData,
                           digest->rgValue[0].cbData, 0, nullptr, nullptr, &size))
    return false;
  std::vector<BYTE> decoded(size);
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_OCTET_STRING, digest->rgValue[0].pbData,
                           digest->rgValue[0].cbData, 0, nullptr, decoded.data(), &size))
    return false;
  const auto* wanted = reinterpret_cast<const CRYPT_DATA_BLOB*>(decoded.data());
  const std::vector<BYTE> hash =
      HashOf(info.HashAlgorithm.pszObjId, content.data(), DWORD(content.size()));
  return !hash.empty() && hash.size() == wanted->cbData &&
         std::equal(hash.begin(), hash.end(), wanted->pbData);
}

FILETIME FileTimeOf(int64_t unixTime) {
  const uint64_t ticks = uint64_t(unixTime + 11644473600LL) * 10000000ULL;
  return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

// What a chain must serve: its certificates' usage, and the system's policy for it (a
// time stamp authority's is the base one with that usage: Wine has no other for it).
struct TChainUse {
  const char* Usage;
  LPCSTR Policy;
};
const TChainUse kCodeSigning{szOID_PKIX_KP_CODE_SIGNING, CERT_CHAIN_POLICY_AUTHENTICODE};
const TChainUse kTimeStamping{szOID_PKIX_KP_TIMESTAMP_SIGNING, CERT_CHAIN_POLICY_BASE};

TSetupCheck ChainCheck(PCCERT_CONTEXT signer, HCERTSTORE extra, const TChainUse& use,
                       const FILETIME* at);

// The certificate's own extension names the usage: one without it counts for every
// usage in the chain check, which RFC 3161 does not allow a time stamp authority.
bool NamesUsage(PCCERT_CONTEXT certificate, const char* usage) {
  DWORD size = 0;
  if (!CertGetEnhancedKeyUsage(certificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &size) ||
      size < sizeof(CERT_ENHKEY_USAGE))
    return false;
  std::vector<BYTE> buffer(size);
  auto* usages = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
  if (!CertGetEnhancedKeyUsage(certificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, usages, &size))
    return false;
  for (DWORD i = 0; i < usages->cUsageIdentifier; ++i) {
    if (std::strcmp(usages->rgpszUsageIdentifier[i], usage) == 0) return true;
  }
  return false;
}

// When the signature with value `signature` was time-stamped, as a trusted time stamp
// authority signed it (RFC 3161): its token's signature, its content's digest, its
// imprint of this signature, and the authority's chain at that time all hold. Nothing
// otherwise, and for a time still to come.
std::optional<FILETIME> TimeStampOf(const CMSG_SIGNER_INFO& signer) {
  const CRYPT_ATTRIBUTE* token = FindAttribute(signer.UnauthAttrs, szOID_RFC3161_counterSign);
  if (!token) return std::nullopt;
  std::unique_ptr<void, TMessageCloser> message(
      CryptMsgOpenToDecode(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, 0, 0, nullptr, nullptr));
  if (!message ||
      !CryptMsgUpdate(message.get(), token->rgValue[0].pbData, token->rgValue[0].cbData, TRUE))
    return std::nullopt;
  const std::vector<BYTE> type = MessageParam(message.get(), CMSG_INNER_CONTENT_TYPE_PARAM);
  if (type.empty() || std::strcmp(reinterpret_cast<const char*>(type.data()), kTimeStampInfo))
    return std::nullopt;
  const std::vector<BYTE> raw = MessageParam(message.get(), CMSG_CONTENT_PARAM);
  const std::span<const uint8_t> content = TimeStampContent(raw);
  const std::optional<TTimeStampInfo> info = ReadTimeStampInfo(content);
  if (!info) return std::nullopt;
  const std::vector<BYTE> imprint =
      HashOf(info->HashAlgorithm, signer.EncryptedHash.pbData, signer.EncryptedHash.cbData);
  if (imprint.empty() || imprint != info->HashedMessage) return std::nullopt;

  const std::vector<BYTE> signerBuffer = MessageParam(message.get(), CMSG_SIGNER_INFO_PARAM);
  if (signerBuffer.empty()) return std::nullopt;
  const auto* authority = reinterpret_cast<const CMSG_SIGNER_INFO*>(signerBuffer.data());
  if (!DigestMatches(*authority, content)) return std::nullopt;
  std::unique_ptr<void, TStoreCloser> store(CertOpenStore(
      CERT_STORE_PROV_MSG, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, 0, message.get()));
  if (!store) return std::nullopt;
  CERT_INFO wanted{};
  wanted.Issuer = authority->Issuer;
  wanted.SerialNumber = authority->SerialNumber;
  std::unique_ptr<const CERT_CONTEXT, TCertFree> certificate(
      CertFindCertificateInStore(store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                 CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
  if (!certificate ||
      !CryptMsgControl(message.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE, certificate->pCertInfo))
    return std::nullopt;
  const FILETIME at = FileTimeOf(info->UnixTime);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  if (CompareFileTime(&at, &now) > 0) return std::nullopt;
  if (!NamesUsage(certificate.get(), kTimeStamping.Usage)) return std::nullopt;
  if (ChainCheck(certificate.get(), store.get(), kTimeStamping, &at) != TSetupCheck::scStarted)
    return std::nullopt;
  return at;
}

// The signer's certificate of the signature read through `file`, with the message's
// store, and the time of its time stamp when it has a trusted one.
TSetupCheck SignerOf(HANDLE file, std::unique_ptr<void, TStoreCloser>& store,
                     std::unique_ptr<const CERT_CONTEXT, TCertFree>& signer,
                     std::optional<FILETIME>& stamped) {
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
  if (!signer) return TSetupCheck::scBadSignature;
  stamped = TimeStampOf(*info);
  return TSetupCheck::scStarted;
}

// The chain to a root this user or machine trusts, for `use`, judged at `at` (now
// when none) as Windows judges a time-stamped signature; a revoked certificate fails,
// an unreachable list does not. scStarted when it holds; a certificate out of its
// validity says so.
TSetupCheck ChainCheck(PCCERT_CONTEXT signer, HCERTSTORE extra, const TChainUse& use,
                       const FILETIME* at) {
  char wanted[64] = {};
  std::strncpy(wanted, use.Usage, sizeof wanted - 1);
  LPSTR usages[] = {wanted};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT raw = nullptr;
  if (!CertGetCertificateChain(nullptr, signer, const_cast<FILETIME*>(at), extra, &para,
                               CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT, nullptr, &raw))
    return TSetupCheck::scUntrusted;
  std::unique_ptr<const CERT_CHAIN_CONTEXT, TChainFree> chain(raw);
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(use.Policy, raw, &policy, &status))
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
  std::optional<FILETIME> stamped;
  if (const TSetupCheck found = SignerOf(file.get(), store, signer, stamped);
      found != TSetupCheck::scStarted)
    return found;
  if (const TSetupCheck chain =
          ChainCheck(signer.get(), store.get(), kCodeSigning, stamped ? &*stamped : nullptr);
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
