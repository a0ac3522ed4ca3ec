/*
 * Keeps the layouts of the deck and learner databases as plain data and replays them onto a schema
 * manager. Each public method hands its list of layouts to DefineTables, which opens one
 * definition per table, declares the columns with their rules and then the indexes. The lists are
 * built once, on first use, and only read after that, so repeated calls declare the same schema.
 * The result is left in the manager passed in; no state about it is kept here. A schema change is
 * therefore a change to a list entry, while the walk over the lists stays as it is.
 */
#include "Kova.SRS.Storage.Schema.h"

#include <string>
#include <vector>

#include "zorit.tracking.h"

namespace Kova {

namespace {

// NOT NULL alone, or NOT NULL with the kind's empty default.
enum TColumnRule : uint8_t { crNone, crNotNull, crNotNullDefault };

// Rule comes last and defaults to crNone, so an entry of two values such as {"notes", ftText}
// declares a nullable column without a default. Name is a bare pointer, which is sound here
// because the entries use string literals, and those live as long as the program.
struct TColumnLayout {
  const char* Name;
  TRelationalFieldType Type;
  TColumnRule Rule = crNone;
};

// The order of Columns is the key order of the index: {"user_uuid", "due_date"} serves a search
// for one user with a range of dates, but not a search by date alone. Unique must be asked for;
// leaving it out gives an ordinary index.
struct TIndexLayout {
  const char* Name;
  std::vector<std::string> Columns;
  bool Unique = false;
};

struct TTableLayout {
  const char* Name;
  std::vector<TColumnLayout> Columns;
  std::vector<TIndexLayout> Indexes;
};

// Returns a reference to a list that lives until the program ends, so callers may hold it without
// copying. No entry sets a rule or an index, which keeps the declaration to bare names and kinds.
const std::vector<TTableLayout>& DeckTables() {
  // A function-local static is built at the first call, and the language makes sure that only one
  // thread builds it.
  static const std::vector<TTableLayout> tables = {
      {"deck_info",
       {{"deck_uuid", ftText}, {"name", ftText}, {"description", ftText}, {"domain_primary", ftText},
        {"domain_secondary", ftText}, {"version", ftInteger}, {"generated_at_utc", ftBigInt}, {"config_hash", ftText},
        {"total_cards", ftInteger}, {"band_size", ftInteger}},
       {}},
      {"concepts", {{"concept_uuid", ftText}, {"notes", ftText}}, {}},
      {"cards",
       {{"card_uuid", ftText}, {"deck_uuid", ftText}, {"concept_uuid", ftText}, {"direction", ftText},
        {"skill_type", ftText}, {"category", ftText}, {"distractor_pool", ftText}, {"rank", ftInteger},
        {"facet_type", ftText}, {"facet_group", ftText}, {"facet_sense", ftText}, {"context_sentence", ftText}},
       {}},
      {"card_media",
       {{"media_uuid", ftText}, {"card_uuid", ftText}, {"role", ftText}, {"media_type", ftText}, {"value", ftText}},
       {}},
      {"card_variants", {{"card_uuid", ftText}, {"variant_text", ftText}}, {}},
      {"card_tags", {{"card_uuid", ftText}, {"tag", ftText}}, {}},
      {"card_prerequisites", {{"card_uuid", ftText}, {"prereq_card_uuid", ftText}, {"min_stage", ftInteger}}, {}},
      {"card_relations", {{"card_uuid", ftText}, {"related_card_uuid", ftText}, {"relation_type", ftText}}, {}},
      {"card_exclude_distractor", {{"card_uuid", ftText}, {"excluded_for_card_uuid", ftText}}, {}},
  };
  return tables;
}

// Columns marked crNotNullDefault take empty text, 0 or false when a row leaves them out. The
// unmarked ones stay NULL instead, so a missing stage_before can be told from stage 0. The uuid
// column named by the last index is not in this list: it is one of the default columns the
// relational layer adds to each table.
TTableLayout AnswerEventsTable() {
  return {"srs_answer_events",
          {{"user_uuid", ftText, crNotNullDefault},
           {"deck_uuid", ftText, crNotNullDefault},
           {"card_uuid", ftText, crNotNullDefault},
           {"session_uuid", ftText, crNotNullDefault},
           {"timestamp_utc", ftReal, crNotNullDefault},
           {"algo_version", ftText},
           {"card_type", ftInteger},
           {"response_time_ms", ftInteger},
           {"correct", ftBoolean, crNotNullDefault},
           {"chosen_answer_uuid", ftText},
           {"correct_answer_uuid", ftText},
           {"distractor_ids", ftText},
           {"input_mode", ftInteger},
           {"user_input", ftText},
           {"error_type", ftText},
           {"edit_distance", ftInteger},
           {"is_first_showing_today", ftBoolean, crNotNullDefault},
           {"is_dopamine_card", ftBoolean, crNotNullDefault},
           {"stage_before", ftInteger},
           {"interval_before", ftInteger},
           {"due_date_before", ftReal},
           {"days_overdue", ftInteger},
           {"lapse_count_before", ftInteger},
           {"total_exposures_before", ftInteger},
           {"consecutive_correct_before", ftInteger},
           {"local_date", ftReal},
           {"device_type", ftText},
           {"device_os", ftText},
           {"time_of_day_local", ftText}},
          {{"idx_srs_answer_events_user_time", {"user_uuid", "timestamp_utc"}},
           {"idx_srs_answer_events_user_card", {"user_uuid", "card_uuid"}},
           {"idx_srs_answer_events_user_deck", {"user_uuid", "deck_uuid"}},
           // One row per event, also when two starts bring one back at once.
           {"idx_srs_answer_events_uuid", {"uuid"}, true}}};
}

// The four key columns are NOT NULL without a default, so an insert that leaves one out fails
// instead of storing an empty id or a zero time. The unique index on uuid, a default column of the
// relational layer, refuses a second row for the same event.
TTableLayout OverrideEventsTable() {
  return {"srs_override_events",
          {{"user_uuid", ftText, crNotNull},
           {"deck_uuid", ftText, crNotNull},
           {"card_uuid", ftText, crNotNull},
           {"timestamp_utc", ftReal, crNotNull},
           {"override_type", ftInteger},
           {"new_stage", ftInteger},
           {"previous_stage", ftInteger}},
          {{"idx_srs_override_events_user_time", {"user_uuid", "timestamp_utc"}},
           {"idx_srs_override_events_user_card", {"user_uuid", "card_uuid"}},
           {"idx_srs_override_events_uuid", {"uuid"}, true}}};
}

// One row per learner and card, held to that by the unique index. Both of its columns are NOT NULL
// for a reason: standard SQL does not treat two NULLs as equal in a unique index, so nullable keys
// would let duplicates in. The other index orders one learner's cards by due date.
TTableLayout CardStateTable() {
  return {"srs_card_state",
          {{"user_uuid", ftText, crNotNull},
           {"card_uuid", ftText, crNotNull},
           {"stage", ftInteger},
           {"interval_days", ftInteger},
           {"due_date", ftReal},
           {"last_shown_date", ftReal},
           {"lapse_count", ftInteger},
           {"is_leech", ftBoolean, crNotNullDefault},
           {"total_exposures", ftInteger},
           {"total_srs_exposures", ftInteger}},
          {{"idx_srs_card_state_user_due", {"user_uuid", "due_date"}},
           {"idx_srs_card_state_user_card", {"user_uuid", "card_uuid"}, true}}};
}

// One row per learner. The four retention columns belong together: a value, the two ends of its
// confidence interval and the sample size, the parts of a TSRSRateMetric.
TTableLayout UserStateTable() {
  return {"srs_user_state",
          {{"user_uuid", ftText, crNotNull},
           {"retention_rate_30d_value", ftReal},
           {"retention_rate_30d_ci_low", ftReal},
           {"retention_rate_30d_ci_high", ftReal},
           {"retention_rate_30d_sample_size", ftInteger},
           {"sessions_last_7d", ftInteger}},
          {{"idx_srs_user_state_user", {"user_uuid"}, true}}};
}

// One row per learner and deck. known_bands is a list in TSRSDeckState but a single text column
// here, so its writer and reader must agree on one text form.
TTableLayout DeckStateTable() {
  return {"srs_deck_state",
          {{"user_uuid", ftText, crNotNull},
           {"deck_uuid", ftText, crNotNull},
           {"placement_status", ftInteger},
           {"current_band", ftInteger},
           {"frontier_band", ftInteger},
           {"known_bands", ftText},
           {"band_samples_done", ftInteger},
           {"band_correct_count", ftInteger},
           {"failed_bands_in_row", ftInteger},
           {"rolling_median_rt_ms", ftInteger},
           {"rt_ceiling_ms", ftInteger}},
          {{"idx_srs_deck_state_user_deck", {"user_uuid", "deck_uuid"}, true}}};
}

// The unique key is learner and deck, not session_uuid, so there is room for one session per pair
// and a later session must take over the row of the earlier one. total_response_time_ms is a big
// integer to match the 64-bit sum in TSRSSessionState, and the three by_card_type columns hold
// that record's arrays as text.
TTableLayout SessionStateTable() {
  return {"srs_session_state",
          {{"user_uuid", ftText, crNotNull},
           {"deck_uuid", ftText, crNotNull},
           {"session_uuid", ftText},
           {"started_at", ftReal},
           {"end_timestamp", ftReal},
           {"last_activity_timestamp", ftReal},
           {"cards_done", ftInteger},
           {"correct_count", ftInteger},
           {"wrong_count", ftInteger},
           {"new_cards_introduced", ftInteger},
           {"due_cards_reviewed", ftInteger},
           {"total_response_time_ms", ftBigInt},
           {"consecutive_misses", ftInteger},
           {"dopamine_threshold", ftInteger},
           {"last_category", ftText},
           {"consecutive_same_category", ftInteger},
           {"correct_by_card_type", ftText},
           {"total_by_card_type", ftText},
           {"rt_sum_by_card_type", ftText}},
          {{"idx_srs_session_state_user_deck", {"user_uuid", "deck_uuid"}, true}}};
}

// The unique index over all three ids makes each confused pair one row, so a repeated confusion
// has to raise count and cannot add a row. The shorter index finds everything one card was
// confused with.
TTableLayout ConfusionMatrixTable() {
  return {"srs_confusion_matrix",
          {{"user_uuid", ftText, crNotNull},
           {"card_uuid", ftText, crNotNull},
           {"confused_with_uuid", ftText, crNotNull},
           {"count", ftInteger}},
          {{"idx_srs_confusion_user_card", {"user_uuid", "card_uuid"}},
           {"idx_srs_confusion_user_card_confused", {"user_uuid", "card_uuid", "confused_with_uuid"}, true}}};
}

// Each flag is a row of its own: a card that is both important and ignored has two rows, and the
// unique index stops the same flag from being stored twice. None of the columns has a default, so
// a row must name its flag.
TTableLayout CardFlagsTable() {
  return {"srs_card_flags",
          {{"user_uuid", ftText, crNotNull}, {"card_uuid", ftText, crNotNull}, {"flag", ftInteger, crNotNull}},
          {{"idx_srs_card_flags_user_card_flag", {"user_uuid", "card_uuid", "flag"}, true}}};
}

// Where the event log stands level with the event tables, and which of its
// segments the database has taken in whole: one row per log.
TTableLayout EventLogLevelTable() {
  // Every column but log_name has a default, so a row may be started from the name alone and then
  // reads as level zero with empty texts.
  return {"srs_event_log_level",
          {{"log_name", ftText, crNotNull},
           {"answer_id", ftBigInt, crNotNullDefault},
           {"override_id", ftBigInt, crNotNullDefault},
           {"event_uuid", ftText, crNotNullDefault},
           {"log_file", ftText, crNotNullDefault},
           {"log_offset", ftBigInt, crNotNullDefault},
           {"log_length", ftBigInt, crNotNullDefault},
           {"log_taken_in", ftText, crNotNullDefault},
           {"log_torn", ftText, crNotNullDefault}},
          {{"idx_srs_event_log_level_log", {"log_name"}, true}}};
}

// The event log's lines a start could not bring back yet (a deck not open, a
// learner not known here), each offered again at every start until it is.
TTableLayout EventLogKeptTable() {
  // The unique event_uuid keeps an event that is offered at many starts down to one kept line.
  // Neither column has a default, so an id without its line cannot be stored.
  return {"srs_event_log_kept",
          {{"event_uuid", ftText, crNotNull}, {"line", ftText, crNotNull}},
          {{"idx_srs_event_log_kept_event", {"event_uuid"}, true}}};
}

// The learner's tables, in the order they are defined.
const std::vector<TTableLayout>& UserTables() {
  // DefineTables sees only what is listed here: a new table function has no effect until it is
  // added. The layouts are copied into the list, so the functions above run only while it is being
  // built.
  static const std::vector<TTableLayout> tables = {
      AnswerEventsTable(), OverrideEventsTable(), CardStateTable(),       UserStateTable(),
      DeckStateTable(),    SessionStateTable(),   ConfusionMatrixTable(), CardFlagsTable(),
      EventLogLevelTable(), EventLogKeptTable(),
  };
  return tables;
}

// The empty value of a column's kind.
TRelationalValue EmptyDefault(TRelationalFieldType AType) {
  // The default branch covers the integer, big integer and real kinds, which all start from the
  // same 32-bit zero; timestamp_utc is a real column that gets its default this way. A new kind
  // whose empty value is not a number needs a case of its own.
  switch (AType) {
    case ftText: return std::string();
    case ftBoolean: return false;
    default: return int32_t{0};
  }
}

// Works on any list of layouts and adds to what the manager already holds. It catches nothing, so
// an exception from the manager leaves the tables after that point undeclared.
void DefineTables(ISchemaManager& ASchema, const std::vector<TTableLayout>& ATables) {
  for (const TTableLayout& table : ATables) {
    ITableDefinition& definition = ASchema.DefineTable(table.Name);
    for (const TColumnLayout& column : table.Columns) {
      IFieldBuilder& field = definition.Field(column.Name, column.Type);
      // The two tests build on each other: crNotNull passes only the first, crNotNullDefault
      // passes both and so gets the constraint and the default, and crNone passes neither.
      if (column.Rule != crNone) field.NotNull();
      if (column.Rule == crNotNullDefault) field.Default(EmptyDefault(column.Type));
    }
    for (const TIndexLayout& index : table.Indexes) definition.Index(index.Name, index.Columns, index.Unique);
  }
}

}  // namespace

// Since the deck layouts carry no rules and no indexes, DefineTables makes only DefineTable and
// Field calls for them.
void TSRSStorageSchema::DefineDeckTables(ISchemaManager& ASchema) {
  KOVA_TRACK();
  DefineTables(ASchema, DeckTables());
}

// Must be given the manager of the learner database: nothing here checks which database a manager
// stands for.
void TSRSStorageSchema::DefineUserTables(ISchemaManager& ASchema) {
  KOVA_TRACK();
  DefineTables(ASchema, UserTables());
}

}  // namespace Kova
