#pragma once
// The application host: what the framework needs of a UI framework's
// application object. It knows the main thread, runs its message loop, takes
// procedures posted from any thread, drives main-thread timers, routes every
// exception that escapes a callback to one exception event, and shows simple
// modal message boxes and confirmation dialogs.
//
// Win32: a message-only window; posted procedures travel by PostMessageW (never
// thread messages, which a modal loop drops), timers by SetTimer, boxes by
// MessageBoxW. POSIX (tests): nothing happens by itself. Posted procedures and
// due timers run when the test calls ProcessMessages (or Run); time is virtual
// and moves only by AdvanceTime; message boxes and confirmation dialogs are
// recorded, and a dialog answers what the test queued for it.
//
// Everything but PostToMainThread and Terminate belongs to the main thread.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kova {

class TCoreObject;

// The buttons of a confirmation dialog, each the answer it gives.
enum TConfirmResult : uint8_t { crYes, crNo, crCancel };

class TApplication {
public:
  // The process-wide application object; exists from first use to process end.
  static TApplication& Instance();

  using TProcedure = std::function<void()>;
  using TExceptionEvent = std::function<void(TCoreObject* sender, const std::exception& e)>;

  // Creates the native resources; idempotent. Called on the main thread.
  void Initialize();
  // Runs the message loop on the main thread until Terminate (or a quit message).
  void Run();
  // Asks the loop to end; callable from any thread. A request made before Run
  // makes it return at once; Run consumes the request as it returns.
  void Terminate();
  // True while a termination request is pending.
  bool Terminated() const;
  // Handles everything pending (posted procedures, due timers, window messages), then returns.
  void ProcessMessages();

  // Runs the procedure on the main thread, in posting order; callable from any thread.
  void PostToMainThread(TProcedure proc);

  // The unhandled-exception event. Empty: the default handling shows the
  // exception's message in a message box.
  TExceptionEvent OnException;
  // Routes an exception that escaped a callback to OnException (or the default).
  // Never raises: a failing handler is swallowed.
  void HandleException(TCoreObject* sender, const std::exception& e);
  // Runs a callback, routing whatever it raises to HandleException; never raises.
  void Guard(TCoreObject* sender, const TProcedure& callback);

  // A modal message box with one OK button.
  void ShowMessage(const std::string& text);
  // A modal question with the buttons Yes, No and Cancel, ADefault the
  // default one; answers the button pressed, Cancel when the dialog is closed
  // without one.
  TConfirmResult ShowConfirmation(const std::string& text, TConfirmResult ADefault);

#ifndef _WIN32
  // Moves the virtual clock; timers that come due fire on the next ProcessMessages.
  void AdvanceTime(uint32_t milliseconds);
  // Texts of the message boxes shown so far, oldest first.
  std::vector<std::string> ShownMessages() const;
  void ClearShownMessages();

  // A confirmation dialog as it was shown.
  struct TShownConfirmation {
    std::string Text;
    std::vector<TConfirmResult> Buttons;
    TConfirmResult Default;
  };
  // What the next confirmation dialog answers; each dialog takes the oldest
  // queued answer, and answers Cancel when none is left.
  void QueueConfirmationResult(TConfirmResult result);
  // The confirmation dialogs shown so far, oldest first.
  std::vector<TShownConfirmation> ShownConfirmations() const;
  // Forgets the dialogs shown and the answers still queued.
  void ClearShownConfirmations();
#endif

  struct TImpl;
  TImpl& Impl() { return *FImpl; }

private:
  TApplication();
  std::unique_ptr<TImpl> FImpl;
};

// A main-thread timer: a new one is enabled with an interval of 1000 ms and
// ticks once it has a handler. A change of Enabled or Interval to a different
// value restarts or stops it; it never runs while disabled, at interval 0, or
// without a handler; if the platform cannot create it, Enabled turns false.
// Setting the handler restarts it. Main thread only; a handler may free its
// own timer.
class TPlatformTimer {
public:
  TPlatformTimer();
  ~TPlatformTimer();
  TPlatformTimer(const TPlatformTimer&) = delete;
  TPlatformTimer& operator=(const TPlatformTimer&) = delete;

  bool Enabled() const;
  void SetEnabled(bool value);
  uint32_t Interval() const;
  void SetInterval(uint32_t milliseconds);
  void SetOnTimer(std::function<void()> handler);

private:
  friend struct TApplication::TImpl;

  // Brings the platform timer in line with the three properties.
  void Update();
  // One tick, delivered by the host on the main thread.
  void Tick();
  // The host's half: start a platform timer that ticks this one every interval
  // (its id, or 0 when the platform cannot make one), and stop it.
  static uintptr_t StartPlatformTimer(TPlatformTimer* timer, uint32_t interval);
  static void StopPlatformTimer(uintptr_t id);

  bool FEnabled = true;
  uint32_t FInterval = 1000;
  std::function<void()> FOnTimer;
  uintptr_t FId = 0;  // platform timer id while running, else 0
};

}  // namespace Kova
