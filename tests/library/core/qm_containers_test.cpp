#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/core/qm_memory.h"
#include "library/core/qm_polymorph.h"
#include "library/core/qm_sorted_vector.h"
#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"
#include "tests/support/qm_test_support.h"

using qm_test::Raised;

namespace {

// Counts live instances so that tests can see which objects a container deleted.
struct Tracked : QmArrayPointerObject {
  explicit Tracked(int value) : value(value) { ++live; }
  Tracked(const Tracked& other) : QmArrayPointerObject(other), value(other.value) { ++live; }
  ~Tracked() override { --live; }
  int value;
  static inline int live = 0;
};

// A polymorphic family duplicated by Clone: the copy keeps the dynamic type.
struct Shape : QmArrayPointerObject {
  explicit Shape(int size) : size(size) {}
  virtual std::unique_ptr<Shape> Clone() const { return std::make_unique<Shape>(*this); }
  virtual const char* Name() const { return "shape"; }
  int size;
};

struct Square : Shape {
  explicit Square(int size) : Shape(size) {}
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<Square>(*this); }
  const char* Name() const override { return "square"; }
};

struct ThrowsOnCopy {
  ThrowsOnCopy() = default;
  ThrowsOnCopy(const ThrowsOnCopy&) { throw std::runtime_error("copy failed"); }
};

TEST(QmVector, CheckedAccessCountsFromTheLowerBound) {
  QmVector<int> v = {10, 20, 30};
  v.SetLowerBound(1);
  EXPECT_EQ(v[1], 10);
  EXPECT_EQ(v[3], 30);
  v[2] = 21;
  EXPECT_EQ(v.at(1), 21);

  QmException e = Raised([&] { v[0]; });
  EXPECT_STREQ(e.GetErrorMessage(), "Index 0 out of range; array is from 1 to 3");
  EXPECT_STREQ(e.GetClassName(), "QmVector");
  EXPECT_STREQ(e.GetCallpath(), "");
  EXPECT_STREQ(Raised([&] { v[4]; }).GetErrorMessage(), "Index 4 out of range; array is from 1 to 3");

  const QmVector<int> copy(v);
  EXPECT_EQ(copy.GetLowerBound(), 1);
  EXPECT_EQ(copy[3], 30);

  const QmVector<bool> empty;
  EXPECT_STREQ(Raised([&] { empty[0]; }).GetErrorMessage(), "Index 0 out of range; array is from 0 to -1");
}

TEST(QmVector, AllocatesThroughTheCheckedAllocator) {
  QmReleaseMemoryReserve();
  QmVector<int> v;
  v.push_back(1);
  EXPECT_TRUE(QmHoldsMemoryReserve());

  // More than a 32-bit byte count can ask for is an allocation failure of the library's kind.
  try {
    v.reserve(static_cast<size_t>(std::numeric_limits<int32_t>::max()));
    FAIL() << "no exception";
  } catch (const std::bad_alloc&) {
  }
  EXPECT_THROW(QmAllocator<double>().allocate(std::numeric_limits<size_t>::max() / 16), QmException);
  EXPECT_EQ(v.size(), 1u);
}

TEST(QmLineVector, HoldsItsElementsOnCacheLinesOfTheirOwn) {
  for (const size_t count : {1, 16, 17, 1000}) {
    QmLineVector<int32_t> v(count, 7);
    v.push_back(8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % kQmCacheLine, 0U) << count;
    EXPECT_EQ(v[count - 1], 7);
    EXPECT_EQ(v[count], 8);
  }
  EXPECT_THROW(QmLineAllocator<double>().allocate(std::numeric_limits<size_t>::max() / 16), QmException);
}

TEST(QmPointerVector, DeletesWhatItErasesAndHolds) {
  Tracked::live = 0;
  {
    QmPointerVector<Tracked> v;
    for (int i = 0; i < 6; ++i) {
      v.push_back(new Tracked(i));
    }
    v.push_back(nullptr);
    EXPECT_EQ(Tracked::live, 6);

    v.erase(v.begin());  // deletes 0
    EXPECT_EQ(Tracked::live, 5);
    v.erase(v.begin(), v.begin() + 2);  // deletes 1 and 2
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(v.front()->value, 3);
    v.pop_back();  // the null pointer
    v.pop_back();  // deletes 5
    EXPECT_EQ(Tracked::live, 2);
    v.resize(1);  // deletes 4
    EXPECT_EQ(Tracked::live, 1);

    // The owner takes an object out by clearing its slot first.
    Tracked* taken = v.front();
    v.front() = nullptr;
    v.clear();
    EXPECT_EQ(Tracked::live, 1);
    delete taken;

    v.push_back(new Tracked(7));
    v.push_back(nullptr);
    QmPointerVector<Tracked> moved(std::move(v));
    EXPECT_EQ(moved.size(), 2u);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(QmPointerVector, CopyDuplicatesByCloneOrCopyConstruction) {
  Tracked::live = 0;
  {
    QmPointerVector<Tracked> plain;
    plain.push_back(new Tracked(1));
    plain.push_back(nullptr);
    QmPointerVector<Tracked> plainCopy;
    plainCopy.Copy(plain);
    ASSERT_EQ(plainCopy.size(), 2u);
    EXPECT_NE(plainCopy[0], plain[0]);
    EXPECT_EQ(plainCopy[0]->value, 1);
    EXPECT_EQ(plainCopy[1], nullptr);
    plain.Copy(plain);  // duplicates what it held at the start
    EXPECT_EQ(plain.size(), 4u);
    EXPECT_EQ(Tracked::live, 3);
  }
  EXPECT_EQ(Tracked::live, 0);

  QmPointerVector<Shape> shapes;
  shapes.push_back(new Square(2));
  shapes.push_back(new Shape(3));
  QmPointerVector<Shape> copies;
  copies.Copy(shapes);
  EXPECT_STREQ(copies[0]->Name(), "square");
  EXPECT_STREQ(copies[1]->Name(), "shape");
  EXPECT_EQ(copies[0]->size, 2);

  QmPointerVector<ThrowsOnCopy> throwing;
  throwing.push_back(new ThrowsOnCopy);
  QmPointerVector<ThrowsOnCopy> target;
  const QmException e = Raised([&] { target.Copy(throwing); });
  EXPECT_STREQ(e.GetErrorMessage(), "copy failed");
  EXPECT_STREQ(e.GetClassName(), "QmPointerVector");
  EXPECT_STREQ(e.GetCallpath(), "Copy() of QmPointerVector");
  EXPECT_TRUE(target.empty());
}

using SortedStrings =
    QmSortedVector<QmString*, QmPointerVector<QmString>, QmPredicateLess<QmString>, QmPredicateEqual<QmString>>;

TEST(QmSortedVector, AddsInFrontOfEqualsAndFinds) {
  SortedStrings sorted;
  auto* firstB = new QmString("b");
  auto* secondB = new QmString("b");
  EXPECT_EQ(sorted.Add(firstB), 0);
  EXPECT_EQ(sorted.Add(new QmString("a")), 0);
  EXPECT_EQ(sorted.Add(new QmString("c")), 2);
  EXPECT_EQ(sorted.Add(secondB), 1);
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(*sorted[0], "a");
  EXPECT_EQ(sorted[1], secondB);
  EXPECT_EQ(sorted[2], firstB);
  EXPECT_EQ(*sorted[3], "c");

  QmString c("c");
  QmString bb("bb");
  QmString d("d");
  QmString b("b");
  EXPECT_EQ(sorted.Find(&c), 3);
  EXPECT_EQ(sorted.Find(&b), 1);
  EXPECT_EQ(sorted.Find(&bb), -1);  // the search stops inside the vector, at "c"
  EXPECT_EQ(sorted.Find(&d), -1);
}

// A predicate with state: the order it gives depends on the object the vector holds.
struct ByRemainder {
  int modulus = 10;
  bool operator()(int a, int b) const { return a % modulus < b % modulus; }
};
struct SameRemainder {
  int modulus = 10;
  bool operator()(int a, int b) const { return a % modulus == b % modulus; }
};

TEST(QmSortedVector, PredicatesKeepTheirState) {
  QmSortedVector<int, QmVector<int>, ByRemainder, SameRemainder> sorted(ByRemainder{3}, SameRemainder{3});
  for (int value : {5, 3, 7, 4}) {
    sorted.Add(value);
  }
  EXPECT_EQ(sorted, (QmVector<int>{3, 4, 7, 5}));
  EXPECT_EQ(sorted.Find(10), 1);  // 10 % 3 == 1, first of 4 and 7
  EXPECT_EQ(sorted.Find(6), 0);
}

struct Named {
  std::string name;
  bool NameIsLess(const Named& other) const { return name < other.name; }
  bool NameIsEqual(const Named& other) const { return name == other.name; }
};

TEST(QmSortedVector, TextsAndMemberPredicates) {
  QmSortedVector<const char*, QmVector<const char*>, QmPredicateLess<char>, QmPredicateEqual<char>> texts;
  for (const char* text : {"pear", "apple", "Zebra", "app"}) {
    texts.Add(text);
  }
  EXPECT_STREQ(texts[0], "Zebra");
  EXPECT_STREQ(texts[1], "app");
  EXPECT_STREQ(texts[3], "pear");
  EXPECT_EQ(texts.Find("apple"), 2);

  Named b{"b"};
  Named a{"a"};
  Named probe{"b"};
  QmSortedVector<Named*, QmVector<Named*>, QmPredicateMbrPtr<Named, &Named::NameIsLess>,
                 QmPredicateMbrPtr<Named, &Named::NameIsEqual>>
      named;
  named.Add(&b);
  named.Add(&a);
  EXPECT_EQ(named[0], &a);
  EXPECT_EQ(named.Find(&probe), 1);
}

TEST(QmPolymorph, CopiesAreIndependentClones) {
  Tracked::live = 0;
  {
    const Tracked original(5);
    QmPolymorph<Tracked> held(original);
    QmPolymorph<Tracked> copy(held);
    EXPECT_NE(copy.Get(), held.Get());
    copy->value = 6;
    EXPECT_EQ(held->value, 5);
    QmPolymorph<Tracked> assigned;
    EXPECT_EQ(assigned.Get(), nullptr);
    assigned = copy;
    EXPECT_EQ(assigned->value, 6);
    EXPECT_EQ(Tracked::live, 4);
  }
  EXPECT_EQ(Tracked::live, 0);

  const QmPolymorph<Shape> square{Square(4)};
  const QmPolymorph<Shape> copy(square);
  EXPECT_STREQ(copy->Name(), "square");
}

TEST(QmCompare, CallbacksForSortedArrays) {
  const int32_t small = -5;
  const int32_t large = 7;
  EXPECT_EQ(QmCompareInt32(&small, &large), -1);
  EXPECT_EQ(QmCompareInt32(&large, &small), 1);
  EXPECT_EQ(QmCompareInt32(&large, &large), 0);

  const char* a = "abc";
  const char* b = "abd";
  const char* prefix = "ab";
  const char* high = "\xff";
  EXPECT_EQ(QmCompareCStringPtr(&a, &b), -1);
  EXPECT_EQ(QmCompareCStringPtr(&prefix, &a), -1);
  EXPECT_EQ(QmCompareCStringPtr(&high, &a), 1);
  EXPECT_EQ(QmCompareCStringPtr(&a, &a), 0);

  std::vector<int32_t> numbers = {3, -2147483647 - 1, 2147483647, 0, -1};
  std::qsort(numbers.data(), numbers.size(), sizeof(int32_t), QmCompareInt32);
  EXPECT_EQ(numbers, (std::vector<int32_t>{-2147483647 - 1, -1, 0, 3, 2147483647}));
}

}  // namespace
