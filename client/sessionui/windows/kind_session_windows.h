// The session windows of the rate, frequency and case-listing kinds: each makes its kind's session dialog, installs
// its menu and icon, numbers its untitled windows on a counter of its own (never given back), captions the window
// with the session's kind and that number or with the file's name, and handles its Session menu commands: the rate
// window's MP-SIR Rates, the Person Selection of the other two, and the case-listing window's own Dictionary, which
// stores the pages unvalidated first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/sessionui/common/mdi_session.h"
#include "platform/ui/menu.h"

class TObData;
class TSession;
class TCaseListDialog;
class TFreqDialog;
class TRateDialog;

// The Session menu's commands of the kinds.
constexpr uint32_t kPersonSelectionCommand = 5005;
constexpr uint32_t kMpSirRatesCommand = 5015;
constexpr uint32_t kSurvivalCaseListingCommand = 5010;

// What the three windows share: the untitled counter of the kind and the caption set up from it.
class TKindSessionWindow : public TMDISession {
 public:
  // The number of the window (its untitled number; the counter's value for a window of a file).
  int16_t GetWindowNumber() const noexcept { return windowNumber_; }

 protected:
  TKindSessionWindow(TMDIClient& client, std::unique_ptr<TVELLDialog> dialog, const std::string& fileName,
                     const char* menu, int icon);
  // The kind's counter of untitled windows.
  virtual int16_t& UntitledCounter() const = 0;
  void SetupWindow() override;

 private:
  int16_t windowNumber_ = 0;
};

class TMDIRateSession : public TKindSessionWindow {
 public:
  static constexpr int kIcon = 2000;

  TMDIRateSession(TMDIClient& client, const TSession* session, const std::string& fileName, TObData& catalogue);
  const char* GetClassName() const override { return "TMDIRateSession"; }
  TRateDialog& Rate() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  int16_t& UntitledCounter() const override;

 private:
  void CmMPSIRRates();
  void CeMPSIRRates(TCommandEnabler& enabler);
};

class TMDIFreqSession : public TKindSessionWindow {
 public:
  static constexpr int kIcon = 2300;

  TMDIFreqSession(TMDIClient& client, const TSession* session, const std::string& fileName, TObData& catalogue);
  const char* GetClassName() const override { return "TMDIFreqSession"; }
  TFreqDialog& Freq() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  int16_t& UntitledCounter() const override;

 private:
  void CmPersonSelection();
  void CePersonSelection(TCommandEnabler& enabler);
};

class TMDICaseSession : public TKindSessionWindow {
 public:
  static constexpr int kIcon = 2200;

  TMDICaseSession(TMDIClient& client, const TSession* session, const std::string& fileName, TObData& catalogue);
  const char* GetClassName() const override { return "TMDICaseSession"; }
  TCaseListDialog& Case() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  int16_t& UntitledCounter() const override;

 private:
  void CmPersonSelection();
  void CePersonSelection(TCommandEnabler& enabler);
  // The pages stored without validation (the session's changed mark kept), then the dictionary on the current
  // page's selected variable.
  void CmDictionary();
};

// The session-window menus of the kinds ("RateSessionMenu", "FreqSessionMenu", "CaseSessionMenu",
// "SurvSessionMenu").
void RegisterSessionMenus();

// A session window's menu: the "&Edit" and "&Window" pop-ups all kinds share, and "&Session" with Execute, Execute
// Offline and then the kind's own entries.
void RegisterKindSessionMenu(const char* menu, std::vector<TMenuItemTemplate> sessionItems);
