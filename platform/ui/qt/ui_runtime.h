// The process-wide machinery under the windows: the table of live window handles, the cross-thread message queue,
// the stack of running event loops, the quit request and the exception that a handler raised inside Qt's event
// dispatch (kept here, the loops end, and it is raised again where our own code called into the loop).
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ui_types.h"

class QEventLoop;
class QWidget;
class TWindow;

namespace ui_runtime {

// Window handles. Register and unregister on the GUI thread; IsLive from any thread.
HWND RegisterWindow(TWindow* window);
void UnregisterWindow(HWND handle);
TWindow* WindowFromHandle(HWND handle);
bool IsLive(HWND handle);
// The handle of a widget: its window object's, or one of its own for a control without an object (made on first
// use, gone with the widget). Null for null. GUI thread only.
HWND HandleOfWidget(QWidget* widget);
// The widget a handle names (of a window object or a control without one); null when it has gone.
QWidget* WidgetFromHandle(HWND handle);

bool IsGuiThread();
// False before the UI environment exists and after it has gone.
bool IsRunning();

// Runs action on the GUI thread: at once when called there, else queued and awaited. Answers false, without
// running it, when the environment has gone or goes before the GUI thread reached it.
bool RunOnGuiThread(const std::function<void()>& action);
// Queues action for the GUI thread in order with messages posted from any thread.
bool PostToGuiThread(std::function<void()> action);

// Runs action; an exception it raises is kept and every running loop is asked to end.
void Guarded(const std::function<void()>& action);
// Raises the kept exception, if any, and forgets it.
void RethrowPending();

// Runs an event loop until ExitLoop with its key (null for the main loop), a quit request or a kept exception.
// Answers the code handed to ExitLoop (IDCANCEL for a modal loop that a quit or an exception ended); raises the
// kept exception.
int RunLoop(const void* modalKey);
void ExitLoop(const void* modalKey, int code);
// Shows the created window application-modal and runs a loop keyed by it.
int RunModal(TWindow& window);
void RequestQuit(int code);
bool IsQuitRequested();
int QuitCode();
void ClearQuit();

// Processes waiting events once, then raises a kept exception. Outside every loop it also carries out the
// deferred deletions; inside one, those of handlers that are still running wait for their loop.
void PumpWaitingMessages();

// Deletes the window object once the loop that is running has finished with the event being handled (at once
// without a window system).
void Condemn(std::unique_ptr<TWindow> window);
// Deletes every condemned window (and other deferred deletion) of the loop running now and of those ended; with no
// loop running, all of them.
void DeleteCondemned();

// Texts cross the layer as UTF-8, the encoding of file names and of the locale on this system.
QString ToQt(const std::string& text);
std::string FromQt(const QString& text);

// The widget of a window's owner that an owned pop-up names as its transient parent.
void SetTransientOwner(QWidget* popup, TWindow* owner);

}  // namespace ui_runtime
