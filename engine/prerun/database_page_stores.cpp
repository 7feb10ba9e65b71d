/*
 * Runs the stores of the pages one after another over a single session, which they change in
 * place. Only the selections' store is given the answers, so the other five have no way to ask or
 * refuse through them.
 */
#include "engine/prerun/database_page_stores.h"

#include "engine/prerun/cohorts_page_store.h"
#include "engine/prerun/events_page_store.h"
#include "engine/prerun/minimum_cases.h"
#include "engine/prerun/selection_page_store.h"
#include "engine/prerun/standard_population_choice.h"
#include "engine/prerun/statistic_offer.h"
#include "library/core/qm_exception.h"

void StorePagesFromDatabase(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  StoreStatisticFromDatabase(session, database);
  CompleteStandardPopulation(session, database);
  StoreSelectionsFromDatabase(session, database, answers);
  StoreEventsFromDatabase(session, database);
  StoreMinimumCases(session, database);
  StoreCohortsRateTable(session);
}
QM_TRAIL("StorePagesFromDatabase()", "DatabasePageStores")
