#include "platform/ui/text_list.h"

#include <iterator>
#include <utility>

namespace {

// Fewer unused characters than this are never worth a packing.
constexpr size_t kPackingThreshold = 4096;

}  // namespace

TTextList::TTextList(const std::vector<std::string>& texts) {
  size_t characters = 0;
  for (const std::string& text : texts) {
    characters += text.size();
  }
  spans_.reserve(texts.size());
  chars_.reserve(characters);
  for (const std::string& text : texts) {
    Add(text);
  }
}

void TTextList::Add(std::string_view text) {
  spans_.push_back({chars_.size(), text.size()});
  chars_.append(text);
}

void TTextList::Append(const TTextList& other) {
  const size_t count = other.Size();
  spans_.reserve(spans_.size() + count);
  chars_.reserve(chars_.size() + other.chars_.size() - other.unused_);
  for (size_t i = 0; i < count; ++i) {
    Add(other[i]);
  }
}

void TTextList::InsertEmpty(size_t index, size_t count) {
  spans_.insert(std::next(spans_.begin(), static_cast<std::ptrdiff_t>(index)), count, Span{chars_.size(), 0});
}

void TTextList::Erase(size_t index, size_t count) {
  const auto first = std::next(spans_.begin(), static_cast<std::ptrdiff_t>(index));
  const auto last = std::next(first, static_cast<std::ptrdiff_t>(count));
  for (auto span = first; span != last; ++span) {
    unused_ += span->length;
  }
  spans_.erase(first, last);
  if (spans_.empty()) {
    chars_.clear();
    unused_ = 0;
  }
  PackIfWasteful();
}

void TTextList::Set(size_t index, std::string_view text) {
  unused_ += spans_[index].length;
  spans_[index] = {chars_.size(), text.size()};
  chars_.append(text);
  PackIfWasteful();
}

void TTextList::PackIfWasteful() {
  if (unused_ < kPackingThreshold || unused_ < chars_.size() - unused_) {
    return;
  }
  std::string packed;
  packed.reserve(chars_.size() - unused_);
  for (Span& span : spans_) {
    const size_t start = packed.size();
    packed.append(chars_, span.start, span.length);
    span.start = start;
  }
  chars_ = std::move(packed);
  unused_ = 0;
}
