// What a session read back from one of its forms must equal.
#pragma once

#include <gtest/gtest.h>

#include "engine/session/session.h"
#include "library/core/qm_set.h"

namespace record_test {

// Every parameter (parameter 12, Modified, is set by reading), every text and list, version 124; not the nested
// session.
inline void ExpectSame(const TSession& read, const TSession& written) {
  for (int32_t i = 0; i < 70; ++i) {
    EXPECT_EQ(read.GetParameter(i), i == 12 ? 1 : written.GetParameter(i)) << i;
  }
  EXPECT_EQ(read.GetVersion(), 124);
  EXPECT_STREQ(read.GetDatabase(), written.GetDatabase());
  EXPECT_STREQ(read.GetRateTable(), written.GetRateTable());
  ASSERT_EQ(read.GetNumFiles(0), written.GetNumFiles(0));
  for (int32_t i = 0; i < read.GetNumFiles(0); ++i) {
    EXPECT_STREQ(read.GetFileName(0, i), written.GetFileName(0, i));
    EXPECT_EQ(read.GetFile(0, i)->GetType(), written.GetFile(0, i)->GetType());
  }
  ASSERT_EQ(read.GetNumSubsets(0), written.GetNumSubsets(0));
  for (int32_t i = 0; i < read.GetNumSubsets(0); ++i) {
    EXPECT_STREQ(read.GetSubset(0, i)->GetStatement(), written.GetSubset(0, i)->GetStatement());
    EXPECT_STREQ(read.GetSubset(0, i)->GetDisplay(), written.GetSubset(0, i)->GetDisplay());
    EXPECT_EQ(read.GetSubset(0, i)->GetType(), written.GetSubset(0, i)->GetType());
  }
  ASSERT_EQ(read.GetNumVariables(), written.GetNumVariables());
  for (int32_t i = 0; i < read.GetNumVariables(); ++i) {
    const TSessionVar& a = *read.GetVariables()[static_cast<size_t>(i)];
    const TSessionVar& b = *written.GetVariables()[static_cast<size_t>(i)];
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_STREQ(a.GetBaseName(), b.GetBaseName());
    EXPECT_STREQ(a.GetConversion(), b.GetConversion());
    EXPECT_STREQ(a.GetUserDescription(), b.GetUserDescription());
    EXPECT_EQ(a.GetDimension(), b.GetDimension());
    EXPECT_EQ(a.GetDimensionLevel(), b.GetDimensionLevel());
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.GetOrigin(), b.GetOrigin());
    EXPECT_EQ(a.GetRecordType(), b.GetRecordType());
    EXPECT_EQ(a.GetMaxValue(), b.GetMaxValue());
    EXPECT_EQ(a.GetUngrouped(), b.GetUngrouped());
    EXPECT_EQ(a.GetNonDiscrete(), b.GetNonDiscrete());
    EXPECT_EQ(a.GetAddOther(), b.GetAddOther());
    ASSERT_EQ(a.GetNumFormats(), b.GetNumFormats());
    for (int32_t f = 0; f < a.GetNumFormats(); ++f) {
      EXPECT_STREQ(a.GetFormat(f)->GetLabel(), b.GetFormat(f)->GetLabel());
      EXPECT_STREQ(a.GetFormat(f)->GetValue(), b.GetFormat(f)->GetValue());
      EXPECT_STREQ(a.GetFormat(f)->GetRawLabel(), b.GetFormat(f)->GetRawLabel());
    }
    ASSERT_EQ(a.GetEvents() != nullptr, b.GetEvents() != nullptr);
    if (a.GetEvents() != nullptr) {
      EXPECT_EQ(a.GetEvents()->GetNumRecords(), b.GetEvents()->GetNumRecords());
      for (int32_t r = 1; r <= a.GetEvents()->GetNumRecords(); ++r) {
        EXPECT_EQ(a.GetEvents()->GetIsInSet(r), b.GetEvents()->GetIsInSet(r));
      }
    }
  }
  ASSERT_EQ(read.GetNumSpecialStrings(), written.GetNumSpecialStrings());
  for (int32_t i = 0; i < read.GetNumSpecialStrings(); ++i) {
    EXPECT_STREQ(read.GetSpecialString(i), written.GetSpecialString(i)) << i;
  }
  ASSERT_EQ(read.GetNumTitleLines(), written.GetNumTitleLines());
  for (int32_t i = 0; i < read.GetNumTitleLines(); ++i) {
    EXPECT_STREQ(read.GetTitleLine(i), written.GetTitleLine(i));
  }
  EXPECT_STREQ(read.GetInterval(), written.GetInterval());
  EXPECT_STREQ(read.GetMatrixInterval(), written.GetMatrixInterval());
  EXPECT_STREQ(read.GetStandardYear(), written.GetStandardYear());
}

}  // namespace record_test
