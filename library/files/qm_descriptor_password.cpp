#include "library/files/qm_descriptor_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "QmFile";
constexpr const char* kKeyVariable = "ORBALUX_DESCRIPTOR_KEY";
constexpr const char* kDefaultKeyText = "Orbalux descriptor key, form 1";
constexpr unsigned char kForm = 1;
constexpr size_t kSaltSize = 16;
constexpr size_t kDigestSize = 32;
constexpr size_t kVerifierSize = 1 + kSaltSize + kDigestSize;
constexpr int kIterations = 100000;

const char* KeyText() {
  const char* text = std::getenv(kKeyVariable);
  return text != nullptr && text[0] != '\0' ? text : kDefaultKeyText;
}

std::array<unsigned char, kDigestSize> Derive(const char* password, const unsigned char* salt) {
  const char* keyText = KeyText();
  const char* text = password != nullptr ? password : "";
  std::array<unsigned char, kDigestSize> keyed{};
  unsigned int keyedLength = 0;
  std::array<unsigned char, kDigestSize> derived{};
  const bool done =
      HMAC(EVP_sha256(), keyText, static_cast<int>(std::strlen(keyText)), reinterpret_cast<const unsigned char*>(text),
           std::strlen(text), keyed.data(), &keyedLength) != nullptr &&
      keyedLength == kDigestSize &&
      PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(keyed.data()), static_cast<int>(keyed.size()), salt,
                        static_cast<int>(kSaltSize), kIterations, EVP_sha256(), static_cast<int>(derived.size()),
                        derived.data()) == 1;
  OPENSSL_cleanse(keyed.data(), keyed.size());
  if (!done) {
    QmException::Throw("Could not compute the password verifier", kClassName);
  }
  return derived;
}

}  // namespace

std::vector<unsigned char> QmMakePasswordVerifier(const char* password) try {
  std::vector<unsigned char> verifier(kVerifierSize);
  verifier[0] = kForm;
  if (RAND_bytes(verifier.data() + 1, static_cast<int>(kSaltSize)) != 1) {
    QmException::Throw("Could not obtain random bytes for the password verifier", kClassName);
  }
  const std::array<unsigned char, kDigestSize> derived = Derive(password, verifier.data() + 1);
  std::memcpy(verifier.data() + 1 + kSaltSize, derived.data(), derived.size());
  return verifier;
}
QM_TRAIL_STD("QmMakePasswordVerifier()", kClassName)

bool QmCheckPasswordVerifier(const std::vector<unsigned char>& verifier, const char* password) try {
  if (verifier.size() != kVerifierSize || verifier[0] != kForm) {
    QmException::Throw("The stored password is not in a form this library can check", kClassName);
  }
  const std::array<unsigned char, kDigestSize> derived = Derive(password, verifier.data() + 1);
  return CRYPTO_memcmp(derived.data(), verifier.data() + 1 + kSaltSize, derived.size()) == 0;
}
QM_TRAIL_STD("QmCheckPasswordVerifier()", kClassName)
