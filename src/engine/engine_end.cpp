/*
 * Separates requested ends from unasked ones; an empty code equals neither constant.
 */
#include "engine/engine_end.h"

namespace orvane {

bool ended_unasked(const EngineEnd& end) {
  if (end.requested) return false;
  return end.code != EXIT_CODE_UPDATE && end.code != EXIT_CODE_RESTART;
}

}  // namespace orvane
