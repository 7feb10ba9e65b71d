/*
 * Lets the opened databases read referent-rate tables through OpenCaseListMatrix, by registering
 * one static reader whose lifetime lasts until the program ends.
 */
#include "client/sessionui/mpsir/rate_table_reader.h"

#include "client/shell/table_file.h"
#include "engine/catalog/database_services.h"

namespace {

class TCaseListRateTableReader : public TRateTableReader {
 public:
  bool OpenRateTable(const char* fileName, TSession& session, CBFFile& file) override {
    return OpenCaseListMatrix(fileName, session, file);
  }
};

}  // namespace

void InstallRateTableReader() {
  static TCaseListRateTableReader reader;
  SetRateTableReader(&reader);
}
