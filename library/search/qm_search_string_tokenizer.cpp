#include "library/search/qm_search_string_tokenizer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/formats/qm_format.h"
#include "library/search/qm_relate_node.h"
#include "library/search/qm_relate_tree.h"
#include "library/search/qm_search_interior_node.h"

namespace {

constexpr const char* kClassName = "QmSearchStringTokenizer";
constexpr std::string_view kBlanks = " \r\n\t";
constexpr std::string_view kSeparators = ", \t\r\n";
// What may follow a value before the next one or the end of its list.
constexpr std::string_view kAfterValue = "}'\" \t\r\n";
constexpr std::string_view kBareValueEnds = ",() \t\r\n-";
constexpr std::string_view kRangeSeparator = "-";
constexpr std::string_view kMissingMarker = "#Missing#";

size_t Skip(std::string_view text, size_t position, std::string_view characters) noexcept {
  const size_t next = text.find_first_not_of(characters, position);
  return next == std::string_view::npos ? text.size() : next;
}

// Adds the parsing note to a message: a line feed, "Parsing" and the text concerned in double quotes.
void AddParsingNote(QmException& error, std::string_view text) {
  std::string note = "\nParsing \"";
  note.append(text);
  note += '"';
  error.AddErrorMessage(note.c_str(), false);
}

// Runs step; a failure gets the method's trail line and the parsing note for text.
template <class Step>
auto WithParsingNote(const char* method, std::string_view text, Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const std::exception& cause) {
    QmException error(cause, method, kClassName);
    AddParsingNote(error, text);
    throw error;
  } catch (QmException& error) {
    error.AddCallpath(method, kClassName);
    AddParsingNote(error, text);
    throw;
  }
}

struct FileAndField {
  std::string file;
  std::string field;
};

// The names in "File.Field" (split at the last "."), "File.[Field]" (the field name may hold periods, blanks and other
// signs) or "Field" (the whole name serves as both).
FileAndField SplitName(std::string_view name) {
  const size_t bracket = name.find('[');
  if (bracket != std::string_view::npos) {
    const size_t period = name.rfind('.', bracket);
    if (period == std::string_view::npos) {
      QmException::Throw("No period preceding '['.", kClassName);
    }
    const size_t closing = name.rfind(']');
    if (closing == std::string_view::npos || closing < bracket) {
      QmException::Throw("No closing brace found.", kClassName);
    }
    return {std::string(name.substr(0, period)), std::string(name.substr(bracket + 1, closing - bracket - 1))};
  }
  const size_t period = name.rfind('.');
  if (period == std::string_view::npos) {
    return {std::string(name), std::string(name)};
  }
  return {std::string(name.substr(0, period)), std::string(name.substr(period + 1))};
}

}  // namespace

QmSearchStringTokenizer::QmSearchStringTokenizer(QmRelateTree& tree, const char* statement, const char* nodeList,
                                                 const char* dateFormat) try
    : factory_(dateFormat), tree_(&tree), nodeList_(nodeList != nullptr ? nodeList : "") {
  if (statement == nullptr) {
    QmException::Throw("QmSearchStringTokenizer requires a string to work with.", kClassName);
  }
  statement_ = statement;
}
QM_TRAIL_STD("QmSearchStringTokenizer()", kClassName)

QmSearchStringTokenizer::QmSearchStringTokenizer(const char* statement) try : factory_(nullptr), tree_(nullptr) {
  if (statement == nullptr) {
    QmException::Throw("QmSearchStringTokenizer requires a string to work with.", kClassName);
  }
  statement_ = statement;
}
QM_TRAIL_STD("QmSearchStringTokenizer()", kClassName)

int32_t QmSearchStringTokenizer::GetNextToken(std::unique_ptr<QmSearchNode>& node,
                                              std::vector<QmSearchLeaf*>& leaves) try {
  position_ = Skip(statement_, position_, kBlanks);
  tokenStart_ = position_;
  if (position_ == statement_.size()) {
    return kEnd;
  }
  switch (statement_[position_]) {
    case '(':
      ++position_;
      return kOpen;
    case ')':
      ++position_;
      return kClose;
    case '{':
      PrepareLeaf();
      if (tree_ == nullptr) {
        if (missing_) {
          CheckMissingOperator();
        }
        unresolvedLeaves_ += missing_ && HasValues() ? 2 : 1;
        node.reset();
      } else if (missing_) {
        node = CreateLeafWithNull(leaves);
      } else {
        std::unique_ptr<QmSearchLeaf> leaf = Instantiate(operator_);
        leaves.push_back(leaf.get());
        node = std::move(leaf);
      }
      return kSimpleSearch;
    default:
      return CheckKeywords();
  }
}
QM_TRAIL_STD("GetNextToken()", kClassName)

int32_t QmSearchStringTokenizer::CheckKeywords() try {
  const std::string_view rest = std::string_view(statement_).substr(position_);
  constexpr std::pair<std::string_view, int32_t> kKeywords[] = {{"OR", kOr}, {"AND", kAnd}, {"NOT", kNot}};
  for (const auto& [keyword, token] : kKeywords) {
    if (StartsWithNoCase(rest, keyword)) {
      position_ += keyword.size();
      return token;
    }
  }
  // The rest of the line: a message is one line.
  const std::string unparsed(rest.substr(0, rest.find_first_of("\r\n")));
  QmException::ThrowFormatted("Invalid token; this portion of string \"%s\" unparsed.", kClassName, unparsed.c_str());
}
QM_TRAIL("CheckKeywords()", kClassName)

void QmSearchStringTokenizer::PrepareLeaf() {
  WithParsingNote("PrepareLeaf()", statement_, [this] {
    FreeOldLeafData();
    const std::string_view statement = statement_;
    const size_t open = position_ + 1;
    const size_t close = statement.find('}', open);
    if (close == std::string_view::npos) {
      QmException::Throw("File and field name must be followed by '}'.", kClassName);
    }
    const FileAndField name = SplitName(statement.substr(open, close - open));
    std::shared_ptr<QmFormat> format;
    if (tree_ != nullptr) {
      node_ = &tree_->GetNode(name.file.c_str());
      QmFile& file = node_->GetFile();
      field_ = static_cast<uint16_t>(file.GetFieldNumber(name.field.c_str()));
      format = file.FieldGetInfo(field_).GetFormat();
    }
    const size_t operatorAt = Skip(statement, close + 1, kBlanks);
    position_ = AssignValues(statement, SetOperator(operatorAt), format.get());
    std::sort(singles_.begin(), singles_.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    std::sort(comparisonFields_.begin(), comparisonFields_.end());
  });
}

size_t QmSearchStringTokenizer::SetOperator(size_t position) try {
  const std::string_view rest = std::string_view(statement_).substr(position);
  constexpr std::pair<std::string_view, uint8_t> kOperators[] = {
      {"!=", 1},
      {"!&", 7},
      {"&>", 8},
      {"&", 6},
      {"<=", 2},
      {"<", 4},
      {">=", 3},
      {">", 5},
      {"=[Select First]", 9},
      {"=[Select Last]", 10},
      {"=", 0},
      {"||", 11},
  };
  for (const auto& [text, code] : kOperators) {
    if (rest.substr(0, text.size()) == text) {
      operator_ = code;
      return position + text.size();
    }
  }
  QmException::Throw("Unrecognized operator in simple search.", kClassName);
}
QM_TRAIL("SetOperator()", kClassName)

size_t QmSearchStringTokenizer::AssignValues(std::string_view text, size_t position, QmFormat* format) try {
  while (true) {
    position = Skip(text, position, kSeparators);
    const size_t begin = position;
    const Value value = ExtractSingleValue(text, position);
    size_t end = value.end;
    if (value.braced) {
      // Without the file the field stays unresolved; its place is kept.
      comparisonFields_.push_back(tree_ != nullptr ? ComparisonField(value.text) : uint16_t{0});
    } else if (const size_t next = text.find_first_of("-,{", end);
               next != std::string_view::npos && text[next] == kRangeSeparator[0]) {
      const size_t separator = Skip(text, end, kBlanks);
      if (separator == text.size() || text[separator] != kRangeSeparator[0]) {
        QmException::Throw("Range expected but not found", kClassName);
      }
      const size_t highBegin = Skip(text, separator + 1, kBlanks);
      const Value high = ExtractSingleValue(text, highBegin);
      if (format != nullptr) {
        std::string rebuilt(Unformat(*format, value.text, text.substr(begin, end - begin)));
        rebuilt.append(kRangeSeparator);
        rebuilt.append(Unformat(*format, high.text, text.substr(highBegin, high.end - highBegin)));
        AssignValues(rebuilt, 0, nullptr);
      } else {
        ranges_.push_back(AddValue(value.text));
        ranges_.push_back(AddValue(high.text));
      }
      end = high.end;
    } else if (format != nullptr) {
      AssignValues(Unformat(*format, value.text, text.substr(begin, end - begin)), 0, nullptr);
    } else if (value.text == kMissingMarker && begin < text.size() && text[begin] == '#') {
      missing_ = true;
    } else {
      singles_.push_back(AddValue(value.text));
    }
    position = Skip(text, end, kAfterValue);
    if (position == text.size() || text[position] != ',') {
      return position;
    }
  }
}
QM_TRAIL_STD("AssignValues()", kClassName)

uint16_t QmSearchStringTokenizer::ComparisonField(std::string_view value) const {
  QmFile& file = node_->GetFile();
  const std::string whole(value);
  const int32_t named = file.FindFieldNumber(whole.c_str());
  if (named >= 0 || value.find('.') == std::string_view::npos) {
    return static_cast<uint16_t>(named >= 0 ? named : file.GetFieldNumber(whole.c_str()));
  }
  const FileAndField name = SplitName(value);
  if (&tree_->GetNode(name.file.c_str()) != node_) {
    QmException::ThrowFormatted(
        "The comparison value {%s} names a field of %s, not of %s: a field is compared only with fields of its own "
        "record.",
        kClassName, whole.c_str(), name.file.c_str(), node_->GetName());
  }
  return static_cast<uint16_t>(file.GetFieldNumber(name.field.c_str()));
}

std::string_view QmSearchStringTokenizer::Unformat(QmFormat& format, std::string_view label, std::string_view written) {
  const int32_t line = format.GetIndexFromLabel(std::string(label).c_str());
  return line < 0 ? written : std::string_view(format.GetLine(line).GetValue());
}

QmSearchStringTokenizer::Value QmSearchStringTokenizer::ExtractSingleValue(std::string_view text,
                                                                           size_t position) const {
  return WithParsingNote("ExtractSingleValue()", text.substr(std::min(position, text.size())), [&]() -> Value {
    if (position < text.size() && (text[position] == '"' || text[position] == '\'')) {
      const char quote = text[position];
      const size_t close = text.find(quote, position + 1);
      if (close == std::string_view::npos) {
        QmException::ThrowFormatted("No corresponding closing %s-quote ('%c') character found.", kClassName,
                                    quote == '"' ? "double" : "single", quote);
      }
      return {text.substr(position + 1, close - position - 1), close + 1, false};
    }
    if (position < text.size() && text[position] == '{') {
      const size_t close = text.find('}', position + 1);
      if (close == std::string_view::npos) {
        QmException::ThrowFormatted("No corresponding closing curly-bracket ('%c') character found.", kClassName, '}');
      }
      return {text.substr(position + 1, close - position - 1), close + 1, true};
    }
    const size_t first = position < text.size() && text[position] == '-' ? position + 1 : position;
    const size_t end = std::min(text.find_first_of(kBareValueEnds, first), text.size());
    return {text.substr(position, end - position), end, false};
  });
}

const char* QmSearchStringTokenizer::AddValue(std::string_view text) {
  return values_.emplace_back(text).c_str();
}

bool QmSearchStringTokenizer::HasValues() const noexcept {
  return !singles_.empty() || !ranges_.empty() || !comparisonFields_.empty();
}

void QmSearchStringTokenizer::CheckMissingOperator() const {
  if (operator_ != 0 && operator_ != 1) {
    QmException::Throw("NULL valid only in '=' expression", kClassName);
  }
}

std::unique_ptr<QmSearchNode> QmSearchStringTokenizer::CreateLeafWithNull(std::vector<QmSearchLeaf*>& leaves) try {
  CheckMissingOperator();
  const bool equals = operator_ == 0;
  const uint8_t missingCode = equals ? 12 : 13;
  if (!HasValues()) {
    std::unique_ptr<QmSearchLeaf> missing = Instantiate(missingCode);
    leaves.push_back(missing.get());
    return missing;
  }
  std::unique_ptr<QmSearchLeaf> value = Instantiate(operator_);
  std::unique_ptr<QmSearchLeaf> missing = Instantiate(missingCode);
  QmSearchLeaf* valueLeaf = value.get();
  QmSearchLeaf* missingLeaf = missing.get();
  auto node =
      std::make_unique<QmSearchInteriorNode>(*tree_, !equals, std::move(value), std::move(missing), nodeList_.c_str());
  leaves.push_back(valueLeaf);
  leaves.push_back(missingLeaf);
  return node;
}
QM_TRAIL_STD("CreateLeafWithNull()", kClassName)

std::unique_ptr<QmSearchLeaf> QmSearchStringTokenizer::Instantiate(uint8_t operatorCode) {
  return factory_.Instantiate(operatorCode, *node_, field_, singles_, ranges_, comparisonFields_);
}

void QmSearchStringTokenizer::FreeOldLeafData() noexcept {
  node_ = nullptr;
  operator_ = 0;
  field_ = 0;
  missing_ = false;
  comparisonFields_.clear();
  singles_.clear();
  ranges_.clear();
  values_.clear();
}
