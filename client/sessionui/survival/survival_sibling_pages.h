// The survival dialog's page accessors for any session page: null on a page of another kind of dialog.
#pragma once

class TPropertyPageImp;
class TSrvParamtersPage;
class TSrvSelectionPage;
class TSrvStatisticPage;
class TSurvivalDialog;

// The page's dialog as a survival dialog, and its pages 1, 2 and 4.
TSurvivalDialog* GetSurvivalDialog(const TPropertyPageImp& page);
TSrvStatisticPage* GetSrvStatisticPage(const TPropertyPageImp& page);
TSrvSelectionPage* GetSrvSelectionPage(const TPropertyPageImp& page);
TSrvParamtersPage* GetSrvParametersPage(const TPropertyPageImp& page);
