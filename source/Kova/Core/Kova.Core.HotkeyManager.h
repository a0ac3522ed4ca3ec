#pragma once
// TKovaHotkeyManager: system-wide hotkeys, a key with modifiers that reaches
// the program even while another program has the keyboard focus. The manager
// keeps the registrations, hands out their ids and calls their handlers; a
// platform subclass registers them with the system (DoRegisterHotkey,
// DoUnregisterHotkey).
//  - Ids count up from 1 and are never reused, also when the system refused
//    the registration that took one.
//  - The same key and modifiers registered again answer the first id; the
//    new handler and description are dropped.
//  - A disabled registration stays, but not with the system; enabling it
//    registers it again. Only enabled registrations run their handler.
//  - Nothing raises: failures answer false or 0 and are logged; a handler's
//    exception is logged and swallowed.
//  - Freeing the manager unregisters everything; a registration the system
//    will not let go of is freed all the same.
// One lock guards the registrations and the id counter. The system call of
// RegisterHotkey runs outside it, those of UnregisterHotkey, EnableHotkey
// and DisableHotkey inside it; handlers run outside it, so a handler may
// register and unregister hotkeys.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kova.Core.ObjectUnit.h"
#include "Kova.Core.Types.h"

namespace Kova {

class TKovaHotkeyManager : public TCoreObject {
public:
  // The registration id, or 0 when nothing was registered (no handler, or
  // the system refused).
  virtual uint32_t RegisterHotkey(uint16_t AKey, TShiftState AModifiers, THotkeyHandler AHandler,
                                  const std::string& ADescription);
  // True when the registration is gone; one the system keeps stays.
  virtual bool UnregisterHotkey(uint32_t AID);
  virtual void UnregisterAll();
  // Whether the system took the change, true also when nothing needed
  // changing; false for an unknown id.
  virtual bool EnableHotkey(uint32_t AID);
  virtual bool DisableHotkey(uint32_t AID);
  // A registration with exactly this key and these modifiers exists.
  virtual bool IsHotkeyRegistered(uint16_t AKey, TShiftState AModifiers);
  // A copy of the registration's hotkey, when the id exists.
  virtual bool GetHotkey(uint32_t AID, TKovaHotkey& AHotkey);
  // Every registration, in id order; the manager keeps owning them.
  virtual std::vector<THotkeyRegistration*> GetRegistrations();
  // Runs the handler of an enabled registration; the platform layer calls it.
  virtual void InvokeHandler(uint32_t AID);

protected:
  void BeforeDestruction() override;

  // The system's side: register and unregister one hotkey; true on success.
  virtual bool DoRegisterHotkey(const TKovaHotkey& AHotkey) = 0;
  virtual bool DoUnregisterHotkey(const TKovaHotkey& AHotkey) = 0;

  uint32_t GenerateID();
  // The id of the first registration with this key and these modifiers, 0 if none.
  uint32_t FindExistingHotkey(uint16_t AKey, TShiftState AModifiers);
  // "Shift+Ctrl+Alt+Cmd" with the modifiers not held left out; "None" for none.
  static std::string ModifiersToString(TShiftState AModifiers);

private:
  // Enabling and disabling: the wish is stored, the system told.
  bool ChangeEnabled(uint32_t AID, bool AEnabled);

  std::map<uint32_t, std::unique_ptr<THotkeyRegistration>> FRegistrations;
  uint32_t FNextID = 1;
  std::mutex FLock;
};

}  // namespace Kova
