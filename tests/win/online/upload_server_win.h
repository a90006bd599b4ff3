/*
 * Connects the online tests to the loopback server. TUploadServerSuite finds the server's state
 * file through an environment variable, reads the ports, CA path and client ID from it into the
 * static Server, then trusts the CA through a TTrustedRoot. Control and the tests can use Server
 * only after that set-up. The trusted root is a registry entry that outlives the process unless
 * removed, so its lifetime is tied to FRoot, which the suite's teardown resets.
 */
#pragma once
// The loopback test server started by CTest (tools/upload_server): its ports, and its
// test CA trusted in this Wine prefix's user root store for as long as a suite runs.

#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/http/http_client_win.h"
#include "platform/text/wide_win.h"

namespace qv::test {

struct TUploadServer {
  int Port = 0;
  int RoguePort = 0;
  std::string CAFile;
  std::string ClientID;
  std::string Host() const { return "127.0.0.1:" + std::to_string(Port); }
  std::string RogueHost() const { return "127.0.0.1:" + std::to_string(RoguePort); }
};

// Wine maps drive Z: to the Unix root by default, so /tmp/ca.pem becomes Z:/tmp/ca.pem. Other
// paths, the empty one included, pass unchanged.
inline std::string UnixToWine(std::string path) {
  return !path.empty() && path[0] == '/' ? "Z:" + path : path;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Scans flat JSON text without decoding escapes. The quote before the key keeps port from matching
// inside rogue_port. In {"port": 8443, the key is found at 1, the search for the value starts at 1
// + 4 + 3 = 8, skips the space and ends at the comma, giving 8443. A missing key gives an empty
// string.
inline std::string JsonValue(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return {};
  size_t start = json.find_first_not_of(" \"", at + key.size() + 3);
  const size_t end = json.find_first_of(",}\"", start);
  return json.substr(start, end - start);
}

// A CA trusted in this Wine prefix's user root store for as long as the object lives.
class TTrustedRoot {
 public:
  explicit TTrustedRoot(const std::string& pem) {
    DWORD size = 0;
    CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                         nullptr);
    std::string der(size, '\0');
    CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER,
                         reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr);
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    PCCERT_CONTEXT added = nullptr;
    // Replacing lets a certificate left by an earlier run be added again, so its thumbprint is
    // still recorded for removal. On failure FThumbprint stays empty and the destructor deletes
    // nothing.
    if (store && CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                  reinterpret_cast<const BYTE*>(der.data()), size,
                                                  CERT_STORE_ADD_REPLACE_EXISTING, &added)) {
      BYTE hash[20];
      DWORD hashSize = sizeof hash;
      CertGetCertificateContextProperty(added, CERT_SHA1_HASH_PROP_ID, hash, &hashSize);
      static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
      for (DWORD i = 0; i < hashSize; ++i) {
        // High half first, in capitals: byte 0xA7 adds A7, so 20 bytes give the 40 digits that
        // name the registry key.
        FThumbprint += kHex[hash[i] >> 4];
        FThumbprint += kHex[hash[i] & 15];
      }
      CertFreeCertificateContext(added);
    }
    if (store) CertCloseStore(store, 0);
  }
  ~TTrustedRoot() {
    // Deleting through the store leaves the key behind under Wine.
    if (!FThumbprint.empty())
      RegDeleteKeyW(
          HKEY_CURRENT_USER,
          (L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" + FThumbprint).c_str());
  }
  // A copy's destructor would remove the key while the other object still counts on it.
  TTrustedRoot(const TTrustedRoot&) = delete;
  TTrustedRoot& operator=(const TTrustedRoot&) = delete;
  bool Trusted() const { return !FThumbprint.empty(); }

 private:
  std::wstring FThumbprint;
};

// Reads state.json from $QV_UPLOAD_SERVER_DIR; trusts the CA until the suite ends.
class TUploadServerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* dir = std::getenv("QV_UPLOAD_SERVER_DIR");
    ASSERT_NE(dir, nullptr) << "the test server fixture did not run";
    const std::string state = ReadText(UnixToWine(std::string(dir) + "/state.json"));
    ASSERT_FALSE(state.empty()) << "no server state in " << dir;
    Server.Port = std::stoi(JsonValue(state, "port"));
    Server.RoguePort = std::stoi(JsonValue(state, "rogue_port"));
    Server.CAFile = UnixToWine(JsonValue(state, "ca"));
    Server.ClientID = JsonValue(state, "client_id");
    FRoot = std::make_unique<TTrustedRoot>(ReadText(Server.CAFile));
    ASSERT_TRUE(FRoot->Trusted()) << "the test CA could not be trusted";
  }
  // The old root must go before another suite sets one: assigning over a live root would add the
  // certificate first and then run the old destructor, deleting the same key.
  static void TearDownTestSuite() { FRoot.reset(); }

  // A control request to the trusted server.
  static std::string Control(const std::string& method, const std::string& path,
                             const std::string& body = {}) {
    THttpClientWin http("qv-test");
    THttpRequest request;
    request.Method = method;
    request.Host = Server.Host();
    request.Path = path;
    request.Body = body;
    return http.Send(request, {}).Body;
  }
  // A derived fixture with its own SetUp must call this one to keep the reset.
  void SetUp() override { Control("POST", "/reset"); }

  static inline TUploadServer Server;
  static inline std::unique_ptr<TTrustedRoot> FRoot;
};

}  // namespace qv::test
