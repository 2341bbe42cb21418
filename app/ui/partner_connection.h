#pragma once
// The window's partner-database connection: the application connects on a worker thread while
// the window stays up and drawn; a wait longer than half a second shows its progress with
// Cancel. The connection's boxes and the server selection show on the window thread.
#include <functional>

class wxWindow;

namespace tarn {
class CVeltraApp;
}

namespace tarn::ui {

// Shows the application's start-up messages in boxes and asks for a server in the Select
// Server dialog, on the window thread whichever thread asks.
void InstallConnectionDialogs(CVeltraApp& app);

// Connects the partner database off the window thread (over `parent`) and then hands it to
// the dictionary manager on this thread. Cancel stops the server's requests under way; the
// program then runs on without partners, as after a failed connection, without a further
// box. True when the partner database is open.
bool ConnectPartnersInBackground(CVeltraApp& app, wxWindow* parent);

// Runs `call` on the window thread and waits for it (at once when called there).
void CallOnWindowThread(const std::function<void()>& call);

}  // namespace tarn::ui
