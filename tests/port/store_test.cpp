#include "port/store/language.h"
#include "port/store/store_standin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace S = StoreStandIn;

// Restores KRUX_LANGUAGE and the store client around each test.
class Store : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* v = std::getenv("KRUX_LANGUAGE")) saved_ = v;
        S::setClientPresent(true);
        ASSERT_TRUE(S::SteamAPI_Init());
    }
    void TearDown() override {
        if (saved_)
            setenv("KRUX_LANGUAGE", saved_->c_str(), 1);
        else
            unsetenv("KRUX_LANGUAGE");
        S::setClientPresent(true);
        S::SteamAPI_Init();
    }
    std::optional<std::string> saved_;
};

TEST_F(Store, LanguageNamesMapToCodes) {
    struct Case {
        const char* name;
        int code;
    };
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

TEST_F(Store, UnsetLanguageIsEnglish) {
    unsetenv("KRUX_LANGUAGE");
    ASSERT_NE(steamApps(), nullptr);
    EXPECT_STREQ(steamApps()->currentGameLanguage(), "english");
    EXPECT_EQ(mapStoreLanguage(), 1);
}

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
