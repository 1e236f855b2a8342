#pragma once
// The store's game language as the port's language code.

// Code of the store language name (exact, case-sensitive match); 1 for any other name and
// when the store interface is missing, which makes the game choose English.
int mapStoreLanguage();
// The same table for a given name (null counts as unknown).
int storeLanguageCode(const char* name);
