// The town's people by their level object names.
#include "creatures/town_rows.h"

#include "creatures/npc.h"
#include "creatures/town_guard.h"
#include "creatures/townsfolk.h"
#include "objects/object_factory.h"

#include <iterator>
#include <utility>

namespace {

// Factory row for any class built from position, heading and parameters alone; the position is
// handed on by pointer.
template <class T>
GameObject* make(const Vec3& position, int16_t heading, ObjectParams params) {
    return createPooledObject<T>(&position, heading, params);
}

// Pairs a level object name with the looks handed to the NPC constructor.
struct NamedCharacter {
    const char* className;
    NpcLooks looks;
};

// The named characters: lump, model, texture, idle clip, low detail kind, speed.
constexpr NamedCharacter kCharacters[] = {
    {"Bartender", {"bartend.lmp", "bartender.vif", "bartender.tex", "idle1.anm", -1, 60}},
    {"ShopKeep", {"raroriv.lmp", "shopkeep1.vif", "shopkeep1.tex", "idle1.anm", 0, 60}},
    {"Ethon", {"ethon.lmp", "ethon.vif", "ethon.tex", "idle.anm", -1, 60}},
    {"Fayed", {"fayed.lmp", "fayed.vif", "fayed.tex", "fayedidle.anm", 0, 60}},
    {"Davur", {"davur.lmp", "davur.vif", "davur.tex", "jherek_idle1.anm", -1, 60}},
    {"Raroriv", {"raroriv.lmp", "shopkeep1.vif", "shopkeep1.tex", "idle1.anm", 0, 60}},
    {"Drunk", {"drunk.lmp", "drunk.vif", "drunk.tex", "lortfidget.anm", -1, 60}},
    {"Lecher", {"nebbish.lmp", "nebbish.vif", "nebbish.tex", "nbsh_idle.anm", -1, 60}},
    {"Uncle", {"uncle.lmp", "uncle.vif", "uncle.tex", "iamjuan.anm", -1, 60}},
    {"CaravanGuard", {"cguard.lmp", "caravang.vif", "caravang.tex", "sitting.anm", -1, 60}},
    {"Hoochie", {"hoochie.lmp", "hoochie.vif", "hoochie.tex", "hch_idle.anm", -1, 60}},
    {"Peyton", {"bartend.lmp", "bartender.vif", "bartender.tex", "idle1.anm", -1, 60}},
    {"Didazuz", {"didazuz.lmp", "didazuz.vif", "didazuz.tex", "branidle.anm", 0, 60}},
    {"Brogan", {"brogan.lmp", "brogan.vif", "brogan.tex", "broganidle.anm", 0, 60}},
    {"Torrgeir", {"torrgeir.lmp", "tor.vif", "tor.tex", "torridle.anm", 0, 60}},
    {"Kolgrim", {"kolgrim.lmp", "kolgrim.vif", "kolgrim.tex", "kol_idle.anm", 0, 60}},
    {"Thief1", {"thief1.lmp", "thief_1.vif", "thief_1.tex", "thv1_idle1.anm", 0, 120}},
    {"Thief2", {"thief2.lmp", "thief_2.vif", "thief_2.tex", "thv2_idle.anm", 0, 120}},
    {"Thief3", {"thief3.lmp", "thv3.vif", "thv3.tex", "thv3_idle.anm", 1, 60}},
    {"NPCGuard1", {"watchmen.lmp", "watchman1.vif", "watchman1.tex", "wm_idle1.anm", 0, 60}},
    {"NPCGuard2", {"watchmen.lmp", "watchman2.vif", "watchman2.tex", "wm_idle1.anm", 0, 60}},
    {"Vavidiv", {"vavidiv.lmp", "vavidiv.vif", "vavidiv.tex", "vavidiv_idle1.anm", 0, 60}},
    {"Keledon", {"keledon.lmp", "keledon.vif", "keledon.tex", "kldidle.anm", 0, 60}},
    {"DeadDwarf", {"kolgrim.lmp", "kolgrim.vif", "kolgrim.tex", "kol_talk.anm", 0, 60}},
};

// One constructor call per row, its looks bound by the row's index.
template <size_t I>
GameObject* makeCharacter(const Vec3& position, int16_t heading, ObjectParams params) {
    // The row index is a template argument, so each row gets its own captureless function with the
    // same signature as make<T>, and the registry is given nothing but the name and that function.
    return createPooledObject<NPC>(&position, heading, kCharacters[I].looks, params);
}

// The fold expression expands to one add per index, in table order: index 19 registers "NPCGuard1"
// with makeCharacter<19>, which builds an NPC with that row's looks.
template <size_t... I>
void addCharacters(ObjectClassRegistry& registry, std::index_sequence<I...>) {
    (registry.add(kCharacters[I].className, makeCharacter<I>), ...);
}

} // namespace

// The four passer-by rows and the guard come first, then the table's rows, then the plain "NPC"
// row.
void registerTownRows(ObjectClassRegistry& registry) {
    registry.add("TownFemale1", make<TownFemale1>);
    registry.add("TownFemale2", make<TownFemale2>);
    registry.add("TownMale1", make<TownMale1>);
    registry.add("TownDwarf", make<TownDwarf>);
    registry.add("Guard", make<Guard>);
    // std::size counts the table, so a row added to kCharacters is registered with no change here;
    // with 24 rows the indices run 0 to 23.
    addCharacters(registry, std::make_index_sequence<std::size(kCharacters)>{});
    registry.add("NPC", make<NPC>);
}
