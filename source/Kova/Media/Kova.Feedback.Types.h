#pragma once
// The vocabulary of transient user feedback: toast kinds and lengths, alert
// buttons, action-sheet items, what a share sheet shares, the callbacks that
// carry the user's answer, and IKovaFeedback, the five ways of showing it.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "Kova.Core.Types.h"

namespace Kova {

enum TToastType : uint8_t { ttInfo, ttSuccess, ttWarning, ttError };
enum TToastDuration : uint8_t { tdShort, tdLong };
enum TAlertButton : uint8_t { abOK, abCancel, abYes, abNo, abDelete, abDestructive };
// The buttons an alert offers.
using TAlertButtons = TSet<TAlertButton, uint8_t>;
enum TActionStyle : uint8_t { asDefault, asDestructive, asCancel };

struct TActionSheetItem {
  std::string Title;
  TActionStyle Style = asDefault;
  int32_t Tag = 0;  // the caller's name for the action
};

struct TKovaShareContent {
  std::string Text;
  std::string Url;
  std::string Subject;
  std::string ImagePath;
  std::vector<std::string> FilePaths;
};

using TAlertResultProc = std::function<void(TAlertButton AButton)>;
using TActionSheetResultProc = std::function<void(const TActionSheetItem& AAction)>;
using TActionSheetCancelProc = std::function<void()>;
using TSnackbarActionProc = std::function<void()>;
// Whether the content was shared, and why not when it failed (nil otherwise).
using TShareCompletionProc = std::function<void(bool ACompleted, const std::exception* AError)>;

class IKovaFeedback {
public:
  virtual void ShowToast(const std::string& AMessage, TToastType AType, TToastDuration ADuration) = 0;
  virtual void ShowSnackbar(const std::string& AMessage, const std::string& AActionText,
                            const TSnackbarActionProc& AOnAction) = 0;
  virtual void ShowAlert(const std::string& ATitle, const std::string& AMessage, TAlertButtons AButtons,
                         const TAlertResultProc& AOnResult) = 0;
  virtual void ShowActionSheet(const std::string& ATitle, const std::vector<TActionSheetItem>& AActions,
                               const TActionSheetResultProc& AOnResult, const TActionSheetCancelProc& AOnCancel) = 0;
  virtual void ShowShareSheet(const TKovaShareContent& AContent, const TShareCompletionProc& AOnCompletion) = 0;

protected:
  ~IKovaFeedback() = default;
};

}  // namespace Kova
