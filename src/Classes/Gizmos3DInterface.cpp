/*
 * Keeps one process-wide overlay pointer without owning it; get() returns null until one is
 * installed.
 */
#include "Classes/Gizmos3DInterface.h"

namespace {
Gizmos3DInterface* g_gizmos = nullptr;
}

Gizmos3DInterface* Gizmos3DInterface::get() { return g_gizmos; }

void Gizmos3DInterface::install(Gizmos3DInterface* gizmos) { g_gizmos = gizmos; }
