#include "port/store/language.h"
#include "port/store/store_standin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace S = StoreStandIn;

// Listed from highest priority to lowest; the fixture's saved_ slots and the columns of the
// priority cases use the same order.
constexpr const char* kLanguageVariables[] = {"KRUX_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Restores the language variables and the store client around each test; each test starts
// with none of the variables set.
class Store : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            if (const char* v = std::getenv(kLanguageVariables[i])) saved_[i] = v;
            unsetenv(kLanguageVariables[i]);
        }
        S::setClientPresent(true);
        ASSERT_TRUE(S::SteamAPI_Init());
    }
    // Marks the client present and starts it again, since MissingInterfaceGivesEnglish turns it
    // off.
    void TearDown() override {
        for (int i = 0; i < 4; ++i) {
            if (saved_[i])
                setenv(kLanguageVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kLanguageVariables[i]);
        }
        S::setClientPresent(true);
        S::SteamAPI_Init();
    }
    std::optional<std::string> saved_[4];
};

TEST_F(Store, LanguageNamesMapToCodes) {
    struct Case {
        const char* name;
        int code;
    };
    // Names must match exactly. "German" and "german " fall back to 1, as do an unknown name like
    // "thai" and the empty string. Some codes take two names: "spanish" and "latam" both give 4,
    // "portuguese" and "brazilian" both give 9.
    const Case cases[] = {
        {"japanese", 0},  {"english", 1},   {"thai", 1},       {"", 1},          {"German", 1},
        {"german ", 1},   {"german", 2},    {"french", 3},     {"spanish", 4},   {"latam", 4},
        {"italian", 5},   {"schinese", 7},  {"tchinese", 8},   {"portuguese", 9},
        {"brazilian", 9}, {"russian", 10},  {"koreana", 11},   {"polish", 12},   {"swedish", 13},
        {"finnish", 14},  {"danish", 15},   {"norwegian", 16}, {"turkish", 17},  {"arabic", 18},
    };
    for (const Case& c : cases) {
        setenv("KRUX_LANGUAGE", c.name, 1);
        EXPECT_EQ(mapStoreLanguage(), c.code) << '"' << c.name << '"';
    }
}

// With no variable set, the interface reports "english", which maps to 1.
TEST_F(Store, UnsetLanguageIsEnglish) {
    ASSERT_NE(steamApps(), nullptr);
    EXPECT_STREQ(steamApps()->currentGameLanguage(), "english");
    EXPECT_EQ(mapStoreLanguage(), 1);
}

// Only the language and region before any '.' or '@' count, and case matters, so "DE_de" is
// English. Spanish with a Latin American region or "419" gives "latam", while "es_ES" or bare "es"
// gives "spanish". "zh_HK" joins "zh_TW" as "tchinese", and a null, empty, C or POSIX locale gives
// "english".
TEST(StoreLocale, LocaleNamesGiveStoreLanguages) {
    struct Case {
        const char* locale;
        const char* store;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "german"},      {"de", "german"},           {"de_AT", "german"},
        {"fr_FR.UTF-8", "french"},      {"fr_CA@euro", "french"},   {"es_ES.UTF-8", "spanish"},
        {"es", "spanish"},              {"es_MX.UTF-8", "latam"},   {"es_AR", "latam"},
        {"es_419", "latam"},            {"it_IT.UTF-8", "italian"}, {"ja_JP.UTF-8", "japanese"},
        {"zh_CN.UTF-8", "schinese"},    {"zh_TW.UTF-8", "tchinese"}, {"zh_HK", "tchinese"},
        {"pt_PT.UTF-8", "portuguese"},  {"pt_BR.UTF-8", "brazilian"}, {"ru_RU.UTF-8", "russian"},
        {"ko_KR.UTF-8", "koreana"},     {"pl_PL", "polish"},        {"sv_SE", "swedish"},
        {"fi_FI", "finnish"},           {"da_DK", "danish"},        {"nb_NO.UTF-8", "norwegian"},
        {"nn_NO", "norwegian"},         {"tr_TR", "turkish"},       {"ar_EG", "arabic"},
        {"en_US.UTF-8", "english"},     {"en_GB", "english"},       {"C", "english"},
        {"C.UTF-8", "english"},         {"POSIX", "english"},       {"", "english"},
        {"xx_YY", "english"},           {"DE_de", "english"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(S::storeLanguageOfLocale(c.locale), c.store) << '"' << c.locale << '"';
    EXPECT_STREQ(S::storeLanguageOfLocale(nullptr), "english");
}

// LC_ALL outranks LC_MESSAGES, which outranks LANG; an empty one is passed over; KRUX_LANGUAGE
// outranks them all. The code is what the game's start-up reads.
TEST_F(Store, LanguageComesFromTheDesktopUnlessChosen) {
    struct Case {
        const char* kruxLanguage;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int code;
    };
    // Some rows worked through: empty LC_ALL and LC_MESSAGES are skipped, so LANG "es_MX" gives
    // latam, code 4. A non-empty LC_ALL of "C" wins over LANG and gives English, code 1.
    // KRUX_LANGUAGE "french" overrides a German LC_ALL.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", 2},
        {nullptr, nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", 3},
        {nullptr, "it_IT.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", 5},
        {nullptr, "", "", "es_MX.UTF-8", 4},
        {nullptr, "C", nullptr, "de_DE.UTF-8", 1},
        {"french", "de_DE.UTF-8", nullptr, nullptr, 3},
        {"english", nullptr, nullptr, "de_DE.UTF-8", 1},
        {nullptr, nullptr, nullptr, nullptr, 1},
    };
    for (const Case& c : cases) {
        // Each value sits in the same position as its variable in kLanguageVariables, and a null
        // value unsets that variable.
        const char* values[] = {c.kruxLanguage, c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 4; ++i) {
            if (values[i] != nullptr)
                setenv(kLanguageVariables[i], values[i], 1);
            else
                unsetenv(kLanguageVariables[i]);
        }
        EXPECT_EQ(mapStoreLanguage(), c.code)
            << (c.kruxLanguage ? c.kruxLanguage : "-") << ' ' << (c.lcAll ? c.lcAll : "-") << ' '
            << (c.lcMessages ? c.lcMessages : "-") << ' ' << (c.lang ? c.lang : "-");
    }
}

// Without the client, init fails, the user handle is 0 and there is no apps interface. The code is
// then 1 even though KRUX_LANGUAGE asks for German.
TEST_F(Store, MissingInterfaceGivesEnglish) {
    setenv("KRUX_LANGUAGE", "german", 1);
    S::setClientPresent(false);
    EXPECT_FALSE(S::SteamAPI_Init());
    EXPECT_EQ(S::SteamAPI_GetHSteamUser(), 0);
    EXPECT_EQ(steamApps(), nullptr);
    EXPECT_EQ(mapStoreLanguage(), 1);

    S::setClientPresent(true); // a later start resolves the interface again
    EXPECT_TRUE(S::SteamAPI_Init());
    EXPECT_NE(steamApps(), nullptr);
    EXPECT_EQ(mapStoreLanguage(), 2);
}

// The record's callback is a captureless lambda and cannot reach a local variable, so its call
// counter is a static reset here. The first ContextInit runs the callback and returns the
// interface it stores. The second returns the same pointer without running the callback again, and
// that pointer is the one steamApps() gives.
TEST_F(Store, ContextResolvesTheAppsInterfaceOncePerStart) {
    static int inits = 0;
    inits = 0;
    S::ContextRecord record{[](void* r) {
                                ++inits;
                                static_cast<S::ContextRecord*>(r)->iface =
                                    S::SteamInternal_FindOrCreateUserInterface(
                                        S::SteamAPI_GetHSteamUser(), S::kAppsInterfaceVersion);
                            },
                            0, nullptr};
    void* first = S::SteamInternal_ContextInit(&record);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(S::SteamInternal_ContextInit(&record), first);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(first, static_cast<void*>(steamApps()));
}

// Only a non-zero user asking for "STEAMAPPS_INTERFACE_VERSION008" gets an interface; version 007,
// user 0 or a null version string each give null.
TEST_F(Store, OnlyTheKnownUserAndVersionGetAnInterface) {
    const S::HSteamUser user = S::SteamAPI_GetHSteamUser();
    EXPECT_NE(user, 0);
    EXPECT_NE(S::SteamInternal_FindOrCreateUserInterface(user, "STEAMAPPS_INTERFACE_VERSION008"),
              nullptr);
    EXPECT_EQ(S::SteamInternal_FindOrCreateUserInterface(user, "STEAMAPPS_INTERFACE_VERSION007"),
              nullptr);
    EXPECT_EQ(S::SteamInternal_FindOrCreateUserInterface(0, S::kAppsInterfaceVersion), nullptr);
    EXPECT_EQ(S::SteamInternal_FindOrCreateUserInterface(user, nullptr), nullptr);
    S::SteamAPI_RunCallbacks(); // nothing to deliver, safe at any time
}

} // namespace
