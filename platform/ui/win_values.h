// The numbers of window messages, commands, styles, box flags and answers, kept as the documented values of the
// desktop interface the program was first written for, so that numbers quoted in the program's own texts hold.
#pragma once

#include <cstdint>

// Window messages.
constexpr uint32_t WM_SETREDRAW = 0x000B;  // wParam: false stops the window's repainting, true resumes it
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_NEXTDLGCTL = 0x0028;  // see TDialog
constexpr uint32_t WM_SETFONT = 0x0030;     // wParam: a const TFont*, lParam: redraw
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_HELP = 0x0053;
constexpr uint32_t WM_NCHITTEST = 0x0084;  // lParam: the screen point, x and y as signed 16-bit halves
constexpr uint32_t WM_GETDLGCODE = 0x0087;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSCHAR = 0x0106;  // wParam: the character typed with Alt
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;  // wParam: MK_ flags, lParam: the client point
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_MDIACTIVATE = 0x0222;
constexpr uint32_t WM_MDIRESTORE = 0x0223;
constexpr uint32_t WM_DROPFILES = 0x0233;
constexpr uint32_t WM_USER = 0x0400;
// Registered messages are numbered from here up to 0xFFFF.
constexpr uint32_t kFirstRegisteredMessage = 0xC000;

// System commands (WM_SYSCOMMAND wParam; the low four bits are the system's own).
constexpr uint32_t SC_SIZE = 0xF000;
constexpr uint32_t SC_MOVE = 0xF010;
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_MAXIMIZE = 0xF030;
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_KEYMENU = 0xF100;  // Alt and a character: the character in the point's x
constexpr uint32_t SC_RESTORE = 0xF120;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// EvActivate states.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;

// EvSize kinds.
constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t SIZE_MAXIMIZED = 2;

// Window styles that the layer honours or reports (GetWindowLong). A dialog with WS_THICKFRAME can be resized.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_CAPTION = WS_BORDER | WS_DLGFRAME;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;  // on child windows the bit of WS_MAXIMIZEBOX
constexpr uint32_t WS_GROUP = 0x00020000;    // on child windows the bit of WS_MINIMIZEBOX
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_EX_ACCEPTFILES = 0x00000010;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;  // a sunken edge round the client area
// A static control's style bit: "&" is shown, not a mnemonic.
constexpr uint32_t SS_NOPREFIX = 0x00000080;

// Control notifications (HIWORD of WM_COMMAND's wParam).
constexpr uint32_t BN_CLICKED = 0;
constexpr uint32_t EN_SETFOCUS = 0x0100;
constexpr uint32_t EN_KILLFOCUS = 0x0200;
constexpr uint32_t EN_CHANGE = 0x0300;
constexpr uint32_t CBN_SELCHANGE = 1;
constexpr uint32_t CBN_EDITCHANGE = 5;
constexpr uint32_t LBN_SELCHANGE = 1;
constexpr uint32_t LBN_DBLCLK = 2;
// Notifications of the list, tree and up-down controls (the code of a TNotify; the system's negative numbers).
constexpr uint32_t NM_CLICK = 0U - 2U;
constexpr uint32_t NM_DBLCLK = 0U - 3U;
constexpr uint32_t LVN_ITEMCHANGED = 0U - 101U;
constexpr uint32_t LVN_BEGINLABELEDIT = 0U - 105U;
constexpr uint32_t LVN_ENDLABELEDIT = 0U - 106U;
constexpr uint32_t LVN_COLUMNCLICK = 0U - 108U;
constexpr uint32_t LVN_KEYDOWN = 0U - 155U;
constexpr uint32_t TVN_SELCHANGED = 0U - 402U;
constexpr uint32_t TVN_KEYDOWN = 0U - 412U;
constexpr uint32_t UDN_DELTAPOS = 0U - 722U;

// Button states.
constexpr int BF_UNCHECKED = 0;
constexpr int BF_CHECKED = 1;
constexpr int BF_GRAYED = 2;

// List and combo box answers.
constexpr int LB_ERR = -1;
constexpr int CB_ERR = -1;

// Message box flags: buttons, icons and the default button.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_TYPEMASK = 0xF;
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr uint32_t MB_ICONMASK = 0xF0;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_DEFMASK = 0xF00;

// Dialog and message box answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// The Help button of a dialog.
constexpr int IDHELP = 9;

// Commands the framework's own windows answer.
constexpr uint32_t CM_EXIT = 24310;
constexpr uint32_t CM_CASCADECHILDREN = 24361;
constexpr uint32_t CM_TILECHILDREN = 24362;
constexpr uint32_t CM_ARRANGEICONS = 24364;

// Mouse modifier flags (EvLButtonDown and friends).
constexpr uint32_t MK_LBUTTON = 0x1;
constexpr uint32_t MK_RBUTTON = 0x2;
constexpr uint32_t MK_SHIFT = 0x4;
constexpr uint32_t MK_CONTROL = 0x8;

// Hit-test answers (EvNCHitTest): HTBOTTOMRIGHT lets a drag there resize the window from its lower right corner.
constexpr uint32_t HTCLIENT = 1;
constexpr uint32_t HTBOTTOMRIGHT = 17;

// What a control asks of the dialog's keyboard handling (EvGetDlgCode).
constexpr uint32_t DLGC_WANTARROWS = 0x0001;
constexpr uint32_t DLGC_HASSETSEL = 0x0008;
constexpr uint32_t DLGC_DEFPUSHBUTTON = 0x0010;
constexpr uint32_t DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr uint32_t DLGC_RADIOBUTTON = 0x0040;
constexpr uint32_t DLGC_WANTCHARS = 0x0080;
constexpr uint32_t DLGC_STATIC = 0x0100;
constexpr uint32_t DLGC_BUTTON = 0x2000;

// An edit's selection: wParam the start, lParam the end (-1: to the end of the text).
constexpr uint32_t EM_SETSEL = 0x00B1;

// SetWindowPos: where in the Z order (a window handle, or one of these) and what not to change.
constexpr uintptr_t HWND_TOP = 0;
constexpr uintptr_t HWND_BOTTOM = 1;
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_NOACTIVATE = 0x0010;

// GetWindow relations: in the Z order, which for the controls of a dialog is their tab order.
constexpr uint32_t GW_HWNDFIRST = 0;
constexpr uint32_t GW_HWNDLAST = 1;
constexpr uint32_t GW_HWNDNEXT = 2;
constexpr uint32_t GW_HWNDPREV = 3;
constexpr uint32_t GW_CHILD = 5;
constexpr int GWL_STYLE = -16;

// The keyboard hook: its kind, the codes it is called with, and the key flags in the high word of its lParam
// (the low word is the repeat count).
constexpr int WH_KEYBOARD = 2;
constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;
constexpr uint16_t KF_ALTDOWN = 0x2000;
constexpr uint16_t KF_REPEAT = 0x4000;
constexpr uint16_t KF_UP = 0x8000;

// Virtual keys; letters and digits are their upper-case ASCII codes.
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_F1 = 0x70;

// Open and save dialog flags, and the error of a selection too long for the name buffer.
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr uint32_t OFN_HIDEREADONLY = 0x4;
constexpr uint32_t OFN_ALLOWMULTISELECT = 0x200;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
constexpr uint32_t OFN_EXPLORER = 0x80000;
constexpr uint32_t OFN_LONGNAMES = 0x200000;
constexpr uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

// Page set-up flags and paper orientations.
constexpr uint32_t PSD_MARGINS = 0x2;
constexpr uint32_t PSD_INTHOUSANDTHSOFINCHES = 0x4;
constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;

// Shell results: above 32 is success; these two are the failures this layer reports.
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;
