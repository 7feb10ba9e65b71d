// The command ids of the main menu and tool bar, and the program's own window messages.
#pragma once

#include <cstdint>

#include "platform/ui/win_values.h"

// File, New.
constexpr uint32_t CM_NEWFREQ = 1800;
constexpr uint32_t CM_NEWRATE = 1801;
constexpr uint32_t CM_NEWSURV = 1802;
constexpr uint32_t CM_NEWCASE = 1803;
constexpr uint32_t CM_NEWSIR = 1804;
constexpr uint32_t CM_NEWPREV = 1805;
// File, Open.
constexpr uint32_t CM_OPENFREQ = 1806;
constexpr uint32_t CM_OPENRATE = 1807;
constexpr uint32_t CM_OPENSURV = 1808;
constexpr uint32_t CM_OPENCASE = 1809;
constexpr uint32_t CM_OPENSIR = 1810;
constexpr uint32_t CM_OPENPREV = 1811;
constexpr uint32_t CM_OPENANY = 24332;
// File: the rest of the menu; the children answer Save, Save As, Export As Text, Dictionary and the printing.
constexpr uint32_t CM_CLOSECHILD = 24339;
constexpr uint32_t CM_SAVE = 24333;
constexpr uint32_t CM_SAVEAS = 24334;
constexpr uint32_t CM_IMPORTTEXT = 1798;
constexpr uint32_t CM_EXPORTTEXT = 1799;
constexpr uint32_t CM_DICTIONARY = 1812;
constexpr uint32_t CM_PRINTPREVIEW = 24340;
constexpr uint32_t CM_PRINT = 24337;
constexpr uint32_t CM_PRINTSETUP = 24338;
constexpr uint32_t CM_PREFERENCES = 1813;
constexpr uint32_t CM_USERINFO = 1816;
constexpr uint32_t CM_LOGIN = 1817;
// Help.
constexpr uint32_t CM_HELPCONTENTS = 2100;
constexpr uint32_t CM_GETTINGHELP = 2102;
constexpr uint32_t CM_HELPCONTEXT = 2103;
constexpr uint32_t CM_WEBVELL = 2110;
constexpr uint32_t CM_WEBORBALUX = 2111;
constexpr uint32_t CM_WEBPRANDEL = 2112;
constexpr uint32_t CM_WEBTUTORIALS = 2120;
constexpr uint32_t CM_EMAILSUPPORT = 2121;
constexpr uint32_t CM_CITATIONS = 2122;
constexpr uint32_t CM_ABOUT = 2101;
// Window (the children's menus).
constexpr uint32_t CM_CLOSEALL = 2000;
constexpr uint32_t CM_MINIMIZEALL = 2001;
// The recent files: entry n is command CM_RECENTFILE + n.
constexpr uint32_t CM_RECENTFILE = 31990;
constexpr int kMaxRecentFiles = 10;

// To the MDI client: wParam 1 opens the table file whose path lParam points to, wParam 0 a session window for the
// TSession that lParam points to (the sender keeps it).
constexpr uint32_t WM_OPENREQUEST = WM_USER + 3;
// To the frame: a second start's batch of files begins (lParam 1) or ends (lParam 0).
constexpr uint32_t WM_REMOTEOPEN = WM_USER + 4;
// To the MP-SIR session windows: a referent-rate table of that ID (wParam) was added to a data location.
constexpr uint32_t WM_REFERENTRATESADDED = WM_USER + 6;
// The registered message that carries a chosen recent file's command id to the application.
constexpr const char* kRecentFileMessage = "MRUFILEMESSAGE";
