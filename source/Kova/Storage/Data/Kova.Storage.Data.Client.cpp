/*
 * Holds what the server drivers share: choosing the driver's connection class, rewriting SQL
 * parameters, converting whole numbers, reading settings and loading client libraries.
 * RewriteParameters returns the new text together with the keys whose values must be supplied, in
 * that order. Library handles are kept in one process-wide table, and failures here raise
 * EDatabaseError with ClientError.
 */
#include "Kova.Storage.Data.Client.h"

#include <cctype>
#include <limits>
#include <map>
#include <mutex>

#include "Kova.Platform.Library.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Warnings.h"
#include "Kova.Storage.Data.IbClient.h"
#include "Kova.Storage.Data.PgClient.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Result code of the client layer's own errors (the SQLite engine's "generic error").
constexpr int ClientError = 1;

// The cast matters: a negative char passed to isalpha is undefined behaviour.
bool IsNameStart(char AChar) { return std::isalpha(static_cast<unsigned char>(AChar)) || AChar == '_'; }
bool IsNameChar(char AChar) { return std::isalnum(static_cast<unsigned char>(AChar)) || AChar == '_'; }
}  // namespace

TClientSQL RewriteParameters(const std::string& ASQL, TParameterStyle AStyle) {
  KOVA_TRACK();
  TClientSQL result;
  const size_t size = ASQL.size();
  size_t i = 0;
  while (i < size) {
    const char c = ASQL[i];
    if (c == '\'' || c == '"') {
      // Up to the closing quote; a doubled quote stays inside.
      size_t end = i + 1;
      // In 'it''s' the doubled quote is stepped over as a pair and the last one ends the text. An
      // unclosed quote runs to the end of the SQL.
      while (end < size) {
        if (ASQL[end] != c) {
          ++end;
        } else if (end + 1 < size && ASQL[end + 1] == c) {
          end += 2;
        } else {
          ++end;
          break;
        }
      }
      result.SQL.append(ASQL, i, end - i);
      i = end;
      continue;
    }
    std::string key;
    size_t end = i + 1;
    // Both colons are consumed together; otherwise the second one in "x::int" would start a
    // parameter named "int".
    if (c == ':' && i + 1 < size && ASQL[i + 1] == ':') {
      result.SQL += "::";
      i += 2;
      continue;
    }
    if (c == ':' && end < size && IsNameStart(ASQL[end])) {
      while (end < size && IsNameChar(ASQL[end])) ++end;
      key = ASQL.substr(i + 1, end - i - 1);
    } else if (c == '?' && end < size && std::isdigit(static_cast<unsigned char>(ASQL[end]))) {
      while (end < size && std::isdigit(static_cast<unsigned char>(ASQL[end]))) ++end;
      // No name can contain '#', so the key "#1" for "?1" never clashes with a named parameter.
      KOVA_STRING_REPLACE_WARNING_OFF
      key = "#" + ASQL.substr(i + 1, end - i - 1);
      KOVA_STRING_REPLACE_WARNING_ON
    }
    if (key.empty()) {
      result.SQL += c;
      ++i;
      continue;
    }
    // For ":x, :y, :x", psPlaces gives "?, ?, ?" with keys x, y, x, while psNumbered gives "$1,
    // $2, $1" with keys x, y.
    if (AStyle == psPlaces) {
      result.SQL += '?';
      result.Parameters.push_back(key);
    } else {
      size_t number = 0;
      while (number < result.Parameters.size() && result.Parameters[number] != key) ++number;
      if (number == result.Parameters.size()) result.Parameters.push_back(key);
      KOVA_STRING_REPLACE_WARNING_OFF
      result.SQL += "$" + std::to_string(number + 1);
      KOVA_STRING_REPLACE_WARNING_ON
    }
    i = end;
  }
  return result;
}

TRelationalValue IntegerValue(int64_t AValue, TRelationalValueKind AKind) {
  switch (AKind) {
    case rvkInt64: return TRelationalValue(AValue);
    case rvkBoolean: return TRelationalValue(AValue != 0);
    case rvkDouble: return TRelationalValue(static_cast<double>(AValue));
    default:
      // 2147483647 still becomes a 32-bit value; 2147483648 stays in 64 bits rather than being
      // cut.
      if (AValue >= std::numeric_limits<int32_t>::min() && AValue <= std::numeric_limits<int32_t>::max())
        return TRelationalValue(static_cast<int32_t>(AValue));
      return TRelationalValue(AValue);
  }
}

std::unique_ptr<TClientConnection> TClientConnection::ForDriver(const std::string& ADriverID) {
  KOVA_TRACK();
  if (ADriverID == "PG") return std::make_unique<TPgClientConnection>();
  if (ADriverID == "IB") return std::make_unique<TIbClientConnection>();
  throw EDatabaseError(Format("Unknown database driver: %s", ADriverID), ClientError);
}

void* LoadClientLibrary(const std::string& AWhat, const std::vector<std::string>& ANames) {
  KOVA_TRACK();
  static std::mutex lock;
  static std::map<std::vector<std::string>, void*> loaded;
  const std::lock_guard<std::mutex> guard(lock);
  // The reference writes the handle straight into the table, under the lock. A failed load leaves
  // null there, so the next call with the same names tries again.
  void*& library = loaded[ANames];
  for (size_t i = 0; !library && i < ANames.size(); ++i) library = PlatformLibrary::Load(ANames[i]);
  if (!library)
    throw EDatabaseError(Format("The %s client library could not be loaded (%s)", AWhat, JoinText(ANames, ", ")),
                         ClientError);
  return library;
}

void* ClientFunction(void* ALibrary, const std::string& AWhat, const char* AName) {
  KOVA_TRACK();
  void* function = PlatformLibrary::Symbol(ALibrary, AName);
  if (!function) throw EDatabaseError(Format("The %s client library has no function %s", AWhat, AName), ClientError);
  return function;
}

std::string SettingOf(const TDatabaseParams& AParams, const std::string& AName) {
  KOVA_TRACK();
  std::string value;
  // The loop runs to the end, so the last of several entries with the same name wins.
  for (const auto& [name, setting] : AParams.Settings)
    if (name == AName) value = setting;
  return value;
}

}  // namespace Kova
