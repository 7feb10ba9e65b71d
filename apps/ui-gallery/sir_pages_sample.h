// The gallery's MP-SIR session dialog on the sample database and its referent-rate table: the Selection,
// Parameters, Events, Statistic, Table and Output pages with the sample MP-SIR session.
#pragma once

#include <QString>

// sir-selection-page.png, sir-parameters-page.png, sir-events-page.png, sir-statistic-page.png and
// sir-output-page.png, and the Table page as sir-table-page.png, sir-table-frequencies.png and
// sir-table-listing.png; false when one could not be written or the sample database is missing.
bool WriteSIRPagePictures(const QString& folder);
