/*
 * Builds the one shared instance on the first call, thread-safe by language rule.
 */
#include "Services/Model/DrawingAlgos.h"

DrawingAlgos& DrawingAlgos::instance() {
  static DrawingAlgos algos;
  return algos;
}
