// The talking characters: their factory rows, the talk prompt, the conversation on use and
// on signals, the saved state with hostile records, and the looks by distance with the
// exclamation icon, Keledon's sting and raroriv's hair.
#include "class_test_fixture.h"

#include "audio/sound_options.h"
#include "audio/stream_channels.h"
#include "render/view.h"
#include "creatures/npc.h"
#include "creatures/town_guard.h"
#include "engine/text_table.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "play/pause.h"
#include "play/story_flags.h"
#include "props/prop.h"
#include "render/draw_list.h"
#include "script/action_signals.h"
#include "script/conversation.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "script/story_globals.h"
#include "tests/render/drawn_model.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/vif_builder.h"
#include "tests/support/testing/saved_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The characters' lumps the tests use, as asset tables for the lump builder.
AssetTable bartenderRows[] = {assetLumpRow("bartend.lmp"),
                              {"bartender.vif", {nullptr}}, {"bartender.tex", {nullptr}},
                              {"lowbartender.vif", {nullptr}}, {"lowbartender.tex", {nullptr}},
                              {"idle1.anm", {nullptr}}, {"walk.anm", {nullptr}}, {nullptr, {nullptr}}};
// Each asset table starts with a row naming its lump, lists the entries that lump holds with no
// data of their own, and ends with a null row; the thief has a death animation and raroriv has two
// hair models.
AssetTable thiefRows[] = {assetLumpRow("thief3.lmp"), {"thv3.vif", {nullptr}}, {"thv3.tex", {nullptr}},
                          {"thv3_idle.anm", {nullptr}}, {"thv3_dead.anm", {nullptr}}, {nullptr, {nullptr}}};
AssetTable rarorivRows[] = {assetLumpRow("raroriv.lmp"), {"shopkeep1.vif", {nullptr}},
                            {"shopkeep1.tex", {nullptr}}, {"idle1.anm", {nullptr}},
                            {"hair1.vif", {nullptr}}, {"hair1.tex", {nullptr}},
                            {"hair2.vif", {nullptr}}, {"hair2.tex", {nullptr}}, {nullptr, {nullptr}}};
AssetTable keledonRows[] = {assetLumpRow("keledon.lmp"), {"keledon.vif", {nullptr}},
                            {"keledon.tex", {nullptr}}, {"kldidle.anm", {nullptr}}, {nullptr, {nullptr}}};
AssetTable vavidivRows[] = {assetLumpRow("vavidiv.lmp"), {"vavidiv.vif", {nullptr}},
                            {"vavidiv.tex", {nullptr}}, {"vavidiv_idle1.anm", {nullptr}}, {nullptr, {nullptr}}};
// The shop lump is written because constructing a shopkeeper loads it (see the check after the row
// loop).
AssetTable shopRows[] = {assetLumpRow("shop.lmp"), {"shop.tex", {nullptr}}, {nullptr, {nullptr}}};
// The icon lump holds the exclamation texture that the icon test expects to see drawn.
AssetTable iconRows[] = {assetLumpRow("icons.lmp"), {"exclaim.tex", {nullptr}}, {nullptr, {nullptr}}};

// Copies a zero-terminated 16-bit buffer into a u16string, stopping at the first zero, so the
// buffer must be terminated.
std::u16string textOf(const uint16_t* t) {
    std::u16string s;
    for (; *t; ++t) s.push_back(char16_t(*t));
    return s;
}

// A lump counts as loaded when the loaded-lump list can find it by name.
bool lumpLoaded(const char* name) { return findLoadedLump(name) != nullptr; }

// The fixture resets every shared global the NPC code reads (level name, conversation, interaction
// mutex, active player, script threads, menu pause, cutscene and camera ownership, Keledon's
// sting), so a test's result does not depend on the tests run before it.
class NpcTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        // With an empty level name, Thief3 is built alive; the dead form appears only once a test
        // sets the level to crypt2.
        currentLevelName[0] = 0;
        resetConversation();
        interactionMutex = 0;
        activePlayer = 0;
        scriptThreadCount = 0;
        setMenuPaused(0);
        cutScenePlaying = 0;
        scriptOwnsCamera = 0;
        cutCameraActive = 0;
        keledonStingPlayed = false;
    }
    void TearDown() override {
        resetConversation();
        interactionMutex = 0;
        scriptThreadCount = 0;
        setMenuPaused(0);
        currentLevelName[0] = 0;
        CreatureClassTest::TearDown();
    }
    // Writes each table's lump under the name in its first row, built from the given descriptor;
    // the drawing fixture passes a descriptor with drawable models.
    void writeCharacterLumps(const CreatureLumpDesc& d) {
        for (AssetTable* t : {bartenderRows, thiefRows, rarorivRows, keledonRows, vavidivRows, shopRows, iconRows})
            writeLump(t[0].name, creatureLump(t, d));
    }
    void writeCharacterLumps() { writeCharacterLumps(desc); }
    // Builds an object by class name with a null-terminated array of key=value strings and casts
    // the result to NPC, so the class name must produce an NPC.
    NPC* npc(const char* name, const Vec3& at, ObjectParams params = nullptr, int16_t heading = 0) {
        return static_cast<NPC*>(createObjectByClass(name, at, heading, params));
    }
    // Lists the names of the running script threads in order, which lets a test see which dialog
    // script a conversation started.
    std::vector<std::string> threads() const {
        std::vector<std::string> out;
        for (int i = 0; i < scriptThreadCount; ++i) out.push_back(scriptThreads[i].name);
        return out;
    }
};

// ---- Rows ----

struct Row {
    // The name is the class name passed to the factory; kind and speed are the expected
    // lowDetailKind and moveSpeed.
    const char* name;
    const char* lump;
    const char* model;
    const char* texture;
    const char* idle;
    int kind;
    float speed;
};

// The named characters as the level data knows them.
constexpr Row kRows[] = {
    {"Bartender", "bartend.lmp", "bartender.vif", "bartender.tex", "idle1.anm", -1, 60},
    {"ShopKeep", "raroriv.lmp", "shopkeep1.vif", "shopkeep1.tex", "idle1.anm", 0, 60},
    {"Ethon", "ethon.lmp", "ethon.vif", "ethon.tex", "idle.anm", -1, 60},
    {"Fayed", "fayed.lmp", "fayed.vif", "fayed.tex", "fayedidle.anm", 0, 60},
    {"Davur", "davur.lmp", "davur.vif", "davur.tex", "jherek_idle1.anm", -1, 60},
    {"Raroriv", "raroriv.lmp", "shopkeep1.vif", "shopkeep1.tex", "idle1.anm", 0, 60},
    {"Drunk", "drunk.lmp", "drunk.vif", "drunk.tex", "lortfidget.anm", -1, 60},
    {"Lecher", "nebbish.lmp", "nebbish.vif", "nebbish.tex", "nbsh_idle.anm", -1, 60},
    {"Uncle", "uncle.lmp", "uncle.vif", "uncle.tex", "iamjuan.anm", -1, 60},
    {"CaravanGuard", "cguard.lmp", "caravang.vif", "caravang.tex", "sitting.anm", -1, 60},
    {"Hoochie", "hoochie.lmp", "hoochie.vif", "hoochie.tex", "hch_idle.anm", -1, 60},
    {"Peyton", "bartend.lmp", "bartender.vif", "bartender.tex", "idle1.anm", -1, 60},
    {"Didazuz", "didazuz.lmp", "didazuz.vif", "didazuz.tex", "branidle.anm", 0, 60},
    {"Brogan", "brogan.lmp", "brogan.vif", "brogan.tex", "broganidle.anm", 0, 60},
    {"Torrgeir", "torrgeir.lmp", "tor.vif", "tor.tex", "torridle.anm", 0, 60},
    {"Kolgrim", "kolgrim.lmp", "kolgrim.vif", "kolgrim.tex", "kol_idle.anm", 0, 60},
    {"Thief1", "thief1.lmp", "thief_1.vif", "thief_1.tex", "thv1_idle1.anm", 0, 120},
    {"Thief2", "thief2.lmp", "thief_2.vif", "thief_2.tex", "thv2_idle.anm", 0, 120},
    {"Thief3", "thief3.lmp", "thv3.vif", "thv3.tex", "thv3_idle.anm", 1, 60},
    {"NPCGuard1", "watchmen.lmp", "watchman1.vif", "watchman1.tex", "wm_idle1.anm", 0, 60},
    {"NPCGuard2", "watchmen.lmp", "watchman2.vif", "watchman2.tex", "wm_idle1.anm", 0, 60},
    {"Vavidiv", "vavidiv.lmp", "vavidiv.vif", "vavidiv.tex", "vavidiv_idle1.anm", 0, 60},
    {"Keledon", "keledon.lmp", "keledon.vif", "keledon.tex", "kldidle.anm", 0, 60},
    {"DeadDwarf", "kolgrim.lmp", "kolgrim.vif", "kolgrim.tex", "kol_talk.anm", 0, 60},
};

// For every row, the factory must build an NPC that saves as the plain NPC class, carries the
// row's names, kind and speed, has 8 hit points, and becomes usable only when given a dialogName.
TEST_F(NpcTest, EveryNamedRowBuildsItsCharacter) {
    writeCharacterLumps();
    static const char* named[] = {"dialogName=Gorm", nullptr};
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        NPC* n = npc(row.name, v3(0, 0));
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->className(), "NPC") << "saved under the plain name";
        EXPECT_STREQ(n->lumpName, row.lump);
        EXPECT_STREQ(n->modelName, row.model);
        EXPECT_STREQ(n->textureName, row.texture);
        EXPECT_STREQ(n->idleAnimName, row.idle);
        EXPECT_EQ(n->lowDetailKind, row.kind);
        EXPECT_FLOAT_EQ(n->moveSpeed, row.speed);
        EXPECT_EQ(n->hitPoints, 8);
        // Only characters using vavidiv.lmp get the larger 42 radius and 1.25 draw scale; every
        // other row expects 12 and 1.0.
        const bool big = std::strcmp(row.lump, "vavidiv.lmp") == 0;
        EXPECT_FLOAT_EQ(n->radius, big ? 42.0f : 12.0f);
        EXPECT_FLOAT_EQ(n->drawScale, big ? 1.25f : 1.0f);
        EXPECT_EQ(n->drawRadius, 36);
        EXPECT_TRUE(n->resistanceFlags & 0x20000);
        EXPECT_EQ(n->flags & kTalkerFlags, kTalkerFlags);
        EXPECT_FALSE(n->flags & Usable) << "no name: no prompt";
        EXPECT_TRUE(inSlowBucket(n));
        // The same row built a second time at x 100 with a dialog name must gain the Usable flag
        // and so offer a prompt.
        NPC* talker = npc(row.name, v3(100, 0), named);
        EXPECT_TRUE(talker->flags & Usable);
        // Both NPCs from the row are destroyed before the next row, so that one row's objects
        // never meet another's.
        destroyAllObjects();
    }
    // At least one shopkeeper row must have loaded the shop lump along with its own.
    EXPECT_TRUE(lumpLoaded("shop.lmp")) << "the shopkeepers load the shop's lump";
    EXPECT_EQ(levelObjectClasses().find("NPC") != nullptr, true);
}

TEST_F(NpcTest, SpecialCharactersByCallNameAndLevel) {
    writeCharacterLumps();
    // Given the frozenGuy call name, a Bartender takes variant bit 1 and stays usable; its name
    // here comes from the dialogNameu key.
    static const char* frozen[] = {"callName=frozenGuy", "dialogNameu=Frozen", nullptr};
    NPC* f = npc("Bartender", v3(0, 0), frozen);
    EXPECT_EQ(f->variantBits, 1u);
    EXPECT_TRUE(f->flags & Usable);

    static const char* thief[] = {"dialogName=Nim", nullptr};
    NPC* alive = npc("Thief3", v3(0, 0), thief);
    EXPECT_EQ(alive->variantBits, 0u);
    EXPECT_TRUE(alive->flags & Usable);
    // In the level crypt2, Thief3 is built dead: variant bits 5, not usable, not solid, not alive,
    // with the death animation on top.
    std::strcpy(currentLevelName, "crypt2");
    NPC* dead = npc("Thief3", v3(0, 0), thief);
    EXPECT_EQ(dead->variantBits, 5u);
    EXPECT_FALSE(dead->flags & Usable);
    EXPECT_TRUE(dead->flags & NotSolid);
    EXPECT_TRUE(dead->flags & NotAlive);
    ASSERT_GT(dead->anim.count, 0);
    EXPECT_EQ(dead->anim.channels[dead->anim.count - 1].clip, entry("thief3.lmp", "thv3_dead.anm"));
    // Going idle must not replace the dead thief's top animation.
    dead->setState(AiIdle);
    EXPECT_EQ(dead->anim.channels[dead->anim.count - 1].clip, entry("thief3.lmp", "thv3_dead.anm"));

    // The plain NPC class has no character lump, so it has no model, a draw radius of 12 and the
    // default speed of 60, yet it is usable because a dialog name was given; stepping it must cope
    // with the missing model.
    NPC* plain = npc("NPC", v3(0, 0), thief);
    EXPECT_FALSE(plain->named());
    EXPECT_EQ(plain->model, nullptr);
    EXPECT_EQ(plain->drawRadius, 12);
    EXPECT_FLOAT_EQ(plain->moveSpeed, 60.0f);
    EXPECT_TRUE(plain->flags & Usable);
    step(plain, 3);
}

TEST_F(NpcTest, IdleAndWalkStates) {
    writeCharacterLumps();
    NPC* n = npc("Bartender", v3(0, 0));
    ASSERT_GT(n->anim.count, 0);
    EXPECT_EQ(n->anim.channels[0].clip, entry("bartend.lmp", "idle1.anm"));
    n->setState(AiWander);
    EXPECT_EQ(n->anim.channels[n->anim.count - 1].clip, entry("bartend.lmp", "walk.anm"));
    const int count = n->anim.count;
    n->setState(AiWander);
    // Entering the walking state a second time must leave the channel count unchanged instead of
    // stacking another walk clip.
    EXPECT_EQ(n->anim.count, count) << "walking already: no second push";
    // With its goal at x 300, thirty steps in the wander state must carry the Bartender past x 10.
    n->goalPoint = v3(300, 0);
    step(n, 30);
    EXPECT_GT(n->position.x, 10.0f) << "walks toward its goal in state 1";
    n->setState(AiIdle);
    EXPECT_EQ(n->anim.channels[n->anim.count - 1].clip, entry("bartend.lmp", "idle1.anm"));
    // An unknown state such as 42 is stored exactly as given.
    n->setState(42);
    EXPECT_EQ(n->aiState, 42);
    // Hits do nothing.
    n->takeDamage(50, nullptr, 0);
    EXPECT_EQ(n->hitPoints, 8);
}

// ---- Prompt ----

TEST_F(NpcTest, PromptByWhereTheHeroStandsAndWhoIsNear) {
    // The NPC at the origin faces +x; the hero is 100 away and must lie strictly inside the cone:
    // (81, 58.63) gives 0.81 and passes, (80, 60) gives exactly 0.8 and fails, and with
    // talkCone=0.5 the point (60, 80) gives 0.6 and passes.
    writeCharacterLumps();
    const std::u16string talkTo = lookupText("TalkTo"), cannot = lookupText("CannotTalk");
    const std::u16string named = talkTo + u" Gorm";
    enum Near { None, Hostile, PeacefulOne, DeadOne, GuardOne };
    // Each case sets the hero's position, an optional cone parameter, which creature stands near,
    // and the prompt text and return value to expect.
    struct Case {
        const char* what;
        Vec3 hero;
        const char* cone;
        Near near;
        std::u16string text;
        int result;
    } cases[] = {
        {"ahead at 0.81", v3(81, 58.6302f), nullptr, None, named, 1},
        {"exactly 0.8", v3(80, 60), nullptr, None, u"", 0},
        {"beside", v3(0, 100), nullptr, None, u"", 0},
        {"behind", v3(-100, 0), nullptr, None, u"", 0},
        {"on its point", v3(0, 0), nullptr, None, u"", 0},
        {"a wider cone", v3(60, 80), "talkCone=0.5", None, named, 1},
        {"a hostile one in the box", v3(100, 0), nullptr, Hostile, cannot, 0},
        {"a peaceful one", v3(100, 0), nullptr, PeacefulOne, named, 1},
        {"a dead one", v3(100, 0), nullptr, DeadOne, named, 1},
        {"a town guard counts", v3(100, 0), nullptr, GuardOne, cannot, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const char* params[] = {"dialogName=Gorm", k.cone, nullptr};
        NPC* n = npc("Bartender", v3(0, 0), params);
        hero(0, k.hero);
        // 170 off on both axes: outside a 180 sphere, inside the box.
        if (k.near == Hostile || k.near == PeacefulOne || k.near == DeadOne) {
            // A hostile creature here blocks the prompt with CannotTalk and returns 0, while a
            // peaceful or dead one leaves the named prompt in place.
            Creature* c = creature(v3(170, 170));
            if (k.near == PeacefulOne) c->flags |= Peaceful;
            if (k.near == DeadOne) c->flags |= NotAlive;
        }
        // A town guard in the box counts as hostile and gives CannotTalk.
        if (k.near == GuardOne) make<Guard>("Guard", v3(-170, 170));
        uint16_t text[kInteractPromptUnits];
        // The buffer is filled with a non-zero pattern, so the expected text, including the empty
        // text when the result is 0, shows that the prompt writes its own terminator.
        std::fill(std::begin(text), std::end(text), uint16_t(0xAAAA));
        EXPECT_EQ(n->interactPrompt(text, 0), k.result);
        EXPECT_EQ(textOf(text), k.text);
        destroyAllObjects();
        // Player 0's record is cleared because destroyAllObjects has just removed the hero it
        // pointed to.
        playerRecords[0].player = nullptr;
    }
}

TEST_F(NpcTest, PromptNamesAreLookedUpOrCut) {
    writeCharacterLumps();
    hero(1, v3(100, 0));
    uint16_t text[kInteractPromptUnits];
    // A dialogNameu key is looked up in the text table, so the prompt reads TalkTo, a space, and
    // the looked-up name.
    static const char* keyed[] = {"dialogNameu=BartenderName", nullptr};
    NPC* n = npc("Bartender", v3(0, 0), keyed);
    EXPECT_EQ(n->interactPrompt(text, 1), 1);
    EXPECT_EQ(textOf(text), std::u16string(lookupText("TalkTo")) + u" " + lookupText("BartenderName"));
    EXPECT_EQ(n->interactPrompt(text, 0), 0) << "player 0 has no hero";

    // A 300-character name overflows the prompt buffer and is cut to kInteractPromptUnits - 1
    // units plus the terminator; the string is static so that its c_str stays valid for the static
    // array.
    static std::string longName = "dialogName=" + std::string(300, 'x');
    static const char* longParams[] = {longName.c_str(), nullptr};
    NPC* m = npc("Bartender", v3(0, 300), longParams);
    hero(0, v3(100, 300));
    EXPECT_EQ(m->interactPrompt(text, 0), 1);
    EXPECT_EQ(textOf(text).size(), size_t(kInteractPromptUnits - 1)) << "cut to the buffer";
}

// ---- Use and signals ----

TEST_F(NpcTest, UseStartsTheConversationFromInFront) {
    // Use fails in turn from behind, while the menu is paused, while the interaction mutex is
    // held, and for player 0, who has no hero; none of these starts a script thread.
    writeCharacterLumps();
    static const char* params[] = {"dialogName=Gorm", "dialogScript=talkGorm", nullptr};
    NPC* n = npc("Bartender", v3(0, 0), params);
    Player* h = hero(1, v3(-50, 0));
    n->interact(1);
    EXPECT_EQ(conversation.speaker.get(), nullptr) << "from behind";
    h->position = v3(50, 0);
    setMenuPaused(1);
    n->interact(1);
    EXPECT_EQ(conversation.speaker.get(), nullptr) << "paused";
    setMenuPaused(0);
    interactionMutex = 1;
    n->interact(1);
    EXPECT_EQ(conversation.speaker.get(), nullptr) << "the mutex is held";
    interactionMutex = 0;
    n->interact(0);
    EXPECT_EQ(conversation.speaker.get(), nullptr) << "player 0 has no hero";
    EXPECT_TRUE(threads().empty());

    // A valid use makes the NPC the speaker, records its lump, takes the mutex, sets the active
    // player to 1 and starts the dialog script.
    n->interact(1);
    EXPECT_EQ(conversation.speaker.get(), n);
    EXPECT_STREQ(conversation.lumpName, "bartend.lmp");
    EXPECT_EQ(interactionMutex, 1);
    EXPECT_EQ(activePlayer, 1);
    EXPECT_EQ(threads(), std::vector<std::string>{"talkGorm"});
}

TEST_F(NpcTest, SignalsTalkOnlyWithADialogScriptAndOnce) {
    writeCharacterLumps();
    static const char* scripted[] = {"dialogScript=talkGorm", nullptr};
    static const char* silent[] = {"dialogName=Gorm", nullptr};
    NPC* n = npc("Bartender", v3(0, 0), scripted);
    NPC* quiet = npc("Bartender", v3(100, 0), silent);
    // Without a dialog name there is no prompt, yet with a dialog script a signal still starts the
    // talk.
    EXPECT_FALSE(n->flags & Usable) << "no name: no prompt, but signals talk";
    activePlayer = 1;
    // With no dialog script, a signal starts nothing and leaves the mutex free.
    quiet->trigger(1);
    EXPECT_EQ(conversation.speaker.get(), nullptr);
    EXPECT_EQ(interactionMutex, 0);
    setMenuPaused(1);
    n->trigger(0);  // on or off, paused or not
    EXPECT_EQ(conversation.speaker.get(), n);
    EXPECT_EQ(interactionMutex, 1);
    EXPECT_EQ(activePlayer, 1) << "left as it was";
    EXPECT_EQ(threads(), std::vector<std::string>{"talkGorm"});
    // While the mutex is held, a signal does nothing and is not queued: once the mutex is freed,
    // the next signal brings the thread count to 2, not 3.
    n->trigger(1);
    EXPECT_EQ(scriptThreadCount, 1) << "during a conversation: nothing, nothing queued";
    interactionMutex = 0;
    n->trigger(1);
    EXPECT_EQ(scriptThreadCount, 2) << "nothing was queued: only this signal";
}

// ---- Saved state ----

TEST_F(NpcTest, ANamedCharacterComesBackThroughItsState) {
    writeCharacterLumps();
    static const char* params[] = {"dialogName=Vav", nullptr};
    // The heading 0x1000 and the changed kind and speed check that the saved state, not the
    // factory row, restores them.
    NPC* v = npc("Vavidiv", v3(40, 50), params, 0x1000);
    v->lowDetailKind = 1;
    v->moveSpeed = 90.0f;
    std::vector<uint8_t> block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    // The sting flag is set beforehand, so the test can show that loading the NPC clears it again.
    keledonStingPlayed = true;
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    const std::vector<NPC*> back = objectsOf<NPC>();
    ASSERT_EQ(back.size(), 1u);
    NPC* r = back[0];
    EXPECT_STREQ(r->lumpName, "vavidiv.lmp");
    EXPECT_STREQ(r->modelName, "vavidiv.vif");
    EXPECT_STREQ(r->textureName, "vavidiv.tex");
    EXPECT_STREQ(r->idleAnimName, "vavidiv_idle1.anm");
    EXPECT_EQ(r->lowDetailKind, 1);
    EXPECT_FLOAT_EQ(r->moveSpeed, 90.0f);
    // After loading, the model comes from the lump again, and the scale and radius follow the
    // vavidiv rule.
    EXPECT_EQ(r->model, entry("vavidiv.lmp", "vavidiv.vif"));
    EXPECT_FLOAT_EQ(r->drawScale, 1.25f) << "the lump's rules again";
    EXPECT_FLOAT_EQ(r->radius, 42.0f);
    EXPECT_FALSE(keledonStingPlayed) << "re-armed";
    ASSERT_EQ(r->anim.count, 1);
    EXPECT_EQ(r->anim.channels[0].clip, entry("vavidiv.lmp", "vavidiv_idle1.anm"));
    EXPECT_TRUE(r->flags & Usable);
    destroyAllObjects();
}

TEST_F(NpcTest, HostileRecordsComeBackAsBuiltLoadingNothing) {
    writeCharacterLumps();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The valid name set: lump, model, texture and idle animation.
    const std::vector<std::optional<std::string>> good = {"bartend.lmp", "bartender.vif", "bartender.tex", "idle1.anm"};
    struct Case {
        const char* what;
        ObjectBlockRecord record;
        ObjectBlockFault fault;
        bool namesTaken;
        int kind;
        // Names not taken means nothing is loaded and there is no model; a bad kind falls back to
        // 0 and a NaN or negative speed to 60, while a sound speed is kept.
        float speed;
    } cases[] = {
        {"offsets -1", npcRecord(0, 0, {}, 0, 60), ObjectBlockFault::None, false, 0, 60},
        {"past the area", [] {
             ObjectBlockRecord r = npcRecord(0, 0, {}, 0, 60);
             // The name offsets point far past the state area, so they must be rejected.
             r.state = npcStateBytes({0x7FFFFFF0, 0x100000, 64000, 1 << 30}, 0, 60);
             return r;
         }(), ObjectBlockFault::None, false, 0, 60},
        {"an unterminated name", npcRecord(0, 0, {"bartend.lmp", "bartender.vif", "bartender.tex", "idle1.anmX"}, 0, 60),
         ObjectBlockFault::UnterminatedString, false, 0, 60},
        {"a path", npcRecord(0, 0, {"../x.lmp", "bartender.vif", "bartender.tex", "idle1.anm"}, 0, 60),
         ObjectBlockFault::None, false, 0, 60},
        {"a separator", npcRecord(0, 0, {"res/x.lmp", "bartender.vif", "bartender.tex", "idle1.anm"}, 0, 60),
         ObjectBlockFault::None, false, 0, 60},
        {"kind 40000", npcRecord(0, 0, good, 40000, 75), ObjectBlockFault::None, true, 0, 75},
        {"speed NaN", npcRecord(0, 0, good, -1, nan), ObjectBlockFault::None, true, -1, 60},
        {"speed negative", npcRecord(0, 0, good, 1, -5), ObjectBlockFault::None, true, 1, 60},
        {"20 bytes", [&] {
             ObjectBlockRecord r = npcRecord(0, 0, good, 1, 30);
             // The state is cut to 20 bytes, too short to hold the names, so the record falls back
             // to the defaults.
             r.state.resize(20);
             return r;
         }(), ObjectBlockFault::None, false, 0, 60},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The loaded-lump count is taken as the baseline after freeLumpsDownTo(INT32_MAX) has run.
        freeLumpsDownTo(INT32_MAX);
        const int32_t loaded = loadedLumps.count;
        ObjectBlockBuilder b;
        b.withState(true).record(k.record);
        if (k.fault != ObjectBlockFault::None) b.fault(k.fault, 0);
        std::vector<uint8_t> block = b.build();
        loadObjectBlock(block.data(), block.size());
        const std::vector<NPC*> back = objectsOf<NPC>();
        ASSERT_EQ(back.size(), 1u);
        NPC* r = back[0];
        EXPECT_EQ(r->named(), k.namesTaken);
        if (!k.namesTaken) {
            EXPECT_EQ(loadedLumps.count, loaded) << "nothing loaded";
            EXPECT_EQ(r->model, nullptr);
        }
        // Neither a parent-path name nor a name containing a separator may ever end up as a loaded
        // lump.
        EXPECT_FALSE(lumpLoaded("../x.lmp"));
        EXPECT_FALSE(lumpLoaded("res/x.lmp"));
        EXPECT_EQ(r->lowDetailKind, k.kind);
        EXPECT_FLOAT_EQ(r->moveSpeed, k.speed);
        // Each restored NPC must still be updated and drawn, whatever parts of its record were
        // rejected.
        r->update();
        r->draw();
        destroyAllObjects();
    }
}

TEST_F(NpcTest, NamesOutliveTheBlockTheyWereReadFrom) {
    writeCharacterLumps();
    ObjectBlockBuilder b;
    b.withState(true).record(npcRecord(0, 0, {"bartend.lmp", "bartender.vif", "bartender.tex", "idle1.anm"}, -1, 60,
                                       {"dialogName=Gorm"}));
    std::vector<uint8_t> slot = b.build();
    ASSERT_EQ(loadObjectBlock(slot.data(), slot.size()), 1);
    NPC* n = objectsOf<NPC>().at(0);
    // A save in this level writes the level's slot again: the names' old bytes change.
    for (const char* name : {"bartend.lmp", "bartender.vif", "bartender.tex", "idle1.anm"}) {
        // The search includes each name's terminating zero, so only a whole name matches; only the
        // characters are overwritten, and the terminator is left in place.
        auto at = std::search(slot.begin(), slot.end(), name, name + std::strlen(name) + 1);
        ASSERT_NE(at, slot.end()) << name;
        std::fill(at, at + std::ptrdiff_t(std::strlen(name)), 'z');
    }
    // The NPC still reports its original names after the slot's bytes change, so it holds its own
    // copies of them.
    EXPECT_STREQ(n->lumpName, "bartend.lmp");
    EXPECT_STREQ(n->idleAnimName, "idle1.anm");
    std::vector<uint8_t> second(1 << 16);
    // The record budget leaves 256 bytes of the buffer unused by records.
    recordBudget = int32_t(second.size()) - 256;
    const int written = saveObjectBlock(second.data(), int32_t(second.size()));
    ASSERT_GT(written, 0);
    second.resize(size_t(written));
    destroyAllObjects();
    // The saved-again block must bring back the original names, not the overwritten bytes.
    ASSERT_EQ(loadObjectBlock(second.data(), second.size()), 1);
    NPC* again = objectsOf<NPC>().at(0);
    EXPECT_STREQ(again->lumpName, "bartend.lmp");
    EXPECT_STREQ(again->modelName, "bartender.vif");
    EXPECT_STREQ(again->textureName, "bartender.tex");
    EXPECT_STREQ(again->idleAnimName, "idle1.anm");
    destroyAllObjects();
}

} // namespace

// ---- Drawing ----

namespace {

class NpcDrawTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        log = std::make_unique<rendertest::ModelDrawLog>();
        CreatureLumpDesc d = desc;
        // Drawable models; the thief keeps the builder's parts and variants for its masks.
        for (const char* model : {"bartender.vif", "lowbartender.vif", "shopkeep1.vif", "hair1.vif", "hair2.vif",
                                  "keledon.vif", "vavidiv.vif"})
            d.extra[model] = skinnedBoxModel().build();
        writeCharacterLumps(d);
        savedMusic = musicVolume;
        musicVolume = 0.8f;
        resetDrawList();
    }
    void TearDown() override {
        musicVolume = savedMusic;
        resetDrawList();
        log->clear();
        destroyAllObjects();
        freeLumpsDownTo(INT32_MAX);
        log->device.run();
        log.reset();
        NpcTest::TearDown();
    }
    // The vertex buffer a direct draw of the entry binds.
    const void* modelOf(const char* lump, const char* model, const char* texture) {
        // The log is cleared before and after the draw, so the result reflects only this draw and
        // later checks start empty.
        log->clear();
        // An identity placement and an all-ones part mask draw every part of the model.
        const Matrix43 at = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        drawModel(entry(lump, model), entry(lump, texture), nullptr, &at, nullptr, ~uint64_t(0));
        const auto bound = log->boundVertexBuffers();
        log->clear();
        // The last vertex buffer bound is the one that identifies which model was drawn.
        return bound.empty() ? nullptr : bound.back();
    }
    const void* drawnModel(NPC* n) {
        log->clear();
        n->draw();
        const auto bound = log->boundVertexBuffers();
        return bound.empty() ? nullptr : bound.back();
    }
    // A camera `distance` from the origin along +x, looking back at it (or away).
    void cameraAt(float distance, bool facing = true) {
        // A heading of 0x8000 is a half turn, which points the camera along -x, back toward the
        // origin.
        setCamera(v3(distance, 0, 0), Angle16(facing ? 0x8000 : 0), 0, nullptr);
    }
    std::vector<const DrawNode*> iconNodes() const {
        std::vector<const DrawNode*> out;
        // Collects the nodes after the head of draw bucket 5, where the exclamation icon is
        // expected.
        for (const DrawNode* n = drawBucketHead(5)->next; n; n = n->next) out.push_back(n);
        return out;
    }
    // Whether a draw played music: the music is played with the music channel's factor set
    // afresh (the channel itself needs a sound device and the level's bank).
    bool playsMusic(NPC* n) {
        // The factor is set to -1 before the draw, so any music play shows up as a changed value.
        channelFactors[2] = -1.0f;
        n->draw();
        return channelFactors[2] != -1.0f;
    }

    std::unique_ptr<rendertest::ModelDrawLog> log;
    float savedMusic = 0;
};

TEST_F(NpcDrawTest, FarAwayTheLowLooksOrTheVariantBit) {
    NPC* b = npc("Bartender", v3(0, 0));
    const void* normal = modelOf("bartend.lmp", "bartender.vif", "bartender.tex");
    const void* low = modelOf("bartend.lmp", "lowbartender.vif", "lowbartender.tex");
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(normal, low);
    struct Case {
        float distance;
        uint8_t scene;
        bool far;
    } cases[] = {{239, 0, false}, {241, 0, true}, {241, 1, false}, {299, 1, false}, {301, 1, true}};
    for (const Case& k : cases) {
        cutScenePlaying = k.scene;
        cameraEye = v3(k.distance, 0, 0);
        EXPECT_EQ(drawnModel(b), k.far ? low : normal) << k.distance << " scene " << int(k.scene);
    }
    cutScenePlaying = 0;

    // Kind 1: the thief's variant bit 1 shows its part 2 far away.
    NPC* t = npc("Thief3", v3(0, 0));
    // The thief's model header supplies the part masks to compare against: part 0 up close, part 2
    // when far away.
    const VifHeader thief = modelView(entry("thief3.lmp", "thv3.vif"));
    cameraEye = v3(239, 0, 0);
    t->draw();
    EXPECT_EQ(t->partMask, modelDrawPartMask(thief, 0));
    cameraEye = v3(241, 0, 0);
    t->draw();
    EXPECT_EQ(t->partMask, modelDrawPartMask(thief, 2));
    EXPECT_NE(t->partMask, modelDrawPartMask(thief, 0));
}

TEST_F(NpcDrawTest, TheIconShowsFarAwayWhileTheVariableOrConditionSaysSo) {
    // The exclamation variable karneDead stays 0, so only the @orbDestroyed condition can make the
    // icon show.
    static const char* params[] = {"exclamation=karneDead", "exclamationSc=@orbDestroyed", nullptr};
    NPC* n = npc("Bartender", v3(0, 0), params);
    const uint8_t* icon = entry("icons.lmp", "exclaim.tex");
    cameraAt(400);
    // The icon colour pulses with the tick: full (0x80808080) at tick 16 and a top byte of 96 at
    // tick 48, half a period later.
    gameTick = 16;
    n->draw();
    EXPECT_TRUE(iconNodes().empty()) << "both false";
    setGameVar("orbDestroyed", 1);
    n->draw();
    auto nodes = iconNodes();
    ASSERT_EQ(nodes.size(), 1u) << "the variable is 0, the condition true";
    float x = 0, y = 0, w = 0;
    // The icon sits at the point 72 above the NPC, projected through the view; a positive w means
    // the point is in front of the camera.
    transformByView(v3(0, 0, 72), x, y, w);
    ASSERT_GT(w, 0.0f);
    EXPECT_EQ(nodes[0]->texture, icon);
    EXPECT_EQ(nodes[0]->x, int32_t(x / w + 293.0f));
    EXPECT_EQ(nodes[0]->y, int32_t(y / w + 182.0f));
    EXPECT_EQ(nodes[0]->colour, 0x80808080u) << "full at tick 16";
    resetDrawList();
    gameTick = 48;
    n->draw();
    ASSERT_EQ(iconNodes().size(), 1u);
    EXPECT_EQ(iconNodes()[0]->colour >> 24, 96u) << "faintest half a period later";
    resetDrawList();

    // No icon is drawn while a script owns the camera, nor when the camera is only 200 away.
    scriptOwnsCamera = 1;
    n->draw();
    EXPECT_TRUE(iconNodes().empty()) << "not while a script holds the camera";
    scriptOwnsCamera = 0;
    cameraAt(200);
    n->draw();
    EXPECT_TRUE(iconNodes().empty()) << "not near";
    // The camera past the character, looking away: the head lies behind it.
    setCamera(v3(-100, 0, 300), Angle16(0), 0, nullptr);
    // The camera turns a quarter at a time until the head point projects with w <= 0, which puts
    // it behind the camera.
    for (int yaw = 0; yaw < 4; ++yaw) {
        setCamera(v3(-100, 0, 300), Angle16(yaw * 0x4000), 0, nullptr);
        transformByView(v3(0, 0, 72), x, y, w);
        if (w <= 0.0f) break;
    }
    ASSERT_LE(w, 0.0f);
    n->draw();
    EXPECT_TRUE(iconNodes().empty()) << "no mirrored icon";

    // With exclamationShort set, the icon is placed at height 48 instead of 72.
    static const char* shortParams[] = {"exclamation=orbDestroyed", "exclamationShort=1", nullptr};
    NPC* s = npc("Bartender", v3(0, 0), shortParams);
    cameraAt(400);
    s->draw();
    ASSERT_EQ(iconNodes().size(), 1u);
    transformByView(v3(0, 0, 48), x, y, w);
    EXPECT_EQ(iconNodes()[0]->y, int32_t(y / w + 182.0f));
}

// The first Keledon draw plays the music once, makes six skinned draws with the last one hiding
// part 5, and marks the model translucent; a later draw of either Keledon plays nothing.
TEST_F(NpcDrawTest, KeledonPlaysItsStingOnceAndDrawsSixTimes) {
    static const char* params[] = {"callName=Keledon", nullptr};
    NPC* a = npc("Keledon", v3(0, 0), params);
    NPC* b = npc("Keledon", v3(50, 0), params);
    cameraEye = v3(100, 0, 0);
    log->clear();
    EXPECT_TRUE(playsMusic(a));
    EXPECT_EQ(log->skinnedDraws(), 6);
    EXPECT_EQ(a->partMask, ~(uint64_t(1) << 5)) << "the last draw hides part 5";
    EXPECT_TRUE(modelView(a->model).data[kVifFlagsField] & kVifFrozenDwarf) << "translucent";
    EXPECT_FALSE(playsMusic(b)) << "one sting for both";
    EXPECT_FALSE(playsMusic(a));
    // Constructing any NPC, here a Bartender, re-arms the sting, so the next Keledon draw plays it
    // again.
    npc("Bartender", v3(0, 300));
    EXPECT_TRUE(playsMusic(b)) << "any construction re-arms it";
}

// The raroriv call name adds the two hair models, both flagged alpha-blended, to the body draw; a
// plain ShopKeep using the same lump draws only its body.
TEST_F(NpcDrawTest, RarorivDrawsTwoHairModels) {
    static const char* params[] = {"callName=raroriv", nullptr};
    NPC* r = npc("Raroriv", v3(0, 0), params);
    NPC* plainKeeper = npc("ShopKeep", v3(80, 0));
    cameraEye = v3(100, 0, 0);
    log->clear();
    plainKeeper->draw();
    EXPECT_EQ(log->skinnedDraws(), 1);
    log->clear();
    r->draw();
    EXPECT_EQ(log->skinnedDraws(), 3) << "the body and two hair models";
    for (const char* hair : {"hair1.vif", "hair2.vif"})
        EXPECT_TRUE(modelView(entry("raroriv.lmp", hair)).data[kVifFlagsField] & kVifAlphaBlended) << hair;
}

// A plain NPC has no model, so drawing it makes neither skinned nor shadow draws.
TEST_F(NpcDrawTest, APlainCharacterDrawsNothing) {
    NPC* n = npc("NPC", v3(0, 0));
    log->clear();
    n->draw();
    EXPECT_EQ(log->skinnedDraws(), 0);
    EXPECT_EQ(log->shadowDraws(), 0);
}

} // namespace
