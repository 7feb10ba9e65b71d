// The title and the footnote text of a rate or frequency result: scale, confidence levels, trend methods and every
// footnote symbol that the run's cells may show.
#pragma once

#include <string>

class TIncLayout;
class TIncResults;
class TSession;

// The session's title lines joined by "\r\n".
std::string IncCalcTitle(const TSession& session);
// The footnote text after the run's statistics (without the database's own footnote, which goes before it).
std::string IncCalcFootnote(const TIncLayout& layout, const TIncResults& results, bool hasOtherGroup);
