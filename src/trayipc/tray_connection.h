// The installer's connection to the running product's tray service: register
// as a client, authenticate, then ask the tray to exit or the active-defence
// service's host to stop. One connection per process, made on first use and
// used only from the install worker thread.
#pragma once

#include <memory>

namespace norvale {

// Every exchange with the service ends by a bound: the connection (opening
// the pipe, registering, authenticating) within kTrayConnectLimitMs after the
// callback server's port handle was awaited (at most 2 s), and each later
// request with its reply within kTrayCallLimitMs. A peer that does not answer
// in time is dropped and the call fails with kTrayIpcError.
constexpr unsigned long kTrayConnectLimitMs = 10000;
constexpr unsigned long kTrayCallLimitMs = 15000;

// Results of ConnectTray.
enum TrayConnectResult : int {
  kTrayRegistered = 1,    // registered now, or already connected and registered
  kTrayRefused = 0,       // connected, but the service did not accept the registration
  kTrayNoProcessId = -3,  // no process id to register with
  kTrayIpcError = -4,     // transport or protocol error, no reply in time, or the pipe's
                          // server is not the tray service (nothing is retried)
  kTrayNotSetUp = -6,     // the connection could not be set up (no service pipe name, or
                          // the callback pipe's name was taken by someone else)
};

class TrayConnection {
 public:
  TrayConnection();
  ~TrayConnection();
  TrayConnection(const TrayConnection&) = delete;
  TrayConnection& operator=(const TrayConnection&) = delete;

  // Connects and registers unless already connected; a connection that is
  // already open sends nothing more and answers from what it knows.
  int Connect();
  bool registered() const { return registered_; }
  // Asks every tray window of the product to exit. 1, or kTrayIpcError.
  int RequestTrayExit();
  // Asks the service's host to stop the active-defence service. 1, or kTrayIpcError.
  int RequestServiceStop();
  // Closes the transport; a later Connect starts over.
  void Close();

 private:
  struct Link;
  std::unique_ptr<Link> link_;
  bool registered_ = false;
};

// The process's connection, for the maintenance script and the services step.
int ConnectTray();
bool IsTrayRegistered();
int RequestTrayExit();       // 1, or -4 (also when never connected)
int RequestServiceStop();    // 1, or -4 (also when never connected)
// Closes the transport and destroys the connection (end of the run).
void CloseTrayConnection();

}  // namespace norvale
