/*
 * Reads the same four counting parameters for two purposes: to refuse a frequency table that
 * selects no records, and to tell whether the index record is what gets counted. With all four at
 * zero the first function refuses, yet the second answers true.
 */
#include "engine/prerun/mpsir_frequency_records.h"

#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"

bool CheckFrequencyRecordKinds(const TSession& session, TPreRunAnswers& answers) {
  namespace mp = mpsir_parameters;
  // The output type is tested first, so tables of other kinds pass whatever their counting
  // parameters hold; for a frequency table one nonzero parameter is enough.
  if (session.IntParameter(mp::kOutputTableType) != mp::kFrequencyOutput ||
      session.GetParameter(mp::kIndexOnlyForFrequency) != 0 ||
      session.GetParameter(mp::kEventRecordsForFrequency) != 0 ||
      session.GetParameter(mp::kPriorRecordsForFrequency) != 0 ||
      session.GetParameter(mp::kNonEventRecordsForFrequency) != 0) {
    return true;
  }
  TPreRunBox box = pre_run::Box(TPreRunBox::TForm::kAlert, TRefusedSetting::kStatistic,
                                "Must select a type of Non-Index record to count.",
                                {pre_run::ParameterPlace(session, mp::kIndexOnlyForFrequency),
                                 pre_run::ParameterPlace(session, mp::kEventRecordsForFrequency),
                                 pre_run::ParameterPlace(session, mp::kPriorRecordsForFrequency),
                                 pre_run::ParameterPlace(session, mp::kNonEventRecordsForFrequency)});
  box.caption = "Save Session";
  return pre_run::Refused(answers, box);
}

bool CountsTheIndexRecord(const TSession& session) {
  namespace mp = mpsir_parameters;
  // The index parameter wins over the others: index 1 with event records 1 gives true, index 0
  // with event records 1 gives false. The output type is not looked at here.
  return session.GetParameter(mp::kIndexOnlyForFrequency) != 0 ||
         (session.GetParameter(mp::kEventRecordsForFrequency) == 0 &&
          session.GetParameter(mp::kPriorRecordsForFrequency) == 0 &&
          session.GetParameter(mp::kNonEventRecordsForFrequency) == 0);
}
