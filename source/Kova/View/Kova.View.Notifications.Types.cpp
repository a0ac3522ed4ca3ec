/*
 * Gives a new notification its id, defaults and time after construction rather than in a
 * constructor, so that overrides of Initialize and GenerateId take effect.
 */
#include "Kova.View.Notifications.Types.h"

#include <random>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

void TKovaNotification::AfterConstruction() {
  KOVA_TRACK();
  TCoreObject::AfterConstruction();
  Initialize();
}

void TKovaNotification::Initialize() {
  KOVA_TRACK();
  FId = GenerateId();
  Title.clear();
  Message.clear();
  Category = "general";
  Priority = npNormal;
  FTimestamp = Now();
  Persistent = false;
}

std::string TKovaNotification::GenerateId() {
  KOVA_TRACK();
  // One generator per thread: notifications may be made on any thread.
  thread_local std::mt19937 generator{std::random_device{}()};
  const TDateTimeParts now = DecodeDateTime(Now());
  const int suffix = std::uniform_int_distribution<int>(0, 999998)(generator);
  // Fixed widths keep the time part sortable: 14:07:09.042 with suffix 37 ends in "140709042-37".
  return Format("%04d%02d%02d%02d%02d%02d%03d-%d", now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second,
                now.Millisecond, suffix);
}

}  // namespace Kova
