// Little-endian 16- and 32-bit words inside the pages of the clustered file's data and index files, read and
// written through memcpy, so that a word may lie at any address of a mapped page.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "the page words are stored in the machine's byte order");

template <class T>
T QmGetPageWord(const char* bytes) noexcept {
  static_assert(std::is_integral_v<T>);
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T>
void QmPutPageWord(char* bytes, T value) noexcept {
  static_assert(std::is_integral_v<T>);
  std::memcpy(bytes, &value, sizeof value);
}
