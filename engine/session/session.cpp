/*
 * Keeps the contents of one statistic request in memory: numbered parameters, texts, and lists of
 * separately allocated files, subsets and variables, with an optional nested session. The session
 * kind is not stored but worked out from the statistic parameter whenever it is asked for, and it
 * decides where new variables go, which parameter holds the geographic indicator and whether a
 * copy takes the nested session along. Assignment builds its result aside and exchanges it in by
 * Swap, so a failed copy leaves the target as it was. File and subset lookups share templates in
 * which type 0 stands for any type.
 */
#include "engine/session/session.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine/matrix/qm_array.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

// Indexed by TSession::Kind, so the order must follow the enum's values 0 to 5.
constexpr const char* kKindNames[] = {"Rate",      "Survival", "Case Listing",
                                      "Frequency", "MP-SIR",   "Limited-Duration Prevalence"};

// Appends a copy of item; false, with the list unchanged, when the copy cannot be made.
template <class T>
bool AppendCopy(std::vector<std::unique_ptr<T>>& list, const T& item) {
  try {
    // The temporary pointer owns the copy before the list grows, so a failed push_back frees the
    // copy and leaves the list untouched.
    list.push_back(std::make_unique<T>(item));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const QmException&) {
    return false;
  }
}

template <class T>
int32_t CountOfType(const std::vector<std::unique_ptr<T>>& list, int32_t type) {
  if (type == 0) {
    return static_cast<int32_t>(list.size());
  }
  return static_cast<int32_t>(
      std::count_if(list.begin(), list.end(), [type](const auto& item) { return item->GetType() == type; }));
}

// With type 0 the item at position index (outside the list raises); else the index-th item of that type, or null.
template <class T>
T* ItemOfType(const std::vector<std::unique_ptr<T>>& list, int32_t type, int32_t index) {
  if (type == 0) {
    // The sign is tested first because a negative index cast to size_t would turn into a huge
    // position.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
      QmArrayBoundException::Throw(index);
    }
    return list[static_cast<size_t>(index)].get();
  }
  for (const auto& item : list) {
    // The index is lowered only on items of the wanted type, since && skips its right side
    // otherwise. With types 2, 1, 2 and a request for type 2, index 1, the first item lowers it to
    // 0, the second is passed over and the third is returned.
    if (item->GetType() == type && index-- == 0) {
      return item.get();
    }
  }
  return nullptr;
}

// Makes a new object for each item, so a pointer obtained from one session never reaches into its
// copy.
template <class T>
std::vector<std::unique_ptr<T>> CopyList(const std::vector<std::unique_ptr<T>>& list) {
  std::vector<std::unique_ptr<T>> copy;
  copy.reserve(list.size());
  for (const auto& item : list) {
    copy.push_back(std::make_unique<T>(*item));
  }
  return copy;
}

}  // namespace

TSession::TSession(int32_t statistic) {
  Initialise(statistic);
  // Set here and not in Initialise, because Clear runs Initialise too and has to leave this
  // parameter at 0.
  parameters_[session_parameters::kUseSummaryFiles] = 1;
}

TSession::TSession(const TSession& other) {
  Copy(other);
}

// The new session starts from the member defaults and trades them away, so the source ends with
// all parameters 0 and no special strings at all, not 63 empty ones. Clear or an assignment gives
// it the full set again.
TSession::TSession(TSession&& other) noexcept {
  Swap(other);
}

TSession& TSession::operator=(const TSession& other) {
  if (&other != this) {
    // The copying, which can throw, is finished before this session is touched; the steps after it
    // cannot fail.
    TSession copy(other);
    // Only an MP-SIR session takes the other's nested session; any other kind keeps its own.
    if (copy.GetSessionType() != kMpSir) {
      // The copy constructor left this pointer null for such a kind. Parking the own nested
      // session in the copy lets Swap bring it straight back.
      copy.rateSession_ = std::move(rateSession_);
    }
    Swap(copy);
  }
  return *this;
}

TSession::~TSession() = default;

void TSession::Initialise(int32_t statistic) {
  version_ = kCurrentVersion;
  parameters_.fill(0);
  // Must come before the kind is asked for below, since GetSessionType reads this parameter.
  parameters_[session_parameters::kStatistic] = statistic;
  if (GetSessionType() == kSurvival) {
    parameters_[survival_parameters::kConfidenceLevel] = survival_parameters::kDefaultConfidenceLevel;
  }
  database_.clear();
  rateTable_.clear();
  interval_.clear();
  matrixInterval_.clear();
  standardYear_.clear();
  files_.clear();
  subsets_.clear();
  variables_.clear();
  // Fills all the slots instead of clearing the list, because the index checks of the special
  // string methods go by the list's size.
  specialStrings_.assign(kNumSpecialStrings, std::string());
  titleLines_.clear();
  rateSession_.reset();
}

void TSession::Clear() {
  // The statistic is passed by value, so it is read before Initialise sets the parameters to zero.
  Initialise(GetStatistic());
}

// A new data member has to be added here, in Swap and in Initialise; otherwise copies, assignments
// or Clear would miss it.
void TSession::Copy(const TSession& other) {
  version_ = other.version_;
  parameters_ = other.parameters_;
  database_ = other.database_;
  rateTable_ = other.rateTable_;
  files_ = CopyList(other.files_);
  subsets_ = CopyList(other.subsets_);
  variables_ = CopyList(other.variables_);
  specialStrings_ = other.specialStrings_;
  titleLines_ = other.titleLines_;
  interval_ = other.interval_;
  matrixInterval_ = other.matrixInterval_;
  standardYear_ = other.standardYear_;
  // Asks for this session's own kind, which is right only because the parameters were copied
  // above. For other kinds the nested session is left alone.
  if (GetSessionType() == kMpSir) {
    SetRateSession(other.rateSession_.get());
  }
}

void TSession::Swap(TSession& other) noexcept {
  std::swap(version_, other.version_);
  std::swap(parameters_, other.parameters_);
  database_.swap(other.database_);
  files_.swap(other.files_);
  subsets_.swap(other.subsets_);
  variables_.swap(other.variables_);
  specialStrings_.swap(other.specialStrings_);
  titleLines_.swap(other.titleLines_);
  standardYear_.swap(other.standardYear_);
  rateTable_.swap(other.rateTable_);
  interval_.swap(other.interval_);
  matrixInterval_.swap(other.matrixInterval_);
  rateSession_.swap(other.rateSession_);
}

TSession TSession::WorkingCopy() const {
  TSession copy(*this);
  // The copy constructor drops the nested session of a kind other than MP-SIR, so it is added
  // here.
  if (copy.rateSession_ == nullptr && rateSession_ != nullptr) {
    copy.rateSession_ = std::make_unique<TSession>(*rateSession_);
  }
  return copy;
}

double TSession::GetParameter(int32_t index) const noexcept {
  return index >= 0 && index < kNumParameters ? parameters_[static_cast<size_t>(index)] : 0;
}

void TSession::SetParameter(int32_t index, double value) noexcept {
  if (index >= 0 && index < kNumParameters) {
    parameters_[static_cast<size_t>(index)] = value;
  }
}

int32_t TSession::IntParameter(int32_t index) const noexcept {
  const double value = std::trunc(GetParameter(index));
  // NaN has to be caught before the clamp, whose comparisons would let it through to a cast with
  // undefined behaviour. The clamp does the same for large values: 3e9 gives 2147483647, while
  // -2.9 has already become -2.
  if (std::isnan(value)) {
    return 0;
  }
  return static_cast<int32_t>(
      std::clamp<double>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t TSession::GetSessionType() const noexcept {
  switch (GetStatistic()) {
    case statistic_codes::kCrudeRates:
    case statistic_codes::kAgeAdjustedRates:
    case statistic_codes::kCrudeTrends:
    case statistic_codes::kAgeAdjustedTrends:
      return kRate;
    case statistic_codes::kRelativeSurvival:
    case statistic_codes::kObservedSurvival:
    case statistic_codes::kCrudeProbSurvival:
    case statistic_codes::kCauseSpecificSurvival:
    case statistic_codes::kCauseSpecificProbSurvival:
      return kSurvival;
    case statistic_codes::kCaseListing:
      return kCaseListing;
    case statistic_codes::kMpSir:
      return kMpSir;
    case statistic_codes::kCrudePrevalence:
    case statistic_codes::kAgeAdjustedPrevalence:
    case statistic_codes::kPrevalenceCounts:
      return kPrevalence;
    // Any code not listed above, even one outside the valid range, counts as a frequency session,
    // so callers always get one of the six kinds.
    default:
      return kFrequency;
  }
}

const char* TSession::KindName(int32_t kind) noexcept {
  return kind >= 0 && kind < static_cast<int32_t>(std::size(kKindNames)) ? kKindNames[kind] : "";
}

QmString& TSession::GetSessionTypeName(QmString& name) const {
  name = KindName(GetSessionType());
  return name;
}

namespace {

// The parameter that holds the geographic indicator for a session kind, or -1.
int32_t GeographicParameter(int32_t kind) {
  // The indicator's place depends on the kind, and changing the statistic does not move the value:
  // one stored in 22 for a rate session is not found after a switch to case listing, which reads
  // 21.
  switch (kind) {
    case TSession::kRate:
    case TSession::kFrequency:
      return 22;
    case TSession::kCaseListing:
      return 21;
    case TSession::kPrevalence:
      return 25;
    default:
      return -1;
  }
}

}  // namespace

int32_t TSession::GetGeographicIndicator() const noexcept {
  const int32_t parameter = GeographicParameter(GetSessionType());
  return parameter < 0 ? 0 : IntParameter(parameter);
}

void TSession::SetGeographicIndicator(int32_t indicator) noexcept {
  const int32_t parameter = GeographicParameter(GetSessionType());
  if (parameter >= 0) {
    SetParameter(parameter, indicator);
  }
}

bool TSession::AddFile(int32_t type, const char* path) {
  return AppendCopy(files_, TVellFile(path, type));
}

bool TSession::AddFile(const TVellFile& file) {
  return AppendCopy(files_, file);
}

int32_t TSession::GetNumFiles(int32_t type) const noexcept {
  return CountOfType(files_, type);
}

// The pointer stays owned by the list and is valid until that file is removed or the session is
// cleared or assigned to. The function-level try needs the handler that the macro on the next line
// supplies.
TVellFile* TSession::GetFile(int32_t type, int32_t index) const try { return ItemOfType(files_, type, index); }
QM_TRAIL("GetFile()", "TSession")

const char* TSession::GetFileName(int32_t type, int32_t index) const try {
  const TVellFile* file = GetFile(type, index);
  return file != nullptr ? file->GetPath() : nullptr;
}
QM_TRAIL("GetFileName()", "TSession")

void TSession::SetFileName(int32_t type, int32_t index, const char* path) {
  TVellFile* file = nullptr;
  try {
    // A missing file shows in two ways, an exception for type 0 and null for other types; both
    // become xInvalidFile.
    file = GetFile(type, index);
  } catch (const QmArrayBoundException&) {
    throw xInvalidFile();
  }
  if (file == nullptr) {
    throw xInvalidFile();
  }
  file->SetPath(path);
}

bool TSession::AddSubset(const char* statement, const char* display, int32_t type) {
  return AppendCopy(subsets_, TSubset(statement, display, type));
}

bool TSession::AddSubset(const TSubset& subset) {
  return AppendCopy(subsets_, subset);
}

int32_t TSession::GetNumSubsets(int32_t type) const noexcept {
  return CountOfType(subsets_, type);
}

TSubset* TSession::GetSubset(int32_t type, int32_t index) const try { return ItemOfType(subsets_, type, index); }
QM_TRAIL("GetSubset()", "TSession")

bool TSession::InsertSubset(int32_t index, const TSubset& subset) {
  // An index equal to the size is allowed and appends, whereas RemoveSubset refuses it.
  if (index < 0 || index > static_cast<int32_t>(subsets_.size())) {
    throw xOutOfRange();
  }
  try {
    subsets_.insert(subsets_.begin() + index, std::make_unique<TSubset>(subset));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void TSession::RemoveSubset(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(subsets_.size())) {
    throw xOutOfRange();
  }
  subsets_.erase(subsets_.begin() + index);
}

void TSession::AddVariable(const TSessionVar& variable) try {
  auto position = variables_.end();
  const int32_t kind = GetSessionType();
  if (kind == kRate || kind == kFrequency) {
    // Stopping at the first greater Type puts the new variable behind those of its own Type, so
    // equal ones keep the order they were added in. Adding Type 1 to Types 0, 1, 1, 3 places it
    // just before the 3.
    position = std::find_if(variables_.begin(), variables_.end(),
                            [&](const auto& other) { return other->GetType() > variable.GetType(); });
  } else if (kind == kPrevalence && variable.GetType() == TSessionVar::kPrevalenceDisplayTime) {
    position = std::find_if(variables_.begin(), variables_.end(),
                            [](const auto& other) { return other->GetDimension() == TSessionVar::kColumn; });
  }
  InsertVariable(position, variable);
}
QM_TRAIL_STD("AddVariable()", "TSession")

void TSession::AppendVariable(const TSessionVar& variable) try { InsertVariable(variables_.end(), variable); }
QM_TRAIL_STD("AppendVariable()", "TSession")

void TSession::InsertVariable(std::vector<std::unique_ptr<TSessionVar>>::const_iterator position,
                              const TSessionVar& variable) {
  // The copy is made and the level counted before the list changes, which keeps position valid and
  // lets the argument be one of the session's own variables. The level the argument carried is
  // replaced: with two variables already in the dimension, the new one gets level 2, wherever in
  // the list it lands.
  auto copy = std::make_unique<TSessionVar>(variable);
  copy->SetDimensionLevel(static_cast<int16_t>(GetNumVariablesInDimension(variable.GetDimension())));
  variables_.insert(position, std::move(copy));
}

int32_t TSession::GetNumVariablesInDimension(int32_t dimension) const noexcept {
  return static_cast<int32_t>(std::count_if(variables_.begin(), variables_.end(), [dimension](const auto& variable) {
    return variable->GetDimension() == dimension;
  }));
}

TSessionVar* TSession::GetVariable(const char* name) const noexcept {
  const auto found = std::find_if(variables_.begin(), variables_.end(), [name](const auto& variable) {
    // Null matches nothing; the string_view makes this a comparison of characters, not of
    // pointers.
    return name != nullptr && std::string_view(variable->GetName()) == name;
  });
  return found != variables_.end() ? found->get() : nullptr;
}

TSessionVar* TSession::GetVariableAt(int32_t dimension, int16_t level) const noexcept {
  const auto found = std::find_if(variables_.begin(), variables_.end(), [&](const auto& variable) {
    return variable->GetDimension() == dimension && variable->GetDimensionLevel() == level;
  });
  return found != variables_.end() ? found->get() : nullptr;
}

TSessionVar* TSession::GetVariableOfType(int32_t type) const noexcept {
  const auto found = std::find_if(variables_.begin(), variables_.end(),
                                  [type](const auto& variable) { return variable->GetType() == type; });
  return found != variables_.end() ? found->get() : nullptr;
}

// Leaves the levels of the other variables as they are. Removing level 1 of 0, 1, 2 leaves 0 and
// 2, and the next insertion would count two and give level 2 again; RemoveVariableFromItsDimension
// closes such gaps.
void TSession::RemoveVariable(int32_t index) {
  if (index < 0 || index >= GetNumVariables()) {
    throw xOutOfRange();
  }
  variables_.erase(variables_.begin() + index);
}

void TSession::RemoveVariableFromItsDimension(int32_t index) {
  // A bad index, negative ones included, raises std::out_of_range here, before RemoveVariable can
  // raise xOutOfRange.
  const TSessionVar& removed = *GetVariables().at(static_cast<size_t>(index));
  // Dimension and level are taken out now because the reference dangles once the variable is
  // erased.
  const int32_t dimension = removed.GetDimension();
  const int16_t level = removed.GetDimensionLevel();
  RemoveVariable(index);
  for (const auto& other : variables_) {
    // Only higher levels of the same dimension move: after level 1 of 0, 1, 2 is removed, level 2
    // becomes 1 and level 0 stays.
    if (other->GetDimension() == dimension && other->GetDimensionLevel() > level) {
      other->SetDimensionLevel(static_cast<int16_t>(other->GetDimensionLevel() - 1));
    }
  }
}

const char* TSession::GetSpecialString(int32_t index) const noexcept {
  return index >= 0 && index < GetNumSpecialStrings() ? specialStrings_[static_cast<size_t>(index)].c_str() : "";
}

void TSession::SetSpecialString(int32_t index, const char* text) try {
  if (index < 0 || index >= GetNumSpecialStrings()) {
    QmArrayBoundException::Throw(index);
  }
  // Text turns null into an empty string, so passing null clears the entry.
  specialStrings_[static_cast<size_t>(index)] = Text(text);
}
QM_TRAIL_STD("SetSpecialString()", "TSession")

const char* TSession::GetTitleLine(int32_t index) const noexcept {
  return index >= 0 && index < GetNumTitleLines() ? titleLines_[static_cast<size_t>(index)].c_str() : "";
}

void TSession::SetRateSession(const TSession* other) {
  if (other == nullptr) {
    rateSession_.reset();
    return;
  }
  if (rateSession_ == nullptr) {
    // Only a shell for the assignment below to fill. An existing nested session is assigned in
    // place, so pointers from GetRateSession stay valid.
    rateSession_ = std::make_unique<TSession>(0);
  }
  *rateSession_ = *other;
}
