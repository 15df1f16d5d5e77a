// The installer's own Thrift server, on which the tray service calls the
// installer back after it registers. It runs on its own thread with four
// workers from start-up to the end of the run.
#pragma once

#include <cstdint>
#include <string>

namespace norvale {

// Makes the server state and its pipe name. 1, or -1 when it cannot be made.
int InitCallbackServer();
// Starts the server thread unless one runs. 1 (also when no state exists).
int StartCallbackServer();
// Stops the server, waits up to 5000 ms for its thread and terminates it
// after that. Returns at once when no thread runs. 1.
int StopCallbackServer();
// Frees the pipe name and marks the state released.
void ReleaseCallbackServer();

// The server's full pipe path ("\\.\pipe\..."); empty when the state was never made.
std::wstring CallbackPipePath();
// The value the server publishes once its pipe exists; 0 until then.
int32_t CallbackPortHandle();
// True when the server could not make its pipe because another process had
// created the name first; the tray registration is then not attempted.
bool CallbackPipeNameTaken();

}  // namespace norvale
