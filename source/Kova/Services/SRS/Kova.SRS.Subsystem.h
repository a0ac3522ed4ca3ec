#pragma once
// TSRSSubsystem: the product's one entry point to spaced repetition. Over a
// storage adapter it builds and owns the engine, the repository and the
// study-session service, and hands every request to the service unchanged.
// Made, it has the adapter take the event log in: every answer and override
// of the folder's learners whose whole line the log holds without its row
// comes back, oldest first, in one transaction, with what it changed
// (TSRSService::ReapplyLoggedEvent); an answer whose card left the deck is
// named in the log and left out, one of a deck not open kept for a later
// start. It logs how many came back. When that fails nothing is stored, and
// the exception names the learner database and the cause in words (another
// program using it, by name and process; a full disk) where one is known; an
// engine's error stays an EDatabaseError of the same code.
// The adapter is not owned: its creator keeps it alive as long as this object.
// The operations are virtual so that a product's tests can stand in for the
// engine (forcing a fault, a blocking call, a scripted card).
#include <cstdint>
#include <functional>
#include <string>

#include "Kova.Core.KovaObject.h"
#include "Kova.SRS.Storage.Intf.h"
#include "Kova.SRS.Types.h"

namespace Kova {

class TSRSConfig;
class TSRSEngine;
class TSRSRepository;
class TSRSService;

// Told how a start's bring-back from the event log goes, on the thread that
// runs it: the number brought back so far, after every event that came back.
using TSRSBringBackProgress = std::function<void(int32_t ACount)>;

class TSRSSubsystem : public TKovaObject {
public:
  TSRSSubsystem(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter, TSRSBringBackProgress AProgress = {});

  virtual TSRSNextCardResult GetNextCard(const std::string& AUserId, const std::string& ADeckId);
  virtual TSRSAnswerResult RecordAnswer(const std::string& AUserId, const std::string& ACardId,
                                        const std::string& AChosenAnswerId, int32_t AResponseTimeMs);
  virtual void StartSession(const std::string& AUserId, const std::string& ADeckId);
  virtual void SetDeviceInfo(const std::string& ADeviceType, const std::string& ADeviceOS);
  // May be read from another thread than the one recording answers.
  virtual TSRSSessionStats GetSessionStats() const;
  virtual int32_t GetMasteredCount(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage);
  virtual TSRSBandProgress GetBandProgress(const std::string& AUserId, const std::string& ADeckId);
  virtual int32_t GetCardsDueToday(const std::string& AUserId, const std::string& ADeckId);
  virtual TSRSCardInfo GetCardDefinition(const std::string& ADeckId, const std::string& ACardId);
  virtual void SetConfig(const TSRSConfig* AConfig);

protected:
  // The service goes first: it uses the repository and the engine to the end.
  void BeforeDestruction() override;

private:
  class TBringBack;
  void TakeInEventLog(const TSRSBringBackProgress& AProgress);

  ISRSStorageAdapter* FAdapter;
  TSRSEngine* FEngine = nullptr;
  TSRSRepository* FRepository = nullptr;
  TSRSService* FService = nullptr;
};

}  // namespace Kova
