// make-database --out DIR --cases N --seed S [--csv] [LAYOUT...]: writes a synthetic registry database into a new or
// empty folder, laid out as the layout options say. Exit status 0 when the database is complete, 2 for a bad command
// line, 1 when the writing failed (the folder then holds no database.ini).
#include <cstdio>
#include <span>

#include "apps/make_database/database_generator.h"
#include "apps/make_database/make_database_arguments.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/startup/qm_library.h"

namespace {

// Reports each step and every tenth of the cases on the standard error.
class ConsoleProgress : public QmNullProgress {
 public:
  void SetMessage(const char* text) override {
    std::fprintf(stderr, "%s\n", text);
    shown_ = 0;
  }
  bool SetPercentComplete(int16_t percent) override {
    if (percent >= shown_ + 10) {
      shown_ = percent - percent % 10;
      std::fprintf(stderr, "  %d%%\n", static_cast<int>(shown_));
    }
    return true;
  }

 private:
  int16_t shown_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace synthetic_registry;
  MakeDatabaseCommand command;
  try {
    command = ParseMakeDatabaseArguments(std::span<const char* const>(argv + 1, argc - 1));
  } catch (const QmException& error) {
    std::fprintf(stderr, "make-database: %s\n\n%s", error.GetErrorMessage(), kMakeDatabaseUsage);
    return 2;
  }
  if (command.help) {
    std::fputs(kMakeDatabaseUsage, stdout);
    return 0;
  }
  int status = 0;
  try {
    QmInitializeLibrary();
    ConsoleProgress progress;
    const RegistryDatabaseCounts counts = WriteRegistryDatabase(command.options, progress);
    std::printf("%s: %d patients, %d + %d case records, %d population records, %d summary records\n",
                command.options.folder.c_str(), counts.patients, counts.caseRecords[0], counts.caseRecords[1],
                counts.populationRecords, counts.summaryRecords);
  } catch (const QmException& error) {
    std::fprintf(stderr, "make-database: %s\n%s\n", error.GetErrorMessage(), error.GetCallpath());
    status = 1;
  }
  QmShutdownLibrary();
  return status;
}
