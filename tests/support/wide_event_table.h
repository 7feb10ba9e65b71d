// A referent-rate table whose stored session gives the MP-SIR event variable a grouping and a MaxValue of 83935328,
// which reading the table alone lets through (a grouping of a field wider than 16 bits reaches as far as it names)
// and which sized the MP-SIR event rows at gigabytes; the sample database's "Primary Site" holds 5 bits.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_string.h"
#include "library/io/qm_io.h"
#include "tests/support/io_test_support.h"

namespace rate_table_test {

// Writes the table from (a referent-rate table) to to, which may be from, with its event variable so widened.
inline void WriteWideEventTable(const std::string& from, const std::string& to) {
  const std::string bytes = io_test::ReadAll(from);
  const auto header = static_cast<uint32_t>(sizeof kCaseListSignature + sizeof kCaseListVersion);
  TSession rates;
  size_t end = 0;
  {
    QmIO stream(from.c_str(), QM_IO_READ);
    stream.Seek(static_cast<int32_t>(header), 0);
    rates.ReadEmbedded(stream);
    end = static_cast<size_t>(stream.Tell());
  }
  QmString name;
  TSessionVar* event = rates.GetVariable(rates.GetSpecialVariable(special_strings::kMpSirEventVar, name));
  ASSERT_NE(event, nullptr);
  event->SetMaxValue(83935328);
  event->GetFormat(event->GetNumFormats() - 1)->SetValue("83935328");
  QmIO stream(to.c_str(), QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
  stream.Write(bytes.data(), header);
  rates.Write(stream);
  stream.Write(bytes.data() + end, static_cast<uint32_t>(bytes.size() - end));
}

}  // namespace rate_table_test
