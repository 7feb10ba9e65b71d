// A person's cut-point segments: each [low day number, high day number, values ...], every segment of a list with
// the same number of entries (its width), held in one block whose room is kept when the list is emptied and filled
// again for the next person. A copy holds the segments only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

class SIRSegmentList {
 public:
  SIRSegmentList() = default;
  SIRSegmentList(const SIRSegmentList& other)
      : width_(other.width_), count_(other.count_), values_(other.values_.begin(), other.Used()) {}
  SIRSegmentList& operator=(const SIRSegmentList& other) {
    if (this != &other) {
      width_ = other.width_;
      count_ = other.count_;
      values_.assign(other.values_.begin(), other.Used());
    }
    return *this;
  }
  SIRSegmentList(SIRSegmentList&& other) noexcept
      : width_(other.width_), count_(std::exchange(other.count_, 0)), values_(std::move(other.values_)) {}
  SIRSegmentList& operator=(SIRSegmentList&& other) noexcept {
    width_ = other.width_;
    count_ = std::exchange(other.count_, 0);
    values_ = std::move(other.values_);
    return *this;
  }
  // The segments given (each as wide as the first).
  SIRSegmentList(std::initializer_list<std::initializer_list<int32_t>> segments) {
    for (const std::initializer_list<int32_t>& segment : segments) {
      push_back(segment);
    }
  }

  size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  size_t Width() const noexcept { return width_; }
  void clear() noexcept { count_ = 0; }
  std::span<int32_t> operator[](size_t k) noexcept { return {values_.data() + k * width_, width_}; }
  std::span<const int32_t> operator[](size_t k) const noexcept { return {values_.data() + k * width_, width_}; }
  std::span<int32_t> back() noexcept { return (*this)[count_ - 1]; }

  // Appends a segment of the list's width (the width of the first segment of an empty list), zeros past the values.
  void push_back(std::initializer_list<int32_t> segment) {
    int32_t* added = AppendUnset(empty() ? segment.size() : width_).data();
    size_t k = 0;
    for (const int32_t value : segment) {
      if (k == width_) {
        break;
      }
      added[k++] = value;
    }
    while (k < width_) {
      added[k++] = 0;
    }
  }
  // Appends a segment of zeros; an empty list takes the width given.
  std::span<int32_t> Append(size_t width) {
    const std::span<int32_t> added = AppendUnset(width);
    std::fill(added.begin(), added.end(), 0);
    return added;
  }
  // Appends a segment whose values the caller sets, every one of them; an empty list takes the width given.
  std::span<int32_t> AppendUnset(size_t width) {
    if (empty()) {
      width_ = width;
    }
    const size_t end = (count_ + 1) * width_;
    if (end > values_.size()) {
      values_.resize(std::max(end, 2 * values_.size()));
    }
    ++count_;
    return back();
  }

  bool operator==(const SIRSegmentList& other) const noexcept {
    if (count_ != other.count_ || (count_ != 0 && width_ != other.width_)) {
      return false;
    }
    return std::equal(values_.begin(), Used(), other.values_.begin());
  }
  friend std::ostream& operator<<(std::ostream& out, const SIRSegmentList& list) {
    for (size_t k = 0; k < list.size(); ++k) {
      out << (k == 0 ? "{" : ", {");
      for (size_t v = 0; v < list.width_; ++v) {
        out << (v == 0 ? "" : ", ") << list[k][v];
      }
      out << "}";
    }
    return out;
  }

 private:
  std::vector<int32_t>::const_iterator Used() const noexcept {
    return values_.begin() + static_cast<ptrdiff_t>(count_ * width_);
  }

  size_t width_ = 0;
  size_t count_ = 0;
  // Room for at least count_ segments; what lies past them is left over from earlier segments.
  std::vector<int32_t> values_;
};
