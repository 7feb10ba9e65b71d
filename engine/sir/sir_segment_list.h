// A person's cut-point segments: each [low day number, high day number, values ...], every segment of a list with
// the same number of entries (its width), held in one block whose room is kept when the list is emptied and filled
// again for the next person.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <vector>

class SIRSegmentList {
 public:
  SIRSegmentList() = default;
  // The segments given (each as wide as the first).
  SIRSegmentList(std::initializer_list<std::initializer_list<int32_t>> segments) {
    for (const std::initializer_list<int32_t>& segment : segments) {
      push_back(segment);
    }
  }

  size_t size() const noexcept { return width_ == 0 ? 0 : values_.size() / width_; }
  bool empty() const noexcept { return values_.empty(); }
  size_t Width() const noexcept { return width_; }
  void clear() noexcept { values_.clear(); }
  std::span<int32_t> operator[](size_t k) noexcept { return {values_.data() + k * width_, width_}; }
  std::span<const int32_t> operator[](size_t k) const noexcept { return {values_.data() + k * width_, width_}; }
  std::span<int32_t> back() noexcept { return (*this)[size() - 1]; }

  // Appends a segment of the list's width (the width of the first segment of an empty list), zeros past the values.
  void push_back(std::initializer_list<int32_t> segment) {
    if (empty()) {
      width_ = segment.size();
    }
    if (segment.size() == width_) {
      values_.insert(values_.end(), segment.begin(), segment.end());
      return;
    }
    std::span<int32_t> added = Append(width_);
    std::copy_n(segment.begin(), std::min(segment.size(), width_), added.begin());
  }
  // Appends a segment of zeros; an empty list takes the width given.
  std::span<int32_t> Append(size_t width) {
    if (empty()) {
      width_ = width;
    }
    values_.resize(values_.size() + width_, 0);
    return back();
  }

  bool operator==(const SIRSegmentList& other) const noexcept {
    return size() == other.size() && (empty() || (width_ == other.width_ && values_ == other.values_));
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
  size_t width_ = 0;
  std::vector<int32_t> values_;
};
