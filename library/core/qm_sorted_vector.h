// Vectors kept in order by a Less and an Equal predicate object, the predicates themselves, and the comparison
// callbacks for sorted arrays of 4-byte elements.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "library/core/qm_vector.h"

// Orders elements by T's operator<; pointers to T by the objects they point to.
template <class T>
struct QmPredicateLess {
  bool operator()(const T& a, const T& b) const { return a < b; }
  bool operator()(const T* a, const T* b) const { return *a < *b; }
};

// Orders const char * elements by their texts, byte by byte as unsigned values.
template <>
struct QmPredicateLess<char> {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Matches elements by T's operator==; pointers to T by the objects they point to.
template <class T>
struct QmPredicateEqual {
  bool operator()(const T& a, const T& b) const { return a == b; }
  bool operator()(const T* a, const T* b) const { return *a == *b; }
};

template <>
struct QmPredicateEqual<char> {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};

// Calls the member function Member of the first object with the second as its argument.
template <class T, auto Member>
struct QmPredicateMbrPtr {
  bool operator()(const T& a, const T& b) const {
    if constexpr (std::is_invocable_v<decltype(Member), const T&, const T&>) {
      return std::invoke(Member, a, b);
    } else {
      return std::invoke(Member, a, &b);
    }
  }
  bool operator()(const T* a, const T* b) const { return (*this)(*a, *b); }
};

// B is the base vector (QmVector<T> or a QmPointerVector); elements are kept ordered by Less. All access other than
// Add and Find is the base vector's, and must not break the order.
template <class T, class B, class Less, class Equal>
class QmSortedVector : public B {
 public:
  explicit QmSortedVector(Less less = Less(), Equal equal = Equal())
      : less_(std::move(less)), equal_(std::move(equal)) {}

  // Inserts item in front of the first element that is not Less than it (so in front of equal ones) and returns
  // its position.
  int32_t Add(const T& item) {
    const int32_t position = SearchPosition(item);
    this->insert(this->begin() + position, item);
    return position;
  }

  // The position of an element Equal to item, or -1.
  int32_t Find(const T& item) const {
    const int32_t position = SearchPosition(item);
    if (position < static_cast<int32_t>(this->size()) && equal_(*(this->begin() + position), item)) {
      return position;
    }
    return -1;
  }

 protected:
  // Binary search for the first position whose element is not Less than item.
  int32_t SearchPosition(const T& item) const {
    int32_t first = 0;
    int32_t count = static_cast<int32_t>(this->size());
    while (count > 0) {
      const int32_t half = count / 2;
      if (less_(*(this->begin() + first + half), item)) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    return first;
  }

 private:
  Less less_;
  Equal equal_;
};

// Callbacks for sorted arrays of 4-byte elements; each returns -1, 0 or 1.
// Signed 32-bit integers in ascending order.
int QmCompareInt32(const void* first, const void* second);
// Pointers to zero-terminated texts, compared byte by byte as unsigned values (a proper prefix comes first).
int QmCompareCStringPtr(const void* first, const void* second);
