// Interim: the model renderer's glow settings until the model renderer lands.
#include "render/interim/model_glow.h"

ModelGlowSettings modelGlowSettings = {0, nullptr};
