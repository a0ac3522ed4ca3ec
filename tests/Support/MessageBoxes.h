#pragma once
// The texts of the message boxes shown while an instance exists. POSIX: the
// host records them. Win32: a watcher thread reads and closes every box of
// this process, since a modal box would otherwise wait for a user.
#include <string>
#include <vector>

#include "Kova.Platform.Host.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "Kova.Platform.Strings.h"
#include "OwnDialogs.h"
#endif

namespace Kova::Testing {

#ifdef _WIN32
class TMessageBoxes {
public:
  TMessageBoxes() : FWatcher([this] { Watch(); }) {}
  ~TMessageBoxes() {
    FStop = true;
    FWatcher.join();
  }
  std::vector<std::string> Texts() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FTexts;
  }

private:
  static constexpr int MessageTextId = 0xFFFF;  // the text control of a message box

  void Watch() {
    while (!FStop) {
      for (HWND box : OwnDialogs()) {
        if (std::find(FClosed.begin(), FClosed.end(), box) != FClosed.end()) continue;
        wchar_t text[1024] = {};
        GetDlgItemTextW(box, MessageTextId, text, 1024);
        {
          std::lock_guard<std::mutex> lock(FLock);
          FTexts.push_back(FromWide(text));
        }
        FClosed.push_back(box);
        PostMessageW(box, WM_CLOSE, 0, 0);
      }
      Sleep(10);
    }
  }

  mutable std::mutex FLock;
  std::vector<std::string> FTexts;
  std::vector<HWND> FClosed;
  std::atomic<bool> FStop{false};
  std::thread FWatcher;
};
#else
class TMessageBoxes {
public:
  TMessageBoxes() { TApplication::Instance().ClearShownMessages(); }
  std::vector<std::string> Texts() const { return TApplication::Instance().ShownMessages(); }
};
#endif

}  // namespace Kova::Testing
