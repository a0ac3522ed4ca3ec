#pragma once
// The shared vocabulary of the spaced-repetition engine: enumerations, the
// plain records every layer passes by value (copying a record copies its
// arrays), the configuration snapshot, the card, deck and event objects, the
// engine's exceptions and the band and label routines.
// Dates are day numbers (TDateTime); 0 means not set. Fields ending in UTC and
// the session timestamps hold UTC, every other date a local calendar day.
// Ids compare without regard to ASCII letter case unless a caller says otherwise.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Core.Types.h"

namespace Kova {

using TDate = TDateTime;
using TStringArray = std::vector<std::string>;
using TIntegerArray = std::vector<int32_t>;

enum TSRSQueryType : uint8_t { qtDue, qtNew, qtLowerSample, qtHigherSample, qtDopamine, qtPlacement };
enum TSRSInputMode : uint8_t { imMC, imTyped, imSpoken, imDrawn };
enum TSRSOverrideType : uint8_t { otTooEasy, otReset, otSetStage };
enum TSRSPlacementStatus : uint8_t { psNotStarted, psInProgress, psComplete };
enum TSRSMediaType : uint8_t { mtText, mtImage, mtAudio, mtVideo, mtAnimation2D, mtAnimation3D };
using TSRSMediaTypes = TSet<TSRSMediaType, uint8_t>;
enum TSRSCardFlag : uint8_t { cfImportant, cfTooEasy, cfIgnored };
enum TSRSNextCardStatus : uint8_t { ncsHasCard, ncsNoCardsDue, ncsAllMastered, ncsDeckEmpty };

// Entries of the per-query-type arrays of a session.
constexpr int kSRSQueryTypeCount = 6;

struct TSRSCardMedia {
  std::string Id;
  TSRSMediaTypes MediaTypes;
  std::string Text;
  std::string ImagePath;
  std::string AudioPath;
  std::string VideoPath;
  std::string AnimationPath;
  bool operator==(const TSRSCardMedia&) const = default;
};

// A prerequisite: CardId must have reached MinStage first.
struct TSRSBlockedUntil {
  std::string CardId;
  int32_t MinStage = 0;
  bool operator==(const TSRSBlockedUntil&) const = default;
};

struct TSRSCardInfo {
  std::string Id;
  std::string ConceptId;
  std::string Direction;
  std::string SkillType;
  TSRSCardMedia Prompt;
  TSRSCardMedia Answer;
  TStringArray AcceptableVariants;
  std::string Category;
  std::string DistractorPool;
  int32_t Rank = 0;
  std::string ContextSentence;
};

struct TSRSCardQuery {
  std::string UserId;
  std::string DeckId;
  TSRSQueryType QueryType = qtDue;
  TDate MaxDueDate = 0;  // 0: no bound
  TDate QueryDate = 0;
  int32_t MinStage = 0;
  int32_t MaxStage = 0;  // -1: no upper bound
  int32_t RankMin = 0;   // 0: unbounded
  int32_t RankMax = 0;
  bool ExcludeShownToday = false;
  bool ExcludeIgnored = false;
  bool ExcludeUnsatisfiedPrerequisites = false;
  TStringArray IncludeTags;
  TStringArray ExcludeTags;
  TStringArray ExcludeCategories;
  int32_t MaxResults = 0;
};

struct TSRSDistractorQuery {
  std::string UserId;
  std::string DeckId;
  std::string TargetCardId;
  std::string DistractorPool;  // empty: any pool
  TStringArray ExcludeCardIds;
  int32_t TargetStage = 0;
  int32_t DifficultyTier = 0;
  bool PreferConfused = false;
  bool PreferConfusable = false;
  bool OnlyActiveCards = false;
  int32_t RankMin = 0;  // 0: unbounded
  int32_t RankMax = 0;
  int32_t MaxResults = 0;
};

struct TSRSCardState {
  std::string CardId;
  int32_t Stage = 0;
  int32_t IntervalDays = 0;
  TDate DueDate = 0;
  TDate LastShownDate = 0;
  int32_t LapseCount = 0;
  bool IsLeech = false;
  int32_t TotalExposures = 0;
  int32_t TotalSRSExposures = 0;
  bool operator==(const TSRSCardState&) const = default;
};

// A card offered for selection: its state joined with deck attributes. An
// empty CardId stands for no card.
struct TSRSCardCandidate : TSRSCardState {
  bool IsImportant = false;  // flagged cfImportant
  std::string Category;
  std::string DistractorPool;
  int32_t Rank = 0;
  TStringArray Tags;
  std::string FacetType;
  std::string FacetGroup;
};

struct TSRSDistractorCandidate {
  std::string CardId;
  std::string AnswerText;
  int32_t ConfusionCount = 0;
  bool operator==(const TSRSDistractorCandidate&) const = default;
};

struct TSRSConfusionEntry {
  std::string UserId;
  std::string CardId;
  std::string ConfusedWithId;
  int32_t Count = 0;
  bool operator==(const TSRSConfusionEntry&) const = default;
};

// A rate with its confidence interval.
struct TSRSRateMetric {
  double Value = 0;
  double CILow = 0;
  double CIHigh = 0;
  int32_t SampleSize = 0;
  bool operator==(const TSRSRateMetric&) const = default;
};

struct TSRSUserState {
  std::string UserId;
  TSRSRateMetric RetentionRate30d;
  int32_t SessionsLast7d = 0;
  bool operator==(const TSRSUserState&) const = default;
};

struct TSRSDeckState {
  std::string UserId;
  std::string DeckId;
  TSRSPlacementStatus PlacementStatus = psNotStarted;
  int32_t CurrentBand = 0;
  int32_t FrontierBand = 0;
  TIntegerArray KnownBands;
  int32_t BandSamplesDone = 0;
  int32_t BandCorrectCount = 0;
  int32_t FailedBandsInRow = 0;
  int32_t RollingMedianResponseTimeMs = 0;  // 0: not yet measured
  int32_t RTCeilingMs = 0;                  // 0: unset
  bool operator==(const TSRSDeckState&) const = default;
};

struct TSRSSessionState {
  std::string SessionId;
  std::string UserId;
  std::string DeckId;
  TDateTime StartedAt = 0;
  TDateTime EndTimestamp = 0;  // 0 while the session is open
  TDateTime LastActivityTimestamp = 0;
  int32_t CardsDone = 0;
  int32_t CorrectCount = 0;
  int32_t WrongCount = 0;
  int32_t NewCardsIntroduced = 0;
  int32_t DueCardsReviewed = 0;
  int64_t TotalResponseTimeMs = 0;
  int32_t ConsecutiveMisses = 0;
  int32_t DopamineThreshold = 0;
  std::string LastCategory;
  int32_t ConsecutiveSameCategory = 0;
  // Indexed by TSRSQueryType.
  TIntegerArray CorrectByCardType;
  TIntegerArray TotalByCardType;
  std::vector<int64_t> RTSumByCardType;
  bool operator==(const TSRSSessionState&) const = default;
};

struct TSRSBandProgress {
  int32_t TotalBands = 0;
  TIntegerArray KnownBands;
  int32_t CurrentBand = 0;
  int32_t FrontierBand = 0;
  TSRSPlacementStatus PlacementStatus = psNotStarted;
  int32_t BandSamplesDone = 0;
  int32_t BandCorrectCount = 0;
};

struct TSRSSessionStats {
  std::string SessionId;
  int32_t DurationSeconds = 0;
  int32_t CardsDone = 0;
  int32_t CorrectCount = 0;
  int32_t WrongCount = 0;
  int32_t AverageResponseTimeMs = 0;
  int32_t NewCardsIntroduced = 0;
  int32_t DueCardsReviewed = 0;
};

struct TSRSNextCardResult {
  TSRSNextCardStatus Status = ncsHasCard;
  TDate NextDueDate = 0;  // set only with ncsNoCardsDue
  std::string CardId;
  TSRSQueryType CardType = qtDue;
  TStringArray DistractorIds;
  bool IsDopamineCard = false;
  bool IsFirstShowingToday = false;
  int32_t DifficultyTier = 0;
};

struct TSRSAnswerResult {
  int32_t StageBefore = 0;
  int32_t NewStage = 0;
  int32_t NewInterval = 0;  // days
  TDate NewDueDate = 0;
  bool IsLapse = false;
  bool IsLeech = false;
  std::string RTClassification;
  int32_t TotalExposuresBefore = 0;
};

// The engine's tuning values at one moment; a value that later changes of the
// configuration it came from do not reach.
struct TSRSConfigSnapshot {
  TIntegerArray StageIntervals;
  double KeepGoingRetentionTarget = 0;
  double ResponseTimeModifierFast = 0;
  double ResponseTimeModifierSlow = 0;
  int32_t ResponseTimeModifierStartsAtStage = 0;
  double ResponseTimeFastBelowBaseline = 0;
  double ResponseTimeSlowAboveBaseline = 0;
  int32_t RTMinThresholdMs = 0;
  int32_t RTOutlierThresholdMs = 0;
  int32_t BaselineWarmupCards = 0;
  TIntegerArray LapseResetToStage;
  int32_t LeechLapseThreshold = 0;
  int32_t NewCardsMaxPerDay = 0;
  double NewCardsMaxPercent = 0;
  std::string NewCardsThrottleMode;
  double NewCardsRetentionThreshold = 0;
  int32_t PlacementBandSize = 0;
  int32_t PlacementSamplePerBand = 0;
  double PlacementAccuracyThreshold = 0;
  int32_t PlacementFailBandsToConfirm = 0;
  double LowerBandSamplePercent = 0;
  double HigherBandSamplePercent = 0;
  bool LowerBandStageSkipEnabled = false;
  int32_t LowerBandSkipToStageEarly = 0;
  int32_t LowerBandSkipToStageMid = 0;
  int32_t DopamineTriggerMinMisses = 0;
  int32_t DopamineTriggerMaxMisses = 0;
  int32_t SessionTimeoutMinutes = 0;
  bool InterleaveCategories = false;
  int32_t MaxConsecutiveSameCategory = 0;
  TStringArray IncludeTags;
  TStringArray ExcludeTags;
  int32_t TooEasySkipToStage = 0;
  double ImportantIntervalMultiplier = 0;
  bool TypedAccentIsLapse = false;
  bool TypedTypoIsLapse = false;
  int32_t TypedTypoMaxDistance = 0;
  int32_t PlacementDefaultBaselineMs = 0;
  int32_t PlacementBaselineMinSamples = 0;

  // The highest stage: StageIntervals entries minus 1, never below 0.
  int32_t MaxStage() const;
  bool operator==(const TSRSConfigSnapshot&) const = default;
};

struct TSRSEngineInput {
  TSRSConfigSnapshot Config;
  TSRSUserState UserState;
  TSRSDeckState DeckState;
  TSRSSessionState SessionState;
  TDate QueryDate = 0;
  int64_t CardSelectionSeed = 0;
  int64_t DistractorSeed = 0;
  std::vector<TSRSCardCandidate> CandidateCards;
  std::vector<TSRSDistractorCandidate> DistractorCandidates;
  std::vector<TSRSConfusionEntry> CardConfusions;
};

struct TSRSKeepGoingFactors {
  int32_t SessionDurationMinutes = 0;
  std::string AccuracyTrend;
  std::string RTTrend;
  int32_t CardsDoneSession = 0;
  int32_t CardsDoneToday = 0;
  int32_t DueRemaining = 0;
  int32_t ConsecutiveMisses = 0;
  int32_t SessionsToday = 0;
  int32_t SessionCorrectCount = 0;
};

struct TSRSKeepGoingResult {
  int32_t Score = 0;
  TSRSKeepGoingFactors Factors;
};

// Statistics records that no operation fills yet.
struct TSRSUserStats {
  std::string UserId;
  TSRSRateMetric RetentionRate30d;
  int32_t SessionsLast7d = 0;
};

struct TSRSSkillProgress {
  std::string SkillType;
  int32_t CardCount = 0;
  int32_t MasteredCount = 0;
  int32_t MinStage = 0;
  double AvgStage = 0;
};

struct TSRSConceptProgress {
  std::string ConceptId;
  std::vector<std::string> CardIds;
  int32_t MinStage = 0;
  int32_t MaxStage = 0;
  bool AllMastered = false;
  std::vector<TSRSSkillProgress> SkillBreakdown;
};

struct TSRSSessionMetrics {
  std::string SessionId;
  std::vector<double> AccuracyByCardType;
  std::vector<int32_t> AverageRTByCardType;
  std::vector<int32_t> CardTypeDistribution;
  std::string RTTrend;
  std::string AccuracyTrend;
  double FastWrongRate = 0;
};

// The answers one card takes, keyed once for many texts to test: its answer
// text and its accepted variants, as TSRSCard::Accepts compares them. Empty,
// it gathers the texts of options shown together, which must read apart.
class TSRSAnswerKeys {
public:
  TSRSAnswerKeys() = default;
  TSRSAnswerKeys(std::string_view AAnswer, const TStringArray& AVariants);
  bool Accepts(std::string_view AText) const;
  // Takes AText in unless it reads as a text already taken in; an empty text
  // reads as none.
  bool Add(std::string_view AText);

private:
  std::vector<std::string> FKeys;
};

// One card of a deck.
class TSRSCard : public TKovaObject {
public:
  explicit TSRSCard(TKovaObject* AOwner);

  // A new card owned by AOwner with every field of ASource; it shares no array with it.
  static TSRSCard* Clone(TKovaObject* AOwner, const TSRSCard& ASource);
  // AText is a right answer to the card: its answer text or one of its
  // accepted variants, both taken without ASCII case, a leading article and
  // a trailing note in brackets ("De man" answers "man (echtgenoot)"). An
  // empty text answers nothing.
  bool Accepts(const std::string& AText) const;

  std::string Id;
  std::string ConceptId;  // several cards may teach one concept
  std::string Direction;
  std::string SkillType;
  TSRSCardMedia Prompt;
  TSRSCardMedia Answer;
  TStringArray AcceptableVariants;
  std::vector<TSRSBlockedUntil> BlockedUntil;
  std::string DistractorPool;
  std::string Category;
  TStringArray Tags;
  int32_t Rank = 0;
  std::string FacetType;
  std::string FacetSense;
  std::string FacetGroup;
  TStringArray ExcludeAsDistractorFor;  // cards for which this one is no wrong option
  std::string ContextSentence;
  TStringArray FalseFriends;
  TStringArray SoundsLike;
  TStringArray SimilarTo;
};

class TSRSDeck : public TKovaObject {
public:
  explicit TSRSDeck(TKovaObject* AOwner);

  std::string Id;
  std::string Name;
  std::string Description;
  int32_t TotalCards = 0;
  int32_t BandSize = 0;  // cards per placement band

  // Placement bands, the last one possibly partial; 0 without a band size.
  int32_t TotalBands() const;
};

// One recorded answer.
class TSRSAnswerEvent : public TKovaObject {
public:
  explicit TSRSAnswerEvent(TKovaObject* AOwner);

  std::string EventId;
  std::string UserId;
  std::string DeckId;
  std::string CardId;
  std::string SessionId;
  TDateTime TimestampUTC = 0;
  std::string AlgoVersion;
  TSRSQueryType CardType = qtDue;
  int32_t ResponseTimeMs = 0;
  bool Correct = false;
  std::string ChosenAnswerId;   // card ids of the chosen and of the right answer
  std::string CorrectAnswerId;
  TStringArray DistractorIds;
  TSRSInputMode InputMode = imMC;
  std::string UserInput;
  std::string ErrorType;
  int32_t EditDistance = 0;
  bool IsFirstShowingToday = false;
  bool IsDopamineCard = false;
  int32_t StageBefore = 0;
  int32_t IntervalBefore = 0;
  TDate DueDateBefore = 0;
  int32_t DaysOverdue = 0;
  int32_t LapseCountBefore = 0;
  int32_t TotalExposuresBefore = 0;
  int32_t ConsecutiveCorrectBefore = 0;
  TDate LocalDate = 0;
  std::string DeviceType;
  std::string DeviceOS;
  std::string TimeOfDayLocal;
};

// A manual stage override.
class TSRSOverrideEvent : public TKovaObject {
public:
  explicit TSRSOverrideEvent(TKovaObject* AOwner);

  std::string EventId;
  std::string UserId;
  std::string DeckId;
  std::string CardId;
  TDateTime TimestampUTC = 0;
  TSRSOverrideType OverrideType = otTooEasy;
  int32_t NewStage = 0;
  int32_t PreviousStage = 0;
};

using TSRSAnswerEvents = std::vector<TSRSAnswerEvent*>;
using TSRSOverrideEvents = std::vector<TSRSOverrideEvent*>;

// The fields of an answer event that a session start reads, for thousands of
// events at a time: a plain value, not an owned object.
struct TSRSEventOutline {
  std::string UserId;
  std::string DeckId;
  std::string SessionId;
  TDateTime TimestampUTC = 0;
  int32_t ResponseTimeMs = 0;
  bool Correct = false;
  bool IsFirstShowingToday = false;
  bool IsDopamineCard = false;
  int32_t TotalExposuresBefore = 0;
  bool operator==(const TSRSEventOutline&) const = default;
};
using TSRSEventOutlines = std::vector<TSRSEventOutline>;
// Outlines in time order that share the vector holding them instead of
// copying it: a learner's months of events are read at every session start.
struct TSRSEventOutlineSpan {
  std::shared_ptr<const TSRSEventOutlines> Owner;
  std::span<const TSRSEventOutline> Outlines;
};
// Outlines held elsewhere, in their order.
using TSRSEventOutlineRefs = std::vector<const TSRSEventOutline*>;

// The engine's exceptions; they carry only a message.
class ESRSConfigError : public Exception {
public:
  using Exception::Exception;
};
class ESRSNoActiveSession : public Exception {
public:
  using Exception::Exception;
};
class ESRSNoPendingCard : public Exception {
public:
  using Exception::Exception;
};
class ESRSCardMismatch : public Exception {
public:
  using Exception::Exception;
};
class ESRSNoCardsAvailable : public Exception {
public:
  using Exception::Exception;
};
class ESRSInsufficientCards : public Exception {
public:
  using Exception::Exception;
};

// "due", "new", "lower", "higher", "dopamine", "placement".
std::string SRSQueryTypeToLabel(TSRSQueryType AQueryType);
// First and last rank of a band (band 1 starts at rank 1); 0 for a band of 0 or less.
int32_t BandToRankMin(int32_t ABand, int32_t ABandSize);
int32_t BandToRankMax(int32_t ABand, int32_t ABandSize);
// Whether showing the card on ADate is its first showing that day: it was
// never shown, or last shown on an earlier day.
bool IsFirstShowingOn(const TSRSCardState& ACard, TDate ADate);
// Free every event of the array and empty it.
void FreeAnswerEvents(TSRSAnswerEvents& AEvents);
void FreeOverrideEvents(TSRSOverrideEvents& AEvents);
TSRSEventOutline AnswerEventOutline(const TSRSAnswerEvent& AEvent);

}  // namespace Kova
