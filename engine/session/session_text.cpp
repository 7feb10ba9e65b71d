// The text form of TSession: an ini document that holds one session (and an MP-SIR session's referent-rate
// session) with every member readable and editable by hand.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_footnote.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_ini_file.h"

namespace {

using session_text::ParameterKey;
using session_text::SectionNames;
using session_text::SectionsOf;
using session_text::ValueForm;

constexpr const char* kClass = "TSession";
// The lower end of the versions ReadTextSections accepts; the upper end is kCurrentVersion, the
// one WriteText writes.
constexpr int32_t kOldestTextVersion = 123;
// Written in place of an empty path, and turned back into an empty path on reading.
constexpr const char* kEmptyPath = "Empty";

// The keys of the Session section that state what the other sections hold.
constexpr const char* kFileCount = "Files";
constexpr const char* kSubsetCount = "Subsets";
constexpr const char* kVariableCount = "Variables";
constexpr const char* kStringCount = "SpecialStrings";
constexpr const char* kFlagCount = "Flags";

// A count the Session section states must be what the document holds (texts written before the counts state none).
void CheckCount(TTextSection& session, const char* key, size_t held, const char* what) {
  // A missing key passes without a check. A present one must be a whole number equal to what was
  // really read, so "Subsets" stating 4 where three sections were found is refused.
  if (!session.Has(key)) {
    return;
  }
  const std::string value = session.Text(key);
  const std::string expected = std::string("the number of ") + what + " the file holds, " + std::to_string(held);
  const int32_t stated = session.WholeNumber(key, value, value, expected.c_str());
  // A negative number is ruled out before the cast to size_t, which would turn it into a very
  // large one.
  if (stated < 0 || static_cast<size_t>(stated) != held) {
    session.RaiseInvalid(key, value, expected.c_str());
  }
}

// The section of that name, or when the document holds none an empty one of that name (which reads as missing keys).
QmIniSection& SectionOrEmpty(TTextDocument& document, const std::string& name, QmIniSection& empty) {
  // The caller owns the empty section and must keep it alive as long as the returned reference, or
  // a TTextSection built on it, is in use.
  QmIniSection* section = document.Find(name);
  if (section != nullptr) {
    return *section;
  }
  empty.SetName(name.c_str());
  return empty;
}

// The numbered section n ("Subset1", ...) when it is present with lines.
QmIniSection* NumberedSection(TTextDocument& document, const char* prefix, size_t n) {
  // Here n counts from 1. A section without lines is treated as absent, and so ends the loops in
  // ReadTextSections that take subsets and variables one after another.
  QmIniSection* section = document.Find(prefix + std::to_string(n));
  return section != nullptr && section->GetNumLines() > 0 ? section : nullptr;
}

// The footnote is written in the database's one-line form; every other special string as it stands.
std::string TextFormOfSpecialString(int32_t index, const std::string& text) {
  if (index != special_strings::kFootnote) {
    return text;
  }
  // The conversion can fail, and writing then stops with an exception rather than store a changed
  // footnote. ReadSpecialStrings applies the reverse conversion.
  std::optional<std::string> line = session_footnote::ToDatabaseText(text);
  if (!line) {
    QmException::Throw("The session's footnote has no one-line form: the text form cannot hold it", kClass);
  }
  return *line;
}

}  // namespace

// Writes the session into the document, and calls itself once with rate set to write the
// referent-rate session under its own section names. The values are checked before any section is
// made, so a session that CheckValues refuses adds nothing. Nesting stops at one level: a rate
// session that would hold another is refused.
void TSession::WriteText(QmIniFile& document, bool rate) const try {
  CheckValues(rate);
  if (HasNestedRecord()) {
    if (rate) {
      QmException::Throw("The session text form cannot hold a referent-rate session inside another", kClass);
    }
    // Tested before anything is written, since the last step of the method dereferences
    // rateSession_.
    if (rateSession_ == nullptr) {
      QmException::Throw(
          "The session text form cannot hold an MP-SIR session with a rate table (parameter 20) but no referent-rate "
          "session",
          kClass);
    }
  }
  const SectionNames& names = SectionsOf(rate);
  TTextSection session(*document.GetSection(names.session), kClass);
  session.SetInteger("Version", kCurrentVersion);
  // What the sections after this one hold, so that reading refuses a text cut short. They stand before "Type", so
  // that a cut inside this section loses the type as well.
  QmIniSection flagLines(names.flags);
  // The flags go into a scratch section first because their number of lines must stand in the
  // Session section, which is written earlier. WriteFlags runs again below for the document
  // itself; both runs read the same parameters and so give the same number of lines.
  WriteFlags(flagLines);
  // The smaller of the two numbers keeps both the count and the loop below within the indexes that
  // reading accepts.
  const int32_t writtenStrings = std::min(GetNumSpecialStrings(), kNumSpecialStrings);
  // Only strings that hold text are counted. On reading, this number is compared with the number
  // of lines in the strings section.
  const auto stringCount = std::count_if(specialStrings_.begin(), specialStrings_.begin() + writtenStrings,
                                         [](const std::string& text) { return !text.empty(); });
  session.SetInteger(kFileCount, static_cast<int32_t>(files_.size()));
  session.SetInteger(kSubsetCount, static_cast<int32_t>(subsets_.size()));
  session.SetInteger(kVariableCount, static_cast<int32_t>(variables_.size()));
  session.SetInteger(kStringCount, static_cast<int32_t>(stringCount));
  session.SetInteger(kFlagCount, flagLines.GetNumLines());
  QmString kindName;
  session.SetText("Type", GetSessionTypeName(kindName).GetCString());
  for (size_t i = 0; i < titleLines_.size(); ++i) {
    session.SetText("Title" + std::to_string(i + 1), titleLines_[i]);
  }
  session.SetText("Database", database_);
  session.SetText("RateTable", rateTable_);
  session.SetText("Interval", interval_);
  session.SetText("MatrixInterval", matrixInterval_);
  session.SetText("StandardYear", standardYear_);

  TTextSection files(*document.GetSection(names.files), kClass);
  // Path and type share a number from 1: file index 0 gives the keys "1" and "Type1". The reader
  // stops at the first number it does not find, so the numbering must have no gaps.
  for (size_t i = 0; i < files_.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    const char* path = files_[i]->GetPath();
    // The word gives the key a value even without a path, so that the entry still counts as one of
    // the numbered files.
    files.SetText(number, *path != '\0' ? path : kEmptyPath);
    files.SetCoded("Type" + number, files_[i]->GetType(), session_text::kFileTypes);
  }
  for (size_t i = 0; i < subsets_.size(); ++i) {
    subsets_[i]->WriteText(*document.GetSection((names.subset + std::to_string(i + 1)).c_str()));
  }
  for (size_t i = 0; i < variables_.size(); ++i) {
    variables_[i]->WriteText(*document.GetSection((names.variable + std::to_string(i + 1)).c_str()));
  }

  TTextSection strings(*document.GetSection(names.specialStrings), kClass);
  // The key joins name and index, as in "Footnote~36". Only the index is used when the line is
  // read back.
  for (int32_t i = 0; i < writtenStrings; ++i) {
    strings.SetText(session_text::SpecialStringName(i) + std::string("~") + std::to_string(i),
                    TextFormOfSpecialString(i, specialStrings_[static_cast<size_t>(i)]));
  }
  WriteFlags(*document.GetSection(names.flags));
  // The nested session goes into the same document, after all sections of the main one.
  if (HasNestedRecord()) {
    rateSession_->WriteText(document, true);
  }
}
QM_TRAIL_STD("WriteText()", kClass)

void TSession::WriteFlags(QmIniSection& section) const {
  TTextSection flags(section, kClass);
  // Writes one parameter in the form its key prescribes. The numeric code is taken once here for
  // the forms that hold whole numbers; reals and flags use the parameter itself.
  const auto write = [&](const ParameterKey& key) {
    const int32_t code = IntParameter(key.index);
    switch (key.form) {
      case ValueForm::kInteger:
      case ValueForm::kShort:
        // Elapsed seconds and execution start are left out while they are 0, so the number of
        // lines in this section varies. WriteText therefore counts the lines instead of the keys.
        if ((key.index != session_parameters::kElapsedSeconds && key.index != session_parameters::kExecutionStart) ||
            GetParameter(key.index) != 0) {
          flags.SetInteger(key.key, code);
        }
        break;
      case ValueForm::kIntegerOrFlag:
        flags.SetInteger(key.key, code);
        break;
      case ValueForm::kFlag:
        // Any value above 0 is a set flag; QuotedValue uses the same test for its messages.
        flags.SetFlag(key.key, GetParameter(key.index) > 0);
        break;
      case ValueForm::kReal:
        if (key.index != session_parameters::kExecutionStart || GetParameter(key.index) != 0) {
          flags.SetReal(key.key, GetParameter(key.index));
        }
        break;
      case ValueForm::kCoded:
        flags.SetCoded(key.key, code, key.list);
        break;
      case ValueForm::kBitSet:
        // The text carries the number and the names of its bits, which makes it readable by hand.
        flags.SetText(key.key, session_text::StandardSelectionsText(code));
        break;
      case ValueForm::kSurvivalSelections:
        flags.SetText(key.key, session_text::SurvivalSelectionsText(code));
        break;
    }
  };
  for (const ParameterKey& key : session_text::CommonParameterKeys()) {
    write(key);
  }
  for (const ParameterKey& key : session_text::KindParameterKeys(GetSessionType())) {
    write(key);
  }
}

// Failures leave as exceptions, so the return value is true whenever there is one. The document is
// completed in memory before the replacement is opened: a session that WriteText refuses never
// reaches the file.
bool TSession::ExportAsText(const char* fileName) const try {
  if (fileName == nullptr) {
    QmException::Throw("Null pointer to filename", kClass);
  }
  QmIniFile document;
  WriteText(document, false);
  QmFileReplacement replacement(fileName);
  for (int32_t i = 0; i < document.GetNumSections(); ++i) {
    document.GetSection(i)->Write(replacement.GetStream());
  }
  // Commit comes after the last section, so an exception while writing leaves the replacement
  // uncommitted.
  replacement.Commit();
  return true;
}
QM_TRAIL_STD("ExportAsText()", kClass)

bool TSession::ImportFromText(const char* fileName) {
  // Unlike ExportAsText, this method reports a null name, and any library or standard exception,
  // as false. The reason for a refusal is lost here; ReadText is the one that passes it on.
  if (fileName == nullptr) {
    return false;
  }
  try {
    QmIniFile document(fileName, true, false, QmIniFile::kOpenMode);
    ReadText(document, false);
    return true;
  } catch (const QmException&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

void TSession::ReadText(QmIniFile& document, bool rate) try {
  // All reading and checking is done on a copy, and the exchange is the last step. A document that
  // fails halfway, or whose values CheckValues refuses, therefore never reaches Swap.
  TSession read = WorkingCopy();
  read.ReadTextSections(document, rate);
  read.CheckValues(rate);
  Swap(read);
}
QM_TRAIL_STD("ReadText()", kClass)

void TSession::ReadTextSections(QmIniFile& file, bool rate) {
  // Fills the members as it goes and does not undo them on failure, so it must run on a copy as
  // ReadText arranges. The order matters: the flags give the statistic, the statistic gives the
  // kind, and only then can the nested session, the stated kind and the counts be judged.
  const SectionNames& names = SectionsOf(rate);
  TTextDocument document(file);
  // Declared before the section that may refer to it, because that section is used until the end
  // of the method.
  QmIniSection emptySession;
  TTextSection session(SectionOrEmpty(document, names.session, emptySession), kClass);
  const std::string versions = std::to_string(kOldestTextVersion) + " or " + std::to_string(kCurrentVersion);
  const int32_t version =
      session.WholeNumber("Version", session.Text("Version"), session.Text("Version"), versions.c_str());
  if (version < kOldestTextVersion || version > kCurrentVersion) {
    session.RaiseInvalid("Version", session.Text("Version"), versions.c_str());
  }
  // The cast cannot lose anything, as the version was just held between the oldest and the current
  // one.
  version_ = static_cast<int16_t>(version);
  const std::string kindName = session.Text("Type");
  bool known = false;
  std::string kinds;
  // One pass both looks for the name and builds the list for the refusal, with quotes around each
  // name, commas between them and "or" before the last. The comparison is exact, letter case
  // included.
  for (int32_t kind = kRate; kind <= kPrevalence; ++kind) {
    known = known || kindName == KindName(kind);
    kinds += (kind == kRate ? "\"" : kind == kPrevalence ? " or \"" : ", \"") + std::string(KindName(kind)) + "\"";
  }
  // The name is not stored. It only has to be a known one here, and is compared below with the
  // kind that follows from the flags.
  if (!known) {
    session.RaiseInvalid("Type", kindName, ("the name of a kind of session: " + kinds).c_str());
  }
  titleLines_ = session.Lines("Title");
  database_ = session.Text("Database");
  rateTable_ = session.Text("RateTable");
  interval_ = session.Text("Interval");
  matrixInterval_ = session.Text("MatrixInterval");
  standardYear_ = session.Text("StandardYear");

  // The lists are emptied before they are refilled, because the copy may already hold entries.
  files_.clear();
  QmIniSection emptyFiles;
  TTextSection files(SectionOrEmpty(document, names.files, emptyFiles), kClass);
  // The next number follows from how many files were taken. With the keys 1, 2 and 4 the loop ends
  // after two, and a stated count of 3 is then refused by CheckCount.
  for (std::string number = "1"; files.Has(number); number = std::to_string(files_.size() + 1)) {
    const std::string path = files.Text(number);
    files_.push_back(std::make_unique<TVellFile>(path == kEmptyPath ? "" : path.c_str(),
                                                 files.Coded("Type" + number, session_text::kFileTypes)));
  }
  subsets_.clear();
  // The subset is built with arbitrary starting values, which ReadText replaces from its section.
  // The size of the list gives the next number, so a gap ends the loop here too.
  while (QmIniSection* section = NumberedSection(document, names.subset, subsets_.size() + 1)) {
    auto subset = std::make_unique<TSubset>(nullptr, nullptr, TSubset::kSurvival);
    subset->ReadText(*section);
    subsets_.push_back(std::move(subset));
  }
  variables_.clear();
  while (QmIniSection* section = NumberedSection(document, names.variable, variables_.size() + 1)) {
    auto variable = std::make_unique<TSessionVar>("", TSessionVar::kRow, 0, TSessionVar::kPopulation);
    variable->ReadText(*section);
    variables_.push_back(std::move(variable));
  }
  // This section and the one for the flags outlive the reading of their values, since their line
  // counts are compared at the end.
  QmIniSection emptyStrings;
  QmIniSection& stringsSection = SectionOrEmpty(document, names.specialStrings, emptyStrings);
  ReadSpecialStrings(stringsSection);
  QmIniSection emptyFlags;
  QmIniSection& flagsSection = SectionOrEmpty(document, names.flags, emptyFlags);
  ReadFlags(flagsSection);

  // Whether there is a nested record follows from the parameters, so the question can be asked
  // only after ReadFlags.
  if (HasNestedRecord()) {
    // Refused before the recursion, which keeps the depth at one whatever the document states.
    if (rate) {
      QmException::Throw("Invalid File - a referent-rate session holds another", kClass);
    }
    if (rateSession_ == nullptr) {
      rateSession_ = std::make_unique<TSession>(0);
    }
    // The nested session is read from the same file under the rate section names, and makes its
    // own comparison of kind and counts.
    rateSession_->ReadTextSections(file, true);
  } else if (GetSessionType() == kMpSir) {
    // An MP-SIR session without a nested record drops a referent-rate session left from before;
    // other kinds leave the member alone.
    rateSession_.reset();
  }
  // Editing only the statistic or only the "Type" by hand makes the two disagree, and the text is
  // refused instead of one of them winning.
  if (kindName != KindName(GetSessionType())) {
    const std::string expected = std::string("the kind of the statistic in section [") + names.flags + "], \"" +
                                 KindName(GetSessionType()) + "\"";
    session.RaiseInvalid("Type", kindName, expected.c_str());
  }
  CheckCount(session, kFileCount, files_.size(), "files");
  CheckCount(session, kSubsetCount, subsets_.size(), "subset sections");
  CheckCount(session, kVariableCount, variables_.size(), "variable sections");
  CheckCount(session, kStringCount, static_cast<size_t>(stringsSection.GetNumLines()), "special strings");
  CheckCount(session, kFlagCount, static_cast<size_t>(flagsSection.GetNumLines()), "parameter lines");
  // Set after the flags are read, so that it overrides whatever the "Modified" key says.
  parameters_[session_parameters::kModified] = 1;
}

void TSession::ReadSpecialStrings(QmIniSection& section) {
  // The index stands after the first "~" of the key; the name before it is not checked.
  TTextSection strings(section, kClass);
  // Resetting all strings to empty drops old values and also serves the duplicate test below,
  // which takes a string that holds text as already read.
  specialStrings_.assign(kNumSpecialStrings, std::string());
  for (int32_t i = 0; i < section.GetNumLines(); ++i) {
    const QmIniLine& line = section.GetLine(i);
    const std::string key = line.GetKey();
    const size_t tilde = key.find('~');
    constexpr const char* kStringKey = "a name, \"~\" and an index from 0 to 62";
    // "Latency~38" gives index 38. A key without "~" hands over an empty text as its number, and
    // the message then shows the expected form.
    const int32_t index =
        strings.WholeNumber(key, key, tilde != std::string::npos ? key.substr(tilde + 1) : std::string(), kStringKey);
    // Must come before the index is used: the vector holds exactly kNumSpecialStrings entries.
    if (index < 0 || index >= kNumSpecialStrings) {
      strings.RaiseInvalid(key, key, kStringKey);
    }
    if (!specialStrings_[static_cast<size_t>(index)].empty()) {
      strings.RaiseInvalid(key, line.GetValue(), "the only line of its index");
    }
    // The converted footnote is a temporary whose characters stay valid until the end of this
    // statement, so they must not be kept beyond the call.
    SetSpecialString(index, index == special_strings::kFootnote
                                ? session_footnote::FromDatabaseText(line.GetValue()).c_str()
                                : line.GetValue());
  }
}

void TSession::ReadFlags(QmIniSection& section) {
  TTextSection flags(section, kClass);
  // Reads one parameter in the form of its key. Flags, codes and bit sets all end as numbers in
  // the same array, at the place given by the key's index.
  const auto read = [&](const ParameterKey& key) {
    double value = 0;
    switch (key.form) {
      case ValueForm::kInteger:
      case ValueForm::kShort:
        // The key's range is checked with every other value (CheckValues).
        value = flags.Integer(key.key, key.index == session_parameters::kPopulationDivisor ? 1 : 0);
        break;
      case ValueForm::kFlag:
        value = flags.Flag(key.key) ? 1 : 0;
        break;
      case ValueForm::kReal:
        value = flags.Real(key.key);
        break;
      case ValueForm::kCoded:
        value = flags.Coded(key.key, key.list);
        break;
      case ValueForm::kSurvivalSelections:
        value = flags.Coded(key.key);
        break;
      case ValueForm::kIntegerOrFlag:
        value = flags.IntegerOrFlag(key.key);
        break;
      case ValueForm::kBitSet:
        value = flags.Bits(key.key);
        break;
    }
    parameters_[static_cast<size_t>(key.index)] = value;
  };
  // The statistic comes first among the common keys; the kind it gives tells which keys follow them.
  for (const ParameterKey& key : session_text::CommonParameterKeys()) {
    read(key);
  }
  // Only parameters with a key are assigned. One without a key, such as index 53 of a survival
  // session, keeps the value it had in the copy.
  for (const ParameterKey& key : session_text::KindParameterKeys(GetSessionType())) {
    read(key);
  }
}
