/*
 * Defines the engine-wide globals: English text and no loading screen.
 */
#include "engine/engine_state.h"

int8_t currentLanguage = kLanguageEnglish;
std::atomic<uint8_t> loadingScreenActive{0};
