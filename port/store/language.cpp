#include "port/store/language.h"

#include "port/store/store_standin.h"

#include <cstring>

namespace {

struct LanguageRow {
    const char* name;
    int code;
};

// Code 6 is never produced; unknown names fall through to 1.
constexpr LanguageRow kLanguages[] = {
    {"japanese", 0},  {"german", 2},   {"french", 3},    {"spanish", 4},  {"latam", 4},
    {"italian", 5},   {"schinese", 7}, {"tchinese", 8},  {"portuguese", 9}, {"brazilian", 9},
    {"russian", 10},  {"koreana", 11}, {"polish", 12},   {"swedish", 13}, {"finnish", 14},
    {"danish", 15},   {"norwegian", 16}, {"turkish", 17}, {"arabic", 18},
};

constexpr int kOtherLanguage = 1;

} // namespace

int storeLanguageCode(const char* name) {
    if (name == nullptr) return kOtherLanguage;
    for (const LanguageRow& row : kLanguages)
        if (std::strcmp(row.name, name) == 0) return row.code;
    return kOtherLanguage;
}

int mapStoreLanguage() {
    StoreStandIn::AppsInterface* apps = steamApps();
    if (apps == nullptr) return kOtherLanguage;
    return storeLanguageCode(apps->currentGameLanguage());
}
