// The library's keyed record scramble (QmFileRecord::Encrypt and Decrypt).
//
// A length-preserving keyed permutation of the bytes: a balanced Feistel network of four rounds over the two
// halves of the buffer (the left half has length / 2 bytes). Round r XORs one half with a keystream drawn from the
// other half: the keystream is AES-256-CTR (zero counter block) under the key HMAC-SHA256(round key, other half),
// and round key r is HMAC-SHA256(key text, "QmFileRecord scramble round " r). Rounds 0 and 2 change the right half,
// rounds 1 and 3 the left one; Decrypt runs the same rounds in reverse order. Four rounds make every output byte
// depend on every input byte, so records with a common beginning do not show it.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "library/files/qm_file_record.h"

namespace {

constexpr const char* kClass = "QmFileRecord";
constexpr int kRounds = 4;
using Digest = std::array<unsigned char, 32>;

// Wipes a key when it goes out of scope.
struct SecretDigest {
  Digest bytes{};
  ~SecretDigest() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

void Hmac(const void* key, size_t keyLength, const unsigned char* data, size_t dataLength, Digest& out) {
  static const unsigned char kNothing = 0;
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key, static_cast<int>(keyLength), dataLength > 0 ? data : &kNothing, dataLength, out.data(),
           &length) == nullptr ||
      length != out.size()) {
    QmException::Throw("The record scramble could not compute its keys", kClass);
  }
}

void RoundKey(const char* key, int round, Digest& out) {
  const std::string label = "QmFileRecord scramble round " + std::to_string(round);
  Hmac(key, std::strlen(key), reinterpret_cast<const unsigned char*>(label.data()), label.size(), out);
}

// target ^= the keystream drawn from source under roundKey.
void XorKeystream(const Digest& roundKey, const unsigned char* source, size_t sourceLength, unsigned char* target,
                  size_t targetLength) {
  if (targetLength == 0) {
    return;
  }
  SecretDigest streamKey;
  Hmac(roundKey.data(), roundKey.size(), source, sourceLength, streamKey.bytes);
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                &EVP_CIPHER_CTX_free);
  const unsigned char counter[16] = {};
  int written = 0;
  if (context == nullptr ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, streamKey.bytes.data(), counter) != 1 ||
      EVP_EncryptUpdate(context.get(), target, &written, target, static_cast<int>(targetLength)) != 1 ||
      static_cast<size_t>(written) != targetLength) {
    QmException::Throw("The record scramble could not run its cipher", kClass);
  }
}

void Scramble(void* buffer, uint16_t length, const char* key, bool forward) {
  if (buffer == nullptr || key == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClass);
  }
  if (key[0] == '\0') {
    QmException::Throw("The scramble key text is empty", kClass);
  }
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  const size_t leftLength = length / 2;
  unsigned char* left = bytes;
  unsigned char* right = bytes + leftLength;
  const size_t rightLength = length - leftLength;
  for (int step = 0; step < kRounds; ++step) {
    const int round = forward ? step : kRounds - 1 - step;
    SecretDigest roundKey;
    RoundKey(key, round, roundKey.bytes);
    if (round % 2 == 0) {
      XorKeystream(roundKey.bytes, left, leftLength, right, rightLength);
    } else {
      XorKeystream(roundKey.bytes, right, rightLength, left, leftLength);
    }
  }
}

}  // namespace

void QmFileRecord::Encrypt(void* buffer, uint16_t length, const char* key) try { Scramble(buffer, length, key, true); }
QM_TRAIL("Encrypt()", kClass)

void QmFileRecord::Decrypt(void* buffer, uint16_t length, const char* key) try { Scramble(buffer, length, key, false); }
QM_TRAIL("Decrypt()", kClass)
