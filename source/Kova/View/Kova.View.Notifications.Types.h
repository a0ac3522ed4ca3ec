#pragma once
// The in-application notification: a titled message with a category and a
// priority. A new one has a fresh id, category "general", priority npNormal,
// is not persistent and carries its local creation time. The id is that time
// as "yyyymmddhhnnsszzz" (17 digits), a hyphen and a random number
// 0..999998 without leading zeros, so two notifications of one millisecond
// differ only by the random part. A status notification is also kept under a
// key and may carry a badge count (-1: no badge).
// A notification is made and filled on one thread; once handed to the
// notification service it is only read.
#include <any>
#include <cstdint>
#include <string>

#include "Kova.Core.ObjectUnit.h"

namespace Kova {

enum TNotificationPriority : uint8_t { npLow, npNormal, npHigh, npCritical };

class TKovaNotification : public TCoreObject {
public:
  const std::string& Id() const { return FId; }
  TDateTime Timestamp() const { return FTimestamp; }

  std::string Title;
  std::string Message;
  std::string Category;
  TNotificationPriority Priority = npNormal;
  // Whatever the sender attaches.
  std::any Data;
  bool Persistent = false;

protected:
  // Initialize, once the whole object exists.
  void AfterConstruction() override;
  virtual void Initialize();
  virtual std::string GenerateId();

private:
  std::string FId;
  TDateTime FTimestamp = 0;
};

class TKovaStatusNotification : public TKovaNotification {
public:
  std::string StatusKey;
  int32_t BadgeCount = -1;
};

}  // namespace Kova
