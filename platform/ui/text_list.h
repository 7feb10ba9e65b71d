// TTextList: a list of texts kept end to end in one block of characters, so that a list of many thousands of short
// texts (the page names of a result file) is built, handed over and freed without an allocation for each text.
// Changing or removing a text leaves its old characters in the block until they outweigh the texts in use; the
// block is then packed again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TTextList {
 public:
  TTextList() = default;
  explicit TTextList(const std::vector<std::string>& texts);

  size_t Size() const { return spans_.size(); }
  bool Empty() const { return spans_.empty(); }
  std::string_view operator[](size_t index) const {
    return {chars_.data() + spans_[index].start, spans_[index].length};
  }

  // Room for so many texts; their characters find room as they come.
  void Reserve(size_t texts) { spans_.reserve(texts); }
  void Add(std::string_view text);
  // The texts of another list after this one's.
  void Append(const TTextList& other);
  // count empty texts before the text at index (index Size(): at the end).
  void InsertEmpty(size_t index, size_t count);
  void Erase(size_t index, size_t count);
  void Set(size_t index, std::string_view text);

 private:
  struct Span {
    size_t start;
    size_t length;
  };

  // Packs the block once more characters lie unused in it than the texts use.
  void PackIfWasteful();

  std::string chars_;
  std::vector<Span> spans_;
  size_t unused_ = 0;
};
