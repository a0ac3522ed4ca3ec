/*
 * Walks the tree of native windows from one root and writes what it finds, line by line, through
 * the logger given at construction. LogNativeHierarchy resets the counters, picks the root and
 * starts LogWindowTree, which rejects a null handle; LogWindowNode then writes one window and
 * calls itself for its children. The walk's count and list of handles live in the object, so two
 * walks must not overlap, and the totals are read after the recursion has ended. The text helpers
 * are static, touch none of that state, and answer a placeholder or an empty text where the system
 * gives nothing.
 */
#include "Kova.Dev.Win.Debugger.h"

#include <algorithm>
#include <exception>

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"

namespace Kova {

// The debugger's operations report nothing to the tracking hooks.

namespace {
// The root is level 0, so a walk writes at most 100 levels, 0 to 99.
constexpr int32_t MaxTreeDepth = 99;
constexpr int ClassNameLimit = 256;
constexpr int CaptionReadLimit = 1024;
constexpr size_t CaptionShownLimit = 100;

// The public interface speaks of void*, so that its header needs no Windows header; the cast back
// happens here.
HWND AsHWND(TWinPlatformDebugger::TWindowHandle AHandle) { return static_cast<HWND>(AHandle); }

long long HandleNumber(const void* AHandle) {
  return static_cast<long long>(reinterpret_cast<intptr_t>(AHandle));
}

// The windows whose parent is AHandle, in the system's order. Every
// descendant is visited; deeper ones are reached through their own parents.
std::vector<HWND> DirectChildren(HWND AHandle) {
  // The callback is a plain function pointer and can capture nothing, so the parent and the result
  // list travel through the LPARAM. The enumeration ends before the call returns, which keeps the
  // address of this local valid.
  struct TWalk {
    HWND Parent;
    std::vector<HWND> Children;
  } walk{AHandle, {}};
  EnumChildWindows(
      AHandle,
      [](HWND AChild, LPARAM AWalk) -> BOOL {
        auto* state = reinterpret_cast<TWalk*>(AWalk);
        // GA_PARENT gives the true parent and not an owner, so a grandchild is left out here and
        // no window is listed on two levels.
        if (GetAncestor(AChild, GA_PARENT) == state->Parent) state->Children.push_back(AChild);
        // FALSE would end the enumeration at this window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.Children;
}
}  // namespace

TWinPlatformDebugger::TWinPlatformDebugger(TDevLogger* ADevLogger) : FDevLogger(ADevLogger) {}

void TWinPlatformDebugger::Log(const std::string& AText) const {
  // The logger is used without a check, so it must be non-null and outlive this object.
  FDevLogger->Log(AText, true);
}

std::string TWinPlatformDebugger::GetClassNameText(TWindowHandle AHandle) {
  wchar_t name[ClassNameLimit + 1] = {};
  // The size passed counts the terminator, the length returned does not.
  const int length = GetClassNameW(AsHWND(AHandle), name, ClassNameLimit + 1);
  return length > 0 ? FromWide(std::wstring_view(name, length)) : "<Unknown>";
}

std::string TWinPlatformDebugger::GetCaptionText(TWindowHandle AHandle) {
  try {
    // Zero stands for no caption as well as for a failed call; both answer an empty text, which
    // LogWindowNode leaves out of its line.
    if (GetWindowTextLengthW(AsHWND(AHandle)) <= 0) return {};
    std::wstring caption(CaptionReadLimit + 1, L'\0');
    const int read = GetWindowTextW(AsHWND(AHandle), caption.data(), CaptionReadLimit + 1);
    if (read <= 0) return {};
    caption.resize(read);
    // The limit counts UTF-16 units before conversion: a caption of 100 is shown whole, one of 101
    // is cut to 100 and gets the dots.
    if (caption.size() > CaptionShownLimit) return FromWide(caption.substr(0, CaptionShownLimit)) + "...";
    return FromWide(caption);
  } catch (const std::exception&) {
    // A failure while building one caption becomes text, so the walk goes on to the other windows.
    return "<Error getting caption>";
  }
}

std::string TWinPlatformDebugger::GetStyleText(TWindowHandle AHandle) {
  const LONG_PTR style = GetWindowLongPtrW(AsHWND(AHandle), GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(AsHWND(AHandle), GWL_EXSTYLE);
  std::string words;
  if (style & WS_VISIBLE) words += "VISIBLE ";
  if (style & WS_CHILD) words += "CHILD ";
  if (style & WS_CLIPCHILDREN) words += "CLIPCHILDREN ";
  if (style & WS_CLIPSIBLINGS) words += "CLIPSIBLINGS ";
  if (exStyle & WS_EX_CONTROLPARENT) words += "CONTROLPARENT ";
  // Each word brings its own trailing blank; trimming drops the last one. The view points into
  // words, hence the copy on return.
  const std::string_view trimmed = Trim(words);
  return trimmed.empty() ? "No notable styles" : std::string(trimmed);
}

bool TWinPlatformDebugger::LogWindowNode(TWindowHandle AHandle, const std::string& APrefix, const std::string& ATitle,
                                         int32_t ADepth, int32_t AMaxDepth) {
  // A window too deep is neither counted nor written.
  if (ADepth > AMaxDepth) return true;
  // Counts visits, while the list below takes a handle once: 12 visits with 11 handles listed make
  // LogNativeHierarchy report 1 duplicate. A repeated window is still described and descended
  // into.
  ++FWindowCount;
  if (std::find(FWindowHandles.begin(), FWindowHandles.end(), AHandle) == FWindowHandles.end())
    FWindowHandles.push_back(AHandle);
  else
    Log(APrefix + Format("*** DUPLICATE WINDOW: HWND=%lld (already seen) ***", HandleNumber(AHandle)));

  std::string line = Format("HWND=%lld, Class=\"%s\"", HandleNumber(AHandle), GetClassNameText(AHandle));
  const std::string caption = GetCaptionText(AHandle);
  if (!caption.empty()) line += Format(", Text=\"%s\"", caption);
  RECT rect{};
  // The zeroed rectangle is what gets written if this call fails. Corners (100,50,500,350) give a
  // size of 400x300.
  GetWindowRect(AsHWND(AHandle), &rect);
  line += Format(", Rect=(%d,%d,%d,%d)", static_cast<int>(rect.left), static_cast<int>(rect.top),
                 static_cast<int>(rect.right), static_cast<int>(rect.bottom));
  line += Format(", Size=%dx%d", static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top));
  line += Format(", Styles=[%s]", GetStyleText(AHandle));
  // For a top-level window GetParent can answer the owner, so this number may differ from the
  // place in the tree.
  if (const HWND parent = GetParent(AsHWND(AHandle))) line += Format(", Parent=%lld", HandleNumber(parent));
  Log(APrefix + line);

  // Spares the enumeration of children that the depth test at the top would turn away.
  if (ADepth < AMaxDepth)
    for (const HWND child : DirectChildren(AsHWND(AHandle)))
      LogWindowNode(child, APrefix + "  ", ATitle, ADepth + 1, AMaxDepth);
  return true;
}

void TWinPlatformDebugger::LogWindowTree(TWindowHandle AHandle, const std::string& APrefix, const std::string& ATitle,
                                         int32_t ADepth, int32_t AMaxDepth) {
  if (!AHandle)
    Log(APrefix + "Root window handle is 0 (NULL)");
  else
    LogWindowNode(AHandle, APrefix, ATitle, ADepth, AMaxDepth);
}

void TWinPlatformDebugger::LogNativeHierarchy(const std::string& ATitle) {
  Log("");
  Log("=== Windows Native Hierarchy: " + ATitle + " ===");
  // Both must start empty, or windows of an earlier walk would be reported as duplicates.
  FWindowCount = 0;
  FWindowHandles.clear();
  // Null when the calling thread has no active window; the foreground window tried next may belong
  // to another program.
  HWND root = GetActiveWindow();
  if (!root) root = GetForegroundWindow();
  if (root) {
    Log(Format("Starting from main window (handle=%lld):", HandleNumber(root)));
    LogWindowTree(root, "", ATitle, 0, MaxTreeDepth);
    Log("");
    const int unique = static_cast<int>(FWindowHandles.size());
    Log(Format("Total windows enumerated: %d", static_cast<int>(FWindowCount)));
    Log(Format("Unique windows found: %d", unique));
    if (unique < FWindowCount)
      Log(Format("*** WARNING: %d duplicate windows detected! ***", static_cast<int>(FWindowCount) - unique));
  } else {
    Log("No main window found");
  }
  Log("=== End Windows Native Hierarchy ===");
  Log("");
}

void TWinPlatformDebugger::LogTouchEventDiagnostics(TCoreObject*) {
  Log("Touch event diagnostics not applicable on Windows platform");
}

void TWinPlatformDebugger::LogPlatformSpecificInfo() {
  Log("=== Windows Platform Info ===");
  OSVERSIONINFOW version{};
  // The system checks this size to recognise the structure, so it must be set before the call.
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // On newer Windows the version reported depends on what the program's manifest declares support
  // for. If the call fails, the version lines are left out and the window handles still follow.
  const bool known = GetVersionExW(&version) != 0;
#pragma GCC diagnostic pop
  if (known) {
    Log(Format("Windows Version: %d.%d Build %d", static_cast<int>(version.dwMajorVersion),
               static_cast<int>(version.dwMinorVersion), static_cast<int>(version.dwBuildNumber)));
    Log(Format("Platform ID: %d", static_cast<int>(version.dwPlatformId)));
    if (version.szCSDVersion[0]) Log("Service Pack: " + FromWide(version.szCSDVersion));
  }
  Log(Format("Desktop Window: %lld", HandleNumber(GetDesktopWindow())));
  Log(Format("Active Window: %lld", HandleNumber(GetActiveWindow())));
  Log(Format("Foreground Window: %lld", HandleNumber(GetForegroundWindow())));
  Log(std::string(30, '='));
}

}  // namespace Kova
