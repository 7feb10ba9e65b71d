// The rate dialog's page accessors for any session page: null or false on a page of another kind of dialog.
#pragma once

class TPropertyPageImp;
class TRateDialog;
class TRateOutputPage;
class TRateStatisticPage;

// The page's dialog as a rate dialog, and its pages 1 and 4.
TRateDialog* GetRateDialog(const TPropertyPageImp& page);
TRateStatisticPage* GetRateStatisticPage(const TPropertyPageImp& page);
TRateOutputPage* GetRateOutputPage(const TPropertyPageImp& page);
// The rate dialog's MP-SIR rates mode.
bool IsRateForSIR(const TPropertyPageImp& page);
