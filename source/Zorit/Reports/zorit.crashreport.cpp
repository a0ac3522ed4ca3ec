#include "zorit.crashreport.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

#include "Kova.Core.Logging.h"
#include "Kova.Dev.DateText.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "kova.core.platforminfo.h"
#include "zorit.breadcrumbs.h"
#include "zorit.context.h"
#include "zorit.stacktrace.h"

namespace Zorit {

namespace {

// Re-entrant like the critical section it stands for: a report written while
// one is being written on the same thread must not deadlock.
std::recursive_mutex gLock;
std::string gReportPath;      // guarded by gLock, as is everything below
std::string gReportFileName;  // the part of the path after its last delimiter
std::string gReleaseName;
std::string gReleaseVersion;
std::string gReleaseBuild;
bool gUnique = false;
Kova::TKovaFolder* gFolder = nullptr;  // owned by the file system
Kova::TKovaFile* gFile = nullptr;      // fixed mode only; owned by the file system

using TLock = std::lock_guard<std::recursive_mutex>;

size_t FileNameStart(const std::string& APath) {
  const size_t delimiter = APath.find_last_of("\\/");
  return delimiter == std::string::npos ? 0 : delimiter + 1;
}

std::string UtcTimestampText() { return Kova::GetCurrentDateTimeMillisZulu(); }

// The same text with hyphens between the time fields, for file names.
std::string UtcFileTimestampText() {
  std::string text = UtcTimestampText();
  std::replace(text.begin(), text.end(), ':', '-');
  return text;
}

bool EnsureReportTarget() {
  if (gReportPath.empty()) return false;
  // Asked on every write. Once the storage is gone (the program is ending),
  // the folder and file went with it, and a new storage must not be made
  // for a report: there is nowhere to write it.
  Kova::TStorage* storage = Kova::ExistingStorage();
  if (!storage) {
    gFolder = nullptr;
    gFile = nullptr;
    Kova::LogText("Crash report skipped: the storage is gone", Kova::LogExceptionReports);
    return false;
  }
  Kova::TKovaFileSystem* fileSystem = storage->GetFileSystem();
  const size_t nameStart = FileNameStart(gReportPath);
  if (!gFolder) {
    std::string folderPath = gReportPath.substr(0, nameStart == 0 ? 0 : nameStart - 1);
    if (folderPath.empty()) folderPath = storage->GetAppSupport()->GetPath();
    Kova::TKovaFolder* folder = fileSystem->CreateFolder(fileSystem, folderPath);
    folder->CreateFolder();
    gFolder = folder;
  }
  if (!gUnique && !gFile) {
    // A bare name means the file in the report folder, as in unique mode: the
    // file store writes no file without a folder.
    const std::string filePath = nameStart == 0 ? gFolder->GetPath() + Kova::PlatformFiles::PathDelim + gReportPath
                                                : gReportPath;
    Kova::TKovaFile* file = fileSystem->CreateFile(fileSystem, filePath);
    if (!file->Exists()) file->WriteText("");
    gFile = file;
  }
  return true;
}

// Unique mode: a file of the folder named by the time that holds no report
// yet, so that two reports in one millisecond both stay.
Kova::TKovaFile* NextReportFile() {
  if (!gUnique) return gFile;
  const std::string stamp = UtcFileTimestampText();
  Kova::TKovaFile* file = gFolder->GetFile(stamp + "-" + gReportFileName);
  for (int n = 2; file->Exists(); ++n) file = gFolder->GetFile(Kova::Format("%s-%d-%s", stamp, n, gReportFileName));
  return file;
}

std::vector<Kova::TKovaFile*> UniqueReportFiles() {
  if (!gFolder || gReportFileName.empty()) return {};
  return gFolder->GetFiles("*-" + gReportFileName);
}

// The non-empty report modified last; of equal times the one listed first.
Kova::TKovaFile* FindNewestReportFile() {
  Kova::TKovaFile* newest = nullptr;
  Kova::TDateTime newestTime = 0;
  for (Kova::TKovaFile* file : UniqueReportFiles()) {
    if (file->GetSize() <= 0) continue;
    const Kova::TDateTime modified = file->GetModifiedDate();
    if (!newest || modified > newestTime) {
      newest = file;
      newestTime = modified;
    }
  }
  return newest;
}

void AppendJsonString(std::string& AOut, const char* AKey, const std::string& AValue) {
  if (AOut.size() > 1) AOut += ',';
  AOut += '"';
  AOut += AKey;
  AOut += "\":\"" + JsonEscape(AValue) + '"';
}

// The text's lines as an array.
void AppendJsonStringArray(std::string& AOut, const char* AKey, const std::string& AText) {
  AOut += ",\"";
  AOut += AKey;
  AOut += "\":[";
  const std::vector<std::string> lines = Kova::SplitLines(AText);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) AOut += ',';
    AOut += '"' + JsonEscape(lines[i]) + '"';
  }
  AOut += ']';
}

enum TMemberKind : uint8_t { mkString, mkOptionalString, mkOptionalLines };

struct TReportMember {
  const char* Key;
  std::string TCrashReportTexts::*Text;
  TMemberKind Kind;
};

// The document's members in their order.
constexpr TReportMember kReportMembers[] = {
    {"timestamp", &TCrashReportTexts::Timestamp, mkString},
    {"exception_class", &TCrashReportTexts::ExceptionClass, mkString},
    {"message", &TCrashReportTexts::Message, mkString},
    {"context", &TCrashReportTexts::Context, mkOptionalString},
    {"release_name", &TCrashReportTexts::ReleaseName, mkOptionalString},
    {"release_version", &TCrashReportTexts::ReleaseVersion, mkOptionalString},
    {"release_build", &TCrashReportTexts::ReleaseBuild, mkOptionalString},
    {"platform", &TCrashReportTexts::Platform, mkString},
    {"os_version", &TCrashReportTexts::OSVersion, mkString},
    {"device", &TCrashReportTexts::Device, mkString},
    {"context_tags", &TCrashReportTexts::ContextTags, mkOptionalLines},
    {"breadcrumbs", &TCrashReportTexts::Breadcrumbs, mkOptionalLines},
    {"stacktrace", &TCrashReportTexts::StackTrace, mkOptionalLines},
};

}  // namespace

std::string JsonEscape(const std::string& AText) {
  std::string out;
  out.reserve(AText.size());
  for (const char c : AText) {
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        // A raw control character makes the document unreadable to any JSON reader.
        if (static_cast<unsigned char>(c) < 0x20)
          out += Kova::Format("\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        else
          out += c;
    }
  }
  return out;
}

std::string BuildCrashReportJson(const TCrashReportTexts& ATexts) {
  std::string json;
  json.reserve(1024);
  json += '{';
  for (const TReportMember& member : kReportMembers) {
    const std::string& text = ATexts.*member.Text;
    if (member.Kind != mkString && text.empty()) continue;
    if (member.Kind == mkOptionalLines)
      AppendJsonStringArray(json, member.Key, text);
    else
      AppendJsonString(json, member.Key, text);
  }
  json += '}';
  return json;
}

void InitCrashReport(const std::string& APath) {
  const TLock lock(gLock);
  gReportPath = APath;
  gReportFileName = APath.substr(FileNameStart(APath));
  gFolder = nullptr;
  gFile = nullptr;
  EnsureReportTarget();
}

std::string GetCrashReportPath() {
  const TLock lock(gLock);
  return gReportPath;
}

void SetReleaseInfo(const std::string& AName, const std::string& AVersion, const std::string& ABuild) {
  const TLock lock(gLock);
  gReleaseName = AName;
  gReleaseVersion = AVersion;
  gReleaseBuild = ABuild;
}

void SetUniqueCrashReports(bool AOn) {
  const TLock lock(gLock);
  gUnique = AOn;
}

bool GetUniqueCrashReports() {
  const TLock lock(gLock);
  return gUnique;
}

void WriteCrashReport(const std::string& AExceptionClass, const std::string& AMessage, const std::string& AContext) {
  const TLock lock(gLock);
  // The thread's texts come first: every framework routine called below
  // reports to the tracking hooks, adding breadcrumbs and replacing the stack
  // taken when the exception passed by its own.
  std::string breadcrumbs = GetBreadcrumbsText();
  std::string stackTrace = GetStackTraceText();
  if (!EnsureReportTarget()) return;
  Kova::TKovaFile* target = NextReportFile();
  if (!target) return;
  const TCrashReportTexts texts{UtcTimestampText(),
                                AExceptionClass,
                                AMessage,
                                AContext,
                                gReleaseName,
                                gReleaseVersion,
                                gReleaseBuild,
                                Kova::TPlatformInfo::Target(),
                                Kova::TPlatformInfo::OSVersion(),
                                Kova::TPlatformInfo::DeviceName(),
                                GetContextTagsText(),
                                std::move(breadcrumbs),
                                std::move(stackTrace)};
  target->WriteText(BuildCrashReportJson(texts));
}

bool HasPendingCrashReport() {
  const TLock lock(gLock);
  if (!gUnique) return gFile && gFile->Exists() && gFile->GetSize() > 0;
  const std::vector<Kova::TKovaFile*> files = UniqueReportFiles();
  return std::any_of(files.begin(), files.end(), [](Kova::TKovaFile* file) { return file->GetSize() > 0; });
}

std::string ReadPendingCrashReport() {
  const TLock lock(gLock);
  Kova::TKovaFile* file = gUnique ? FindNewestReportFile() : gFile;
  return file && file->Exists() ? file->ReadText() : std::string();
}

void DeletePendingCrashReports() {
  const TLock lock(gLock);
  if (!gUnique) {
    if (gFile && gFile->Exists()) gFile->Delete();
    return;
  }
  for (Kova::TKovaFile* file : UniqueReportFiles()) file->Delete();
}

}  // namespace Zorit
