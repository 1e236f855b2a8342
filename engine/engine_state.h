#pragma once
// Engine-wide state set by the game main and the loading screen.
#include <atomic>
#include <cstdint>

// GameLanguage values.
inline constexpr int8_t kLanguageGerman = 7;
inline constexpr int8_t kLanguageEnglish = 9;
inline constexpr int8_t kLanguageSpanish = 10;
inline constexpr int8_t kLanguageFrench = 12;
inline constexpr int8_t kLanguageItalian = 16;
inline constexpr int8_t kLanguageJapanese = 17;

// Selects which ".uni" text entries the lump fix-up keeps.
extern int8_t currentLanguage;
// 1 while the loading-screen thread owns the display; a read error then waits for it.
extern std::atomic<uint8_t> loadingScreenActive;
