// The binary session record of TSession: reading every version from 113 to 124 with the upgrade steps of each,
// writing version 124, and the packing of user descriptions among the special strings.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/matrix/counted_text.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_stream.h"
#include "library/io/qm_file_replacement.h"

namespace {

constexpr const char* kClass = "TSession";
// Six bytes with the terminating zero, which is written, read and compared as part of the
// signature.
constexpr char kSignature[6] = "ZSess";
// Counts are stored as signed 16-bit numbers; a larger one would change its value in the casts of
// the writers below.
constexpr int32_t kMaximumCount = std::numeric_limits<int16_t>::max();
// Records before version 122 hold parameters 0 to 9 and 20 to 49.
constexpr int32_t kOldParameterRanges[][2] = {{0, 10}, {20, 50}};
constexpr int32_t kPackedPositionDigits = 3;
constexpr int32_t kMaximumDescribedVariables = 1000;

[[noreturn]] void RaiseDamaged(const char* what) {
  QmException::ThrowFormatted("Damaged session record: %s", kClass, what);
}

[[noreturn]] void RaiseUnwritable(const char* what) {
  QmException::ThrowFormatted("The session record cannot hold %s", kClass, what);
}

// The count sizes vectors and bounds loops, so a negative one is refused here, before a conversion
// to size_t could make it huge.
int16_t ReadCount(QmInputStreamInterface& stream, const char* what) {
  const int16_t count = stream.ReadShort();
  if (count < 0) {
    RaiseDamaged(what);
  }
  return count;
}

std::vector<std::string> ReadStringList(QmInputStreamInterface& stream, const char* what) {
  std::vector<std::string> list(static_cast<size_t>(ReadCount(stream, what)));
  for (std::string& text : list) {
    text = ReadCountedText(stream);
  }
  return list;
}

// Both lists go out under one count, so a reader sees a single list. That is how packed
// descriptions end up behind the special strings, and why parameter 18 must tell how many there
// are.
void WriteStringList(QmOutputStreamInterface& stream, const std::vector<std::string>& list,
                     const std::vector<std::string>& more = {}) {
  stream.WriteShort(static_cast<int16_t>(list.size() + more.size()));
  for (const auto* part : {&list, &more}) {
    for (const std::string& text : *part) {
      WriteCountedText(stream, text);
    }
  }
}

template <class T>
void WriteList(QmOutputStreamInterface& stream, const std::vector<std::unique_ptr<T>>& list) {
  stream.WriteShort(static_cast<int16_t>(list.size()));
  for (const auto& item : list) {
    item->Write(stream);
  }
}

void CheckCount(size_t count, const char* what) {
  if (count > static_cast<size_t>(kMaximumCount)) {
    RaiseUnwritable(what);
  }
}

// The variable position at the start of a packed user description, or -1 when it does not start with three digits
// naming one of variableCount variables.
int32_t PackedPosition(const std::string& packed, int32_t variableCount) {
  if (packed.size() < static_cast<size_t>(kPackedPositionDigits)) {
    return -1;
  }
  // With 20 variables "012Age" gives position 12; with 10 variables the same text gives -1. The
  // text after the digits is not looked at, so an ordinary string that starts with three digits
  // can pass as a packed description.
  int32_t position = 0;
  for (int32_t i = 0; i < kPackedPositionDigits; ++i) {
    const char digit = packed[static_cast<size_t>(i)];
    if (digit < '0' || digit > '9') {
      return -1;
    }
    position = position * 10 + (digit - '0');
  }
  return position < variableCount ? position : -1;
}

void RemoveTrailingLineEnds(std::string& text) {
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
    text.resize(text.size() - 2);
  }
}

}  // namespace

// Tells whether a second record follows the session's own fields. Reader and writer both ask it,
// so they agree on where the record ends; a reader can ask only once the parameters are read.
bool TSession::HasNestedRecord() const noexcept {
  return GetSessionType() == kMpSir && GetParameter(mpsir_parameters::kRateTableId) != 0;
}

bool TSession::PacksFromString62(int32_t stringCount, int32_t packedCount) const {
  // Records of older sessions may hold a packed description in special string 62, after which the packed strings
  // run on with a count that leaves it out. That reading is kept wherever string 62 reads as a packed description;
  // text of the period-estimate kind there is text.
  const std::string& string62 = specialStrings_.size() > special_strings::kPeriodSurvivalEstimateYears
                                    ? specialStrings_[special_strings::kPeriodSurvivalEstimateYears]
                                    : std::string();
  // The difference is the index at which the packed strings start by the count alone. With 66
  // strings and a count of 3 that is 63, just past string 62; if string 62 begins with a valid
  // position, unpacking starts there instead. At 62 or below the count already covers that string
  // or the list ends before it, and no special reading is needed.
  return packedCount > 0 && stringCount - packedCount > special_strings::kPeriodSurvivalEstimateYears &&
         !string62.empty() &&
         (GetSessionType() != kSurvival || GetParameter(survival_parameters::kPeriodSingleYear) > 0) &&
         PackedPosition(string62, GetNumVariables()) >= 0;
}

// Variables without a description are left out, so each packed string must carry its position:
// "Age group" at position 7 becomes "007Age group". UnpackUserDescriptions reverses this.
std::vector<std::string> TSession::PackedUserDescriptions() const {
  std::vector<std::string> packed;
  for (int32_t position = 0; position < GetNumVariables(); ++position) {
    const char* description = variables_[static_cast<size_t>(position)]->GetUserDescription();
    if (*description != '\0') {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%03d", position);
      packed.push_back(digits + std::string(description));
    }
  }
  return packed;
}

// Refuses whatever WriteRecord could not store so that it reads back the same. WriteRecord itself
// casts counts and uses the nested session without a test, so this has to run first.
void TSession::CheckRecord(int32_t depth) const {
  CheckCount(files_.size(), "more than 32767 files");
  CheckCount(subsets_.size(), "more than 32767 selection statements");
  CheckCount(variables_.size(), "more than 32767 variables");
  CheckCount(titleLines_.size(), "more than 32767 title lines");
  for (const auto& variable : variables_) {
    variable->CheckWritable();
  }
  const std::vector<std::string> packed = PackedUserDescriptions();
  // The two lists share one stored count, so their sum has to fit, not just each of them.
  CheckCount(specialStrings_.size() + packed.size(), "more than 32767 special strings and user descriptions");
  // From position 1000 on the prefix has four digits, but a reader takes three: "1000Age" would
  // come back as the description "0Age" of variable 100.
  for (int32_t position = kMaximumDescribedVariables; position < GetNumVariables(); ++position) {
    if (*variables_[static_cast<size_t>(position)]->GetUserDescription() != '\0') {
      RaiseUnwritable("a user description of a variable at position 1000 or later");
    }
  }
  // Asks the question a reader will ask of the finished record. If the session's own string 62
  // starts like "005" and descriptions follow it, the reader would take that string for a
  // description and remove it from the special strings.
  if (PacksFromString62(static_cast<int32_t>(specialStrings_.size() + packed.size()),
                        static_cast<int32_t>(packed.size()))) {
    RaiseUnwritable("user descriptions together with special string 62 when that begins with a variable position");
  }
  if (HasNestedRecord()) {
    if (rateSession_ == nullptr) {
      RaiseUnwritable("an MP-SIR session with a rate table (parameter 20) but no referent-rate session");
    }
    if (depth > 0) {
      RaiseUnwritable("a referent-rate session that holds a referent-rate session of its own");
    }
    // The nested session gets the same checks; the raised depth is what makes a third level fail.
    rateSession_->CheckRecord(depth + 1);
  }
}

// The order of the fields is the format: ReadRecord takes them in the same order, and nothing in
// the stream names them. A change here needs a new version and a matching branch there.
void TSession::WriteRecord(QmOutputStreamInterface& stream) const {
  stream.Write(kSignature, sizeof kSignature);
  stream.WriteShort(kCurrentVersion);
  const std::vector<std::string> packed = PackedUserDescriptions();
  // The count of packed descriptions goes into a copy, so that writing leaves the session's own
  // parameters as they are.
  std::array<double, kNumParameters> parameters = parameters_;
  parameters[18] = static_cast<double>(packed.size());
  for (const double parameter : parameters) {
    stream.WriteDouble(parameter);
  }
  WriteCountedText(stream, database_);
  WriteCountedText(stream, rateTable_);
  WriteList(stream, files_);
  WriteList(stream, subsets_);
  WriteList(stream, variables_);
  WriteStringList(stream, specialStrings_, packed);
  WriteStringList(stream, titleLines_);
  WriteCountedText(stream, interval_);
  WriteCountedText(stream, matrixInterval_);
  WriteCountedText(stream, standardYear_);
  // The nested session comes last and as a complete record, with its own signature, version and
  // packed descriptions.
  if (HasNestedRecord()) {
    rateSession_->WriteRecord(stream);
  }
}

void TSession::Write(QmOutputStreamInterface& stream) const try {
  // Both checks come before the first byte, so a session that is refused puts nothing into the
  // stream.
  CheckValues();
  CheckRecord(0);
  WriteRecord(stream);
}
QM_TRAIL_STD("Write(QmIO *pIO)", kClass)

void TSession::SaveRecord(const char* fileName) const {
  QmFileReplacement replacement(fileName);
  Write(replacement.GetStream());
  // Reached only when the whole record has been written; an exception from Write skips it.
  replacement.Commit();
}

// Reduces a failure to false and drops its reason; SaveRecord does the same work and lets the
// exception through.
bool TSession::WriteFile(const char* fileName) const {
  try {
    SaveRecord(fileName);
    return true;
  } catch (const QmException&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

void TSession::Read(QmInputStreamInterface& stream) {
  // The record is read into a copy, so that a failure changes nothing. What a record leaves alone stays, the nested
  // session of a session of another kind included.
  TSession read = WorkingCopy();
  read.ReadRecord(stream, 0);
  // The values are checked after the upgrade steps and the unpacking, since the rules are for the
  // finished session and not for what an old record holds. A refusal here still leaves this
  // session untouched.
  read.CheckValues();
  Swap(read);
}

// For a record inside a larger stream a missing signature means damage, not a file of another
// kind, so the exception is exchanged for the damaged-record message.
void TSession::ReadEmbedded(QmInputStreamInterface& stream) {
  try {
    Read(stream);
  } catch (const xInvalidFile&) {
    RaiseDamaged("it does not begin with the session signature");
  }
}

void TSession::ReadSubsets(QmInputStreamInterface& stream) {
  // Frequency records before version 122 kept primary, secondary and age statements apart; they become one
  // secondary statement, each part enclosed in parentheses and joined by "And".
  const bool merge = version_ < 122 && GetParameter(session_parameters::kStatistic) == statistic_codes::kFrequency;
  std::string statement;
  std::string display;
  int32_t merged = 0;
  subsets_.clear();
  const int16_t count = ReadCount(stream, "a negative number of selection statements");
  for (int16_t i = 0; i < count; ++i) {
    auto subset = std::make_unique<TSubset>(nullptr, nullptr, TSubset::kSurvival);
    subset->Read(stream);
    const int32_t type = subset->GetType();
    if (!merge || type < TSubset::kPrimary || type > TSubset::kAge) {
      subsets_.push_back(std::move(subset));
      continue;
    }
    std::string partStatement = subset->GetStatement();
    std::string partDisplay = subset->GetDisplay();
    // The join supplies its own line breaks, and a break left at the end would put the closing
    // parenthesis on a line of its own.
    RemoveTrailingLineEnds(partStatement);
    RemoveTrailingLineEnds(partDisplay);
    if (merged == 0) {
      statement = partStatement;
      display = partDisplay;
    } else {
      // The first part gets its parentheses only when a second one arrives, so a single statement
      // stays without them. Parts A, B and C give "(A)", "And (B)" and "And (C)" on three lines.
      if (merged == 1) {
        statement = "(" + statement + ")";
        display = "(" + display + ")";
      }
      statement += "\r\nAnd (" + partStatement + ")";
      display += "\r\nAnd (" + partDisplay + ")";
    }
    ++merged;
  }
  // No part, or a single empty one, adds no statement. The merged statement follows those of other
  // types, wherever its parts stood among them.
  if (!statement.empty()) {
    subsets_.push_back(std::make_unique<TSubset>(statement.c_str(), display.c_str(), TSubset::kSecondary));
  }
}

// Needs the variables and the session type, so it runs once the rest of the record is in place.
void TSession::UnpackUserDescriptions() {
  const auto stringCount = static_cast<int32_t>(specialStrings_.size());
  const double count = parameters_[session_parameters::kPackedDescriptions];
  // Written as a negated condition so that a NaN is refused too, along with fractions and counts
  // beyond the list, before the cast to an integer.
  if (!(count >= 0 && count <= stringCount && std::trunc(count) == count)) {
    RaiseDamaged("parameter 18 does not count the packed user descriptions");
  }
  const auto packedCount = static_cast<int32_t>(count);
  const int32_t first = PacksFromString62(stringCount, packedCount) ? special_strings::kPeriodSurvivalEstimateYears
                                                                    : stringCount - packedCount;
  // Runs from the back so that the string in hand is the last one and pop_back removes just that.
  // With 70 strings and a first index of 67 it takes 69, 68 and 67. If two strings name the same
  // variable, the one earlier in the list is set last and stays.
  for (int32_t i = stringCount - 1; i >= first; --i) {
    const std::string& packed = specialStrings_[static_cast<size_t>(i)];
    const int32_t position = PackedPosition(packed, GetNumVariables());
    if (position < 0) {
      RaiseDamaged("a packed user description names no variable");
    }
    variables_[static_cast<size_t>(position)]->SetUserDescription(packed.c_str() + kPackedPositionDigits);
    specialStrings_.pop_back();
  }
  // A shorter list is filled up with empty strings, so that each numbered special string exists; a
  // longer list keeps its extra entries.
  if (specialStrings_.size() < static_cast<size_t>(kNumSpecialStrings)) {
    specialStrings_.resize(kNumSpecialStrings);
  }
  parameters_[session_parameters::kPackedDescriptions] = 0;
}

// Fills this session field by field and may stop halfway, which is why Read calls it on a copy.
// Depth is 0 for the outer record and 1 for the nested one.
void TSession::ReadRecord(QmInputStreamInterface& stream, int32_t depth) {
  char signature[sizeof kSignature];
  stream.Read(signature, sizeof signature, true);
  const int16_t version = stream.ReadShort();
  if (std::memcmp(signature, kSignature, sizeof signature) != 0) {
    // Only the outer record can turn out to be another kind of file. Once its signature has
    // matched, a wrong one further in means damage.
    if (depth > 0) {
      RaiseDamaged("the referent-rate session does not begin with the session signature");
    }
    throw xInvalidFile();
  }
  if (version < kOldestVersion || version > kCurrentVersion) {
    if (depth > 0) {
      RaiseDamaged("the referent-rate session has a version outside 113 to 124");
    }
    throw xWrongVersion();
  }
  try {
    // Set before the fields are read because ReadSubsets looks at it.
    version_ = version;
    if (version >= 122) {
      for (double& parameter : parameters_) {
        parameter = stream.ReadDouble();
      }
    } else {
      // These are 40 numbers, 10 and then 30. The parameters outside the two ranges keep the
      // values the session had before.
      for (const auto& range : kOldParameterRanges) {
        for (int32_t i = range[0]; i < range[1]; ++i) {
          parameters_[static_cast<size_t>(i)] = stream.ReadDouble();
        }
      }
    }
    const int32_t statistic = GetStatistic();
    if (statistic < statistic_codes::kRelativeSurvival) {
      // Zero decimal places counts as not set and becomes 2, in records of every version; survival
      // statistics get 4 in the same way below.
      if (parameters_[rate_parameters::kDefaultDecimalPlaces] == 0) {
        parameters_[rate_parameters::kDefaultDecimalPlaces] = 2;
      }
      if (version < 120) {
        parameters_[rate_parameters::kMinimumAge] = 1;
        parameters_[rate_parameters::kNonWeightedApcs] = 1;
      }
    } else if (statistic <= statistic_codes::kCauseSpecificProbSurvival && statistic != statistic_codes::kCaseListing) {
      if (parameters_[survival_parameters::kDecimalPlaces] == 0) {
        parameters_[survival_parameters::kDecimalPlaces] = 4;
      }
    } else if (statistic == statistic_codes::kCaseListing && version < 122) {
      // Such records kept the selection operator and the match count where the malignant switch now is, and after.
      parameters_[session_parameters::kSelectionOperator] = parameters_[case_listing_parameters::kMalignantOnly];
      parameters_[session_parameters::kMatchCount] = parameters_[case_listing_parameters::kOldMatchCount];
    }
    if (GetSessionType() == kMpSir && parameters_[session_parameters::kDatabaseId] == 159) {
      parameters_[session_parameters::kDatabaseId] = 299;
    }
    database_ = ReadCountedText(stream);
    rateTable_ = ReadCountedText(stream);
    files_.clear();
    const int16_t fileCount = ReadCount(stream, "a negative number of files");
    for (int16_t i = 0; i < fileCount; ++i) {
      auto file = std::make_unique<TVellFile>(nullptr, TVellFile::kCase);
      file->Read(stream);
      files_.push_back(std::move(file));
    }
    // Before version 118 the standard population was a single text behind the file list. It
    // becomes a file entry of its own type, with an empty header entry beside it.
    if (version < 118) {
      const std::string standardPopulation = ReadCountedText(stream);
      files_.push_back(std::make_unique<TVellFile>(standardPopulation.c_str(), TVellFile::kStdPop));
      files_.push_back(std::make_unique<TVellFile>("", TVellFile::kStdPopHeader));
    }
    ReadSubsets(stream);
    variables_.clear();
    const int16_t variableCount = ReadCount(stream, "a negative number of variables");
    for (int16_t i = 0; i < variableCount; ++i) {
      auto variable = std::make_unique<TSessionVar>("", TSessionVar::kRow, 0, TSessionVar::kPopulation);
      variable->Read(stream, version);
      variables_.push_back(std::move(variable));
    }
    // Still holds the packed descriptions at its end; UnpackUserDescriptions takes them out once
    // everything else is read.
    specialStrings_ = ReadStringList(stream, "a negative number of special strings");
    titleLines_ = ReadStringList(stream, "a negative number of title lines");
    interval_ = ReadCountedText(stream);
    matrixInterval_ = ReadCountedText(stream);
    standardYear_ = ReadCountedText(stream);
    // The summary dimension is set to 3 whatever the record holds, while a confidence level is
    // replaced only when it is zero.
    if (GetSessionType() == kSurvival && version < 124) {
      parameters_[survival_parameters::kSummaryDimension] = 3;
      if (parameters_[survival_parameters::kConfidenceLevel] == 0) {
        parameters_[survival_parameters::kConfidenceLevel] = survival_parameters::kDefaultConfidenceLevel;
      }
    }
    if (HasNestedRecord()) {
      // One level only: the referent-rate session of an MP-SIR session is never itself one with a nested session.
      if (depth > 0) {
        RaiseDamaged("a referent-rate session holds another");
      }
      // A nested session that is already there is read into again, so it keeps what its record
      // leaves alone, as the outer one does.
      if (rateSession_ == nullptr) {
        rateSession_ = std::make_unique<TSession>(0);
      }
      rateSession_->ReadRecord(stream, depth + 1);
    } else if (GetSessionType() == kMpSir) {
      // An MP-SIR record without a rate table drops the nested session, so none from an earlier
      // read stays behind.
      rateSession_.reset();
    }
    UnpackUserDescriptions();
    // Each session read from a record counts as modified, one of the current version included.
    parameters_[session_parameters::kModified] = 1;
  }
  QM_TRAIL_STD("Read(QmIO *pIO)", kClass)
}
