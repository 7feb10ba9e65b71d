#include "tests/apps/run_session/session_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "apps/run_session/local_run_copy.h"
#include "apps/run_session/session_file.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_database_checks.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/session/session.h"
#include "engine/session/session_statement_checks.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "engine/session/vell_file.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_memory_stream.h"
#include "library/io/qm_io.h"
#include "tests/engine/support/stream_bytes.h"
#include "tests/support/io_test_support.h"

namespace session_edit {

namespace {

const std::string kSamples = ORBALUX_SAMPLES;
constexpr const char* kSentence = "Invalid File - ";
constexpr const char* kAddedSubset = "Subset+";
constexpr const char* kAddedInclusion = "Inclusion+";
// The raw label of an added rate inclusion's grouping, which finds its bytes in the record.
constexpr const char* kInclusionRawLabel = "  for  the edited values  use  the first grouping's  rate";

std::string Counted(const std::string& text) {
  const auto length = static_cast<uint32_t>(text.size() + 1);
  std::string bytes(reinterpret_cast<const char*>(&length), sizeof length);
  return bytes + text + '\0';
}

// The size of the counted text at a position of the bytes.
size_t CountedSize(const std::string& bytes, size_t at) {
  uint32_t length = 0;
  std::memcpy(&length, bytes.data() + at, sizeof length);
  return sizeof length + length;
}

template <class T>
void Put(std::string& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The key's number after its prefix ("Value12" gives 12).
int32_t NumberAfter(const std::string& text, size_t prefix) {
  return std::atoi(text.c_str() + prefix);
}

// The number of a numbered section ("Var3", "RateSubset2").
int32_t SectionNumber(const std::string& section) {
  return NumberAfter(section, section.find_first_of("0123456789"));
}

// The path of a sample: a name in the samples folder, or an absolute path.
std::string SamplePath(const char* sample) {
  return sample[0] == '/' ? std::string(sample) : kSamples + "/" + sample;
}

// The codes that follow a variable's dimension level: Type, AddOther, Origin and RecordType.
void EditVariableCode(std::string& bytes, size_t level, const std::string& key, int32_t code) {
  const size_t type = level + sizeof(int16_t);
  if (key == "Type") {
    Put(bytes, type, code);
  } else if (key == "Origin") {
    Put(bytes, type + 4 + 1, code);
  } else {
    ASSERT_EQ(key, "RecordType");
    Put(bytes, type + 4 + 1 + 4, code);
  }
}

void EditVariable(std::string& bytes, size_t from, const TSession& session, const Edit& edit) {
  const TSessionVar& variable = *session.GetVariables().at(static_cast<size_t>(SectionNumber(edit.section) - 1));
  std::string anchor =
      Counted(variable.GetBaseName()) + Counted(variable.GetName()) + Counted(variable.GetConversion());
  const size_t texts = anchor.size();
  const int32_t dimension = variable.GetDimension();
  const int16_t level = variable.GetDimensionLevel();
  anchor.append(reinterpret_cast<const char*>(&dimension), sizeof dimension);
  anchor.append(reinterpret_cast<const char*>(&level), sizeof level);
  const size_t at = bytes.find(anchor, from);
  ASSERT_NE(at, std::string::npos) << edit.section;
  const std::string key = edit.key;
  if (key == "Dimension") {
    Put(bytes, at + texts, static_cast<int32_t>(std::atoi(edit.value)));
  } else if (key == "Type" || key == "Origin" || key == "RecordType") {
    EditVariableCode(bytes, at + texts + sizeof dimension, key, static_cast<int32_t>(std::atoi(edit.value)));
  } else if (key == "BaseName") {
    bytes.replace(at, CountedSize(bytes, at), Counted(edit.value));
  } else if (key == "Name") {
    const size_t name = at + CountedSize(bytes, at);
    bytes.replace(name, CountedSize(bytes, name), Counted(edit.value));
  } else if (key == "Dimension") {
    Put(bytes, at + texts, static_cast<int32_t>(std::atoi(edit.value)));
  } else if (key == "Dimension Level") {
    Put(bytes, at + texts + sizeof dimension, static_cast<int16_t>(std::atoi(edit.value)));
  } else if (key == "MaxValue" || key == "NonDiscrete") {
    // Type, AddOther, Origin and RecordType follow the level; then MaxValue, Ungrouped and NonDiscrete.
    const size_t maxValue = at + texts + sizeof dimension + sizeof level + 4 + 1 + 4 + 4;
    if (key == "MaxValue") {
      Put(bytes, maxValue, static_cast<int32_t>(std::strtol(edit.value, nullptr, 10)));
    } else {
      Put(bytes, maxValue + 4 + 2, static_cast<int16_t>(std::atoi(edit.value)));
    }
  } else {
    ASSERT_EQ(key.rfind("Value", 0), 0u) << key;
    // Type, AddOther, Origin, RecordType, MaxValue, Ungrouped, NonDiscrete and the count follow the level.
    size_t format = at + texts + sizeof dimension + sizeof level + 4 + 1 + 4 + 4 + 4 + 2 + 2 + 2;
    for (int32_t f = 1; f < NumberAfter(key, 5); ++f) {
      for (int32_t text = 0; text < 3; ++text) {
        format += CountedSize(bytes, format);
      }
    }
    const size_t value = format + CountedSize(bytes, format);
    bytes.replace(value, CountedSize(bytes, value), Counted(edit.value));
  }
}

void EditSpecialString(std::string& bytes, size_t from, const TSession& session, const Edit& edit) {
  const std::string key = edit.key;
  const int32_t index = std::atoi(key.c_str() + key.find('~') + 1);
  std::string anchor;
  size_t offset = 0;
  for (int32_t i = 0; i < TSession::kNumSpecialStrings; ++i) {
    if (i < index) {
      offset += Counted(session.GetSpecialString(i)).size();
    }
    anchor += Counted(session.GetSpecialString(i));
  }
  const size_t at = bytes.find(anchor, from);
  ASSERT_NE(at, std::string::npos) << key;
  bytes.replace(at + offset, Counted(session.GetSpecialString(index)).size(), Counted(edit.value));
}

// A data file's path (the key is its number among the session's files) or its type (the key "Type" and the number).
void EditFile(std::string& bytes, size_t from, const TSession& session, const Edit& edit) {
  const std::string key = edit.key;
  const bool typed = key.starts_with("Type");
  const TVellFile& file = *session.GetFile(TVellFile::kAny, std::atoi(key.c_str() + (typed ? 4 : 0)) - 1);
  const int32_t type = file.GetType();
  const std::string path = Counted(file.GetPath());
  const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&type), sizeof type) + path, from);
  ASSERT_NE(at, std::string::npos) << edit.key;
  if (typed) {
    Put(bytes, at, static_cast<int32_t>(std::atoi(edit.value)));
  } else {
    bytes.replace(at + sizeof type, path.size(), Counted(edit.value));
  }
}

// The special intervals ("Interval") or the summary intervals ("MatrixInterval") of the Session section, which the
// record holds before the standard population's name.
void EditSessionText(std::string& bytes, size_t from, const TSession& session, const Edit& edit) {
  const std::string special = Counted(session.GetInterval());
  const std::string summary = Counted(session.GetMatrixInterval());
  const size_t at = bytes.find(special + summary + Counted(session.GetStandardYear()), from);
  ASSERT_NE(at, std::string::npos) << edit.key;
  if (std::strcmp(edit.key, "Interval") == 0) {
    bytes.replace(at, special.size(), Counted(edit.value));
  } else {
    ASSERT_STREQ(edit.key, "MatrixInterval");
    bytes.replace(at + special.size(), summary.size(), Counted(edit.value));
  }
}

void EditParameter(std::string& bytes, size_t from, const TSession& session, const Edit& edit) {
  // The parameters follow the signature and the version.
  const size_t kFirstParameter = from + 8;
  for (const auto keys :
       {session_text::CommonParameterKeys(), session_text::KindParameterKeys(session.GetSessionType())}) {
    for (const session_text::ParameterKey& key : keys) {
      if (std::strcmp(key.key, edit.key) == 0) {
        Put(bytes, kFirstParameter + sizeof(double) * static_cast<size_t>(key.index), std::strtod(edit.value, nullptr));
        return;
      }
    }
  }
  ADD_FAILURE() << "no parameter key " << edit.key;
}

// A subset section after the sample's own, which the Session section counts, before the first variable's.
std::string WithAddedSubset(std::string text, const Edit& edit) {
  const size_t count = text.find("\r\nSubsets=") + std::strlen("\r\nSubsets=");
  const size_t end = text.find("\r\n", count);
  const std::string number = std::to_string(std::atoi(text.substr(count, end - count).c_str()) + 1);
  text.replace(count, end - count, number);
  text.insert(text.find("[Var1]\r\n"), "[Subset" + number + "]\r\nType=" + edit.key + "\r\nLine1=" + edit.value +
                                           "\r\nDisplay1=" + edit.value + "\r\n\r\n");
  return text;
}

// The statement (key "Line1": the whole statement) or the type of a subset of the record.
void EditSubset(std::string& bytes, size_t from, const TSession& session, const Edit& edit) {
  const TSubset& subset = *session.GetSubset(TSubset::kAny, SectionNumber(edit.section) - 1);
  const std::string statement = Counted(subset.GetStatement());
  const std::string texts = statement + Counted(subset.GetDisplay());
  const int32_t type = subset.GetType();
  const size_t at = bytes.find(texts + std::string(reinterpret_cast<const char*>(&type), sizeof type), from);
  ASSERT_NE(at, std::string::npos) << edit.section;
  if (std::strcmp(edit.key, "Type") == 0) {
    Put(bytes, at + texts.size(), static_cast<int32_t>(std::atoi(edit.value)));
  } else {
    ASSERT_STREQ(edit.key, "Line1");
    bytes.replace(at, statement.size(), Counted(edit.value));
  }
}

// The record written with one more subset, of the type and statement of the edit's key and value: the record's own
// writer writes it as a subset of a type the kind holds and not yet has, which the bytes then change.
void AddSubset(std::string& bytes, TSession session, const Edit& edit) {
  int32_t held = TSubset::kPrimary;
  while (!HoldsSubsetType(session.GetSessionType(), held) || session.GetNumSubsets(held) > 0) {
    ++held;
  }
  const std::string placeholder = "{main.Sex}=1\r\nOr {main.Sex}=2";
  ASSERT_TRUE(session.AddSubset(placeholder.c_str(), placeholder.c_str(), held));
  bytes = record_test::Written([&](QmMemoryStream& stream) { session.Write(stream); });
  const std::string texts = Counted(placeholder) + Counted(placeholder);
  const size_t at = bytes.find(texts);
  ASSERT_NE(at, std::string::npos);
  Put(bytes, at + texts.size(), static_cast<int32_t>(std::atoi(edit.key)));
  bytes.replace(at, texts.size(), Counted(edit.value) + Counted(edit.value));
}

TSession ReadSample(const Edit& edit) {
  TSession session;
  QmIO stream(SamplePath(edit.sample).c_str(), QM_IO_READ);
  session.Read(stream);
  return session;
}

// The MP-SIR rate inclusion of the edit: for the referent-rate variable whose base name is the key, its one grouping
// maps the codes of its label (the edit's value) onto the rate variable's first grouping.
TSessionVar Inclusion(const TSession& session, const Edit& edit, const char* label) {
  const TSession* rates = session.GetRateSession();
  const TSessionVar* rate = rates != nullptr ? rates->GetVariable(edit.key) : nullptr;
  EXPECT_TRUE(rate != nullptr && rate->GetNumFormats() > 0) << edit.key;
  TSessionVar inclusion(edit.key, TSessionVar::kNotApplicable, 0, TSessionVar::kMpSirRateInclusion);
  inclusion.SetName((std::string(edit.key) + ".Include").c_str());
  inclusion.SetOrigin(TSessionVar::kUser);
  inclusion.AddFormat(label, rate != nullptr && rate->GetNumFormats() > 0 ? rate->GetFormat(0)->GetValue() : "1",
                      kInclusionRawLabel);
  return inclusion;
}

// A variable section after the sample's own, which the Session section counts, before the special strings.
std::string WithAddedInclusion(std::string text, const Edit& edit) {
  const TSessionVar inclusion = Inclusion(ReadSample(edit), edit, edit.value);
  const size_t count = text.find("\r\nVariables=") + std::strlen("\r\nVariables=");
  const size_t end = text.find("\r\n", count);
  const std::string number = std::to_string(std::atoi(text.substr(count, end - count).c_str()) + 1);
  text.replace(count, end - count, number);
  text.insert(text.find("[SpecialStrings]\r\n"),
              "[Var" + number + "]\r\nName=" + inclusion.GetName() + "\r\nBaseName=" + inclusion.GetBaseName() +
                  "\r\nType=14 (MPSIR Rate Inclusion)\r\nDimension=3 (Not Applicable)\r\nDimension Level=0\r\n"
                  "AddOther=false\r\nOrigin=1 (User)\r\nRecordType=0 (Any)\r\nMaxValue=0\r\nUngrouped=0\r\n"
                  "NonDiscrete=0\r\nValue1=" +
                  inclusion.GetFormat(0)->GetValue() + "\r\nLabel1=" + edit.value +
                  "\r\nRawLabel1=" + kInclusionRawLabel + "\r\n\r\n");
  return text;
}

// The record written with the edit's rate inclusion, its label a placeholder the record's own writer takes, which the
// bytes then change.
void AddInclusion(std::string& bytes, TSession session, const Edit& edit) {
  constexpr const char* kPlaceholder = "0";
  const TSessionVar inclusion = Inclusion(session, edit, kPlaceholder);
  session.AddVariable(inclusion);
  bytes = record_test::Written([&](QmMemoryStream& stream) { session.Write(stream); });
  const std::string texts =
      Counted(kPlaceholder) + Counted(inclusion.GetFormat(0)->GetValue()) + Counted(kInclusionRawLabel);
  const size_t at = bytes.find(texts);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, Counted(kPlaceholder).size(), Counted(edit.value));
}

}  // namespace

std::string TextForm(const Edit& edit, const std::string& folder) {
  std::string text = io_test::ReadAll(SamplePath(edit.sample) + ".txt");
  if (std::strcmp(edit.section, kAddedSubset) == 0 || std::strcmp(edit.section, kAddedInclusion) == 0) {
    const std::string path = folder + "/session.txt";
    io_test::WriteAll(path, std::strcmp(edit.section, kAddedSubset) == 0 ? WithAddedSubset(text, edit)
                                                                         : WithAddedInclusion(text, edit));
    return path;
  }
  const size_t section = text.find(std::string("[") + edit.section + "]\r\n");
  EXPECT_NE(section, std::string::npos) << edit.section;
  const size_t line = text.find(std::string("\r\n") + edit.key + "=", section) + 2;
  EXPECT_NE(line, std::string::npos + 2) << edit.key;
  const size_t end = text.find("\r\n", line);
  const std::string value = std::strcmp(edit.value, "@twice") == 0
                                ? text.substr(line, end - line) + "\r\n" + text.substr(line, end - line)
                                : std::string(edit.key) + "=" + edit.value;
  text.replace(line, end - line, value);
  const std::string path = folder + "/session.txt";
  io_test::WriteAll(path, text);
  return path;
}

std::string BinaryForm(const Edit& edit, const std::string& folder) {
  TSession session = ReadSample(edit);
  std::string bytes = io_test::ReadAll(SamplePath(edit.sample));
  std::string section = edit.section;
  // A section of the referent-rate session nested in an MP-SIR session ("RateFlags", "Rate Files", "RateVar2"):
  // the same edit of the nested record, which begins with a signature of its own.
  size_t from = 0;
  const TSession* edited = &session;
  if (section.starts_with("Rate")) {
    from = bytes.find(std::string("ZSess", 6), 1);
    edited = session.GetRateSession();
    EXPECT_TRUE(from != std::string::npos && edited != nullptr) << section;
    section = section.substr(section.starts_with("Rate ") ? 5 : 4);
    if (section == "Strings") {
      section = "SpecialStrings";
    }
  }
  const Edit own{edit.sample, section.c_str(), edit.key, edit.value};
  if (section == "Flags") {
    EditParameter(bytes, from, *edited, own);
  } else if (section == kAddedSubset) {
    AddSubset(bytes, session, own);
  } else if (section == kAddedInclusion) {
    AddInclusion(bytes, session, own);
  } else if (section.rfind("Subset", 0) == 0) {
    EditSubset(bytes, from, *edited, own);
  } else if (section == "SpecialStrings") {
    EditSpecialString(bytes, from, *edited, own);
  } else if (section == "Files") {
    EditFile(bytes, from, *edited, own);
  } else if (section == "Session") {
    EditSessionText(bytes, from, *edited, own);
  } else {
    EditVariable(bytes, from, *edited, own);
  }
  const std::string path = folder + "/session.bin";
  io_test::WriteAll(path, bytes);
  return path;
}

std::string Refusal(const std::string& path) {
  try {
    TSession session;
    run_session::ReadSessionFile(path.c_str(), session);
    TUnwatchedAnswers answers;
    run_session::MakeLocalRunCopy(session, "", answers);
    CheckSessionForRun(session);
    return "";
  } catch (const QmException& error) {
    // The text form's refusals come after the file's name.
    const std::string message = error.GetErrorMessage();
    const size_t sentence = message.find(kSentence);
    return sentence != std::string::npos ? message.substr(sentence) : message;
  }
}

}  // namespace session_edit
