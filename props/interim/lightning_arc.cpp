// Interim: lightning arcs do nothing.
#include "props/interim/lightning_arc.h"

void initLightningArc(LightningArc* arc) { arc->struck.clear(); }
void releaseLightningArc(LightningArc* arc) { arc->struck.clear(); }
void updateLightningArcs(LightningArc*, GameObject*, GameObject*, const Vec3*, float, int, int) {}
