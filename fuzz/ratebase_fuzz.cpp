// Opening a referent-rate base for an MP-SIR session: the input gives the keys of the database's section (the
// "EventVarMask" keys among them), then (after a zero byte) the user's dictionary file of event variables, then
// (after another) the rate table file, read as the result windows read it. The database's formats are fixed. An
// opened base holds its event variable and lists its fields in name order, each found again by its name; its
// event format is a loaded format; and an event variable saved into the dictionary file is there when the base is
// opened again, with the same fields besides.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calc/case_list_header.h"
#include "engine/catalog/database_services.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/ratebase_host.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/session/session.h"
#include "fuzz/fuzz_target.h"
#include "library/core/qm_ascii_case.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_ini_file.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

constexpr const char* kDatabaseFormats =
    "[Format=Primary Site]\n1=Oral Cavity\n2=Stomach\n3=Colon\n4=Pancreas\n5=Lung\n6=Melanoma\n7=Breast\n"
    "8=Cervix\n9=Corpus\n10=Ovary\n11=Prostate\n12=Bladder\n13=Kidney\n14=Leukemia\n15=Lymphoma\n16=Other\n"
    "17=  Unknown \n90-99=Unspecified\n"
    "[Format=Event Site]\n1=One\n2=Two\n3=  Three \n4,5=Four or five\n";

class ContainerReader : public TRateTableReader {
 public:
  bool OpenRateTable(const char* fileName, TSession& session, CBFFile& file) override {
    return ReadCaseListMatrixHeader(fileName, session, file) == kCaseListOpened;
  }
};

// The database of the base: the fixed formats and the input's keys.
class Host : public TRatebaseHost {
 public:
  Host(const std::filesystem::path& folder, std::string_view keys)
      : formats_([&] {
          orbalux_fuzz::WriteFile(folder / "database.fmt", kDatabaseFormats);
          return std::make_unique<QmFormatDict>((folder / "database.fmt").c_str(), true, 'I');
        }()) {
    orbalux_fuzz::WriteFile(folder / "keys.ini", "[Database 1]\n" + std::string(keys) + "\n");
    QmIniFile ini((folder / "keys.ini").c_str(), true, false, QM_IO_READ);
    section_ = *ini.GetSection("Database 1");
  }

  std::shared_ptr<QmFormat> GetFormat(const char* name) override { return formats_->GetFormat(name); }
  QmString GetDatabaseKey(const char* key, bool required) override {
    QmString value(section_.GetString(key, ""));
    if (required && value.IsEmpty()) {
      QmException::ThrowFormatted("Could not find database key %s", "Host", key);
    }
    return value;
  }

 private:
  std::unique_ptr<QmFormatDict> formats_;
  QmIniSection section_;
};

std::vector<std::string_view> Parts(std::string_view input) {
  std::vector<std::string_view> parts;
  for (size_t at = input.find('\0'); parts.size() < 2 && at != std::string_view::npos; at = input.find('\0')) {
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + 1);
  }
  parts.push_back(input);
  parts.resize(3);
  return parts;
}

std::unique_ptr<TObRatebase> Open(Host& host, const std::filesystem::path& folder) {
  std::unique_ptr<TObRatebase> base;
  Accepts([&] {
    base = std::make_unique<TObRatebase>(host, (folder / "referent.vlm").c_str(), (folder / "rates.fmt").c_str(), 7);
  });
  return base;
}

bool NameOrder(const std::string& a, const std::string& b) {
  return CompareNoCase(a, b) < 0;
}

std::vector<std::string> FieldNames(const TObRatebase& base) {
  std::vector<std::string> names;
  for (uint16_t n = 0; n < static_cast<uint16_t>(base.GetNumFields()); ++n) {
    names.emplace_back(base.GetFieldByNumber(n).GetName().GetCString());
  }
  return names;
}

// The names in one order, whatever order names equal but for letter case had.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

void CheckFields(TObRatebase& base) {
  Check(base.GetField(base.GetEventVarName(), false) != nullptr, "the base has no field of its event variable");
  Check(base.GetFormat(base.GetEventVarName()) != nullptr, "the event variable's format is not loaded");
  const std::vector<std::string> names = FieldNames(base);
  Check(std::is_sorted(names.begin(), names.end(), NameOrder), "the fields are not in name order");
  for (const std::string& name : names) {
    Check(base.GetField(name.c_str(), false) != nullptr, "a field is not found by its name");
  }
}

}  // namespace

ORBALUX_FUZZ_TARGET(ratebase) {
  static ContainerReader reader;
  SetRateTableReader(&reader);
  const std::vector<std::string_view> parts = Parts(input);
  const std::filesystem::path& folder = orbalux_fuzz::ScratchFolder();
  // The keys are read as the catalogue reads database.ini, which refuses what it cannot read.
  std::unique_ptr<Host> host;
  if (!Accepts([&] { host = std::make_unique<Host>(folder, parts[0]); })) {
    return;
  }
  orbalux_fuzz::WriteFile(folder / "rates.fmt", parts[1]);
  orbalux_fuzz::WriteFile(folder / "referent.vlm", parts[2]);
  const std::unique_ptr<TObRatebase> base = Open(*host, folder);
  if (base == nullptr) {
    return;
  }
  CheckFields(*base);
  std::vector<std::string> names = FieldNames(*base);
  UserVarStruct definition;
  definition.name = "Fuzz Saved Events";
  definition.baseName = base->GetEventVarName();
  definition.format.SetName(definition.name);
  definition.format.SetDataType('I');
  definition.format.AddLine("1", "First");
  definition.eventText = "1";
  definition.saveToFile = true;
  if (base->GetField(definition.name, false) != nullptr || !base->RegisterVariable(definition)) {
    return;
  }
  names.emplace_back(definition.name.GetCString());
  const std::unique_ptr<TObRatebase> again = Open(*host, folder);
  Check(again != nullptr, "the base does not open again after an event variable was saved");
  CheckFields(*again);
  Check(again->GetFormat(definition.name) != nullptr, "a saved event variable has no format when opened again");
  Check(Sorted(FieldNames(*again)) == Sorted(names),
        "the base opened again has other fields than before and the saved variable");
}
