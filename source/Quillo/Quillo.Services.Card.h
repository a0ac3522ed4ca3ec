#pragma once
// The card on show, as the study-session adapter hands it to the screens.
// Answer indexes are 1-based throughout the product.
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.SRS.Types.h"

namespace Quillo {

struct TQuilloCard {
  std::string WordId;  // the card id
  std::string Question;
  std::vector<std::string> Answers;  // in display order
  int32_t CorrectIndex = 0;          // 1-based position in Answers; 0 when none matched
  int32_t Rank = 0;
  Kova::TSRSQueryType CardType = Kova::qtDue;
};

// One answer while a card is built.
struct TAnswerOption {
  std::string Text;
  std::string Id;
};

}  // namespace Quillo
