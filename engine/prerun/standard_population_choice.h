// The standard population a rate or prevalence session adjusts its ages to, as the Statistic page lists, chooses and
// stores it from the database: "Standard Pop Year" (the population's number) and [Session] "StandardYear" (its label
// in the list). The page chooses it as it loads a session and stores it at every store whatever the statistic, so a
// saved session without a label, or with a label the database words otherwise, runs with the population the page
// would have stored (CompleteStandardPopulation).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TObDatabase;
class TSession;

// One population of the list: its label as the list shows it, its number, and whether it is one of the populations
// named after the database's age variable (the user's, labelled with " - User").
struct TStandardPopulationChoice {
  std::string label;
  uint16_t number = 0;
  bool user = false;
};

// The list: the database's standard populations ("StdmilID"), each label cut to 63 characters, then those named after
// its age variable ("AgeVar"), cut to 56 characters and followed by " - User"; and the one chosen for the session (-1
// with an empty list): the first of the database's with the session's number (unless the session's label is a user's),
// else the user's whose label is the session's (or, without a label, whose number is the session's), else the first
// with the database's default number ("StdMilDefaultVal"), else the first.
struct TStandardPopulationList {
  std::vector<TStandardPopulationChoice> entries;
  int32_t chosen = -1;
};
TStandardPopulationList ListStandardPopulations(const TSession& session, TObDatabase& database);

// The session's "Standard Pop Year" parameter of its kind (rate or prevalence).
int32_t StandardPopulationParameter(const TSession& session);

// The page's default as it loads a session without a number (0) or meets another database: the database's default
// number ("StdMilDefaultVal", 0 without one) and no label.
void SetDefaultStandardPopulation(TSession& session, TObDatabase& database);

// The page's store of a population of the list: its number and label into the session.
void StoreStandardPopulation(TSession& session, const TStandardPopulationChoice& choice);

// A rate or prevalence session's standard population completed as the Statistic page loads and stores it: the default
// without a number, then the chosen population of the list stored (none with an empty list). Other kinds are left as
// they are.
void CompleteStandardPopulation(TSession& session, TObDatabase& database);
