// The Password value of a .qds descriptor. The descriptor never holds the password, scrambled or otherwise: it
// holds a salted one-way verifier from which the password cannot be recovered, keyed with the library's
// descriptor key text so that a verifier made under another key does not match.
//
// Verifier bytes: a form byte (1), 16 random salt bytes, then 32 bytes of PBKDF2-HMAC-SHA256 over
// HMAC-SHA256(key text, password) with the salt and 100000 iterations. The descriptor stores them as upper-case
// hexadecimal pairs.
//
// The key text is a setting: the environment variable ORBALUX_DESCRIPTOR_KEY when it is set and not empty,
// otherwise the library's fixed default. The password itself is never logged or shown.
#pragma once

#include <cstdint>
#include <vector>

// A new verifier of password (a fresh salt each time).
std::vector<unsigned char> QmMakePasswordVerifier(const char* password);
// Whether verifier was made from password under the current key text. A verifier of another form or length raises
// "The stored password is not in a form this library can check".
bool QmCheckPasswordVerifier(const std::vector<unsigned char>& verifier, const char* password);
