/*
 * Builds fuzz seed inputs for the object block parser. Each helper fills an ObjectBlockBuilder
 * with records, where a record is a class name, x and y, parameter strings and saved state bytes.
 * The seed function at the end turns each builder into bytes with build() and adds them to the
 * sink under a name. seedRecord and stateRecord make plain records, while creatureRecord,
 * npcRecord and the *StateBytes helpers from the test support build their own state bytes. Most
 * groups after seedBlock use withState(true) and hold states at numeric edges, NaN or infinity, or
 * cut short. The last loop applies each ObjectBlockFault to the saved seed block.
 */
#include "tests/support/object_block_builder.h"
#include "tests/support/registry.h"

#include <climits>
#include <cstdint>
#include <limits>

namespace {

// Every plain seed record gets y equal to twice x and the same four state bytes {1, 0, 0, 0}. So
// seedRecord("Zap", 4, {}) gives x 4 and y 8. params is moved in as given, std::nullopt entries
// included.
testsupport::ObjectBlockRecord seedRecord(const char* name, float x,
                                          std::vector<std::optional<std::string>> params) {
    testsupport::ObjectBlockRecord r;
    r.className = name;
    r.x = x;
    r.y = 2 * x;
    r.params = std::move(params);
    r.state = {1, 0, 0, 0};
    return r;
}

// The same eight records go into the "level" seed (state false), the "saved" seed (state true),
// the "unshared" seed and every fault seed. They include a std::nullopt parameter, a class name
// containing a space, records without parameters and two creature records. Only the second
// creature record passes the extra string argument.
testsupport::ObjectBlockBuilder seedBlock(bool state) {
    testsupport::ObjectBlockBuilder b;
    b.withState(state)
        .record(seedRecord("Thing", 1, {"a=1", std::nullopt, "callName=x"}))
        .record(seedRecord("class Thing", 2, {"a=1"}))
        .record(seedRecord("Player1", 3, {"default=1", "from=tower"}))
        .record(seedRecord("charAmbient_Light", 100, {}))
        .record(seedRecord("Zap", 4, {}))
        .record(seedRecord("Unknown", 5, {"b=2"}))
        .record(testsupport::creatureRecord("Beast", 6, 6, 0x5, 0, 12))
        .record(testsupport::creatureRecord("Beast", 7, 7, 0x1, 4, -3, "beast_death.anm"));
    // The builder is returned by value, so each caller gets its own copy to build or fault.
    return b;
}

// Creatures with faulty states: a far name offset, a name cut short, a short state.
testsupport::ObjectBlockBuilder creatureFaults() {
    testsupport::ObjectBlockBuilder b;
    b.withState(true);
    testsupport::ObjectBlockRecord far = testsupport::creatureRecord("Beast", 1, 1, 0, 0, 0);
    // The four state bytes from seedRecord's default are replaced wholesale. Only the last two
    // creatureStateBytes arguments differ from zero here.
    far.state = testsupport::creatureStateBytes(0, 0, -1, 0x7FFFFFF0);
    testsupport::ObjectBlockRecord eight = testsupport::creatureRecord("Beast", 2, 2, 0, 0, 0);
    // resize keeps the first 8 bytes of the creature state and drops the rest.
    eight.state.resize(8);
    testsupport::ObjectBlockRecord shortState = testsupport::creatureRecord("Beast", 3, 3, 0, 0, 5);
    shortState.state.resize(3); // 4 bytes with the record padding
    // The three records keep the order far, eight, shortState, so the parser meets the faults in
    // that order.
    b.record(far).record(eight).record(shortState);
    return b;
}

// The game's creature classes with their keys: variants, a placed corpse, held, saved dead.
testsupport::ObjectBlockBuilder creatureClasses() {
    testsupport::ObjectBlockBuilder b;
    // Plain records here exercise parameter keys, among them type=99999999999 and
    // type=-99999999999. These lie beyond the signed 32-bit range of -2147483648 to 2147483647.
    // type=x has no digits at all. The creature records carry fourth arguments from 0 up to
    // 0xFFFFFFFF and 0x80000000u, and sixth arguments up to 800. Some of them also name an .anm
    // file.
    b.withState(true)
        .record(seedRecord("BugBear", 10, {"type=2", "wait=1"}))
        .record(seedRecord("BugBear", 11, {"type=99999999999"}))
        .record(seedRecord("Gnoll", 12, {"dead=1"}))
        .record(seedRecord("Gnoll", 13, {"type=1"}))
        .record(testsupport::creatureRecord("Umberhulk", 14, 14, 0x1, 0, 0, "hulk_death.anm"))
        .record(testsupport::creatureRecord("BugBear", 15, 15, 75, 0, 20))
        .record(seedRecord("Minotaur", 16, {}))
        .record(testsupport::creatureRecord("Minotaur", 17, 17, 0, 0, 0, "mino_death2.anm"))
        .record(seedRecord("Spider", 18, {}))
        .record(testsupport::creatureRecord("SmallSpider", 19, 19, 0, 0, 0, "death.anm"))
        .record(seedRecord("Ogre", 20, {"type=1"}))
        .record(testsupport::creatureRecord("Ogre", 21, 21, 0x3A5, 0, 0, "death2.anm"))
        .record(seedRecord("Yeti", 22, {}))
        .record(seedRecord("Skeleton", 23, {"type=3", "buried=1"}))
        .record(seedRecord("Skeleton", 24, {"type=7"}))
        .record(seedRecord("AmbientRat", 25, {"callName=x"}))
        .record(seedRecord("Slime", 26, {}))
        .record(seedRecord("GiantRat", 27, {"type=1", "color=1"}))
        .record(seedRecord("GiantRat", 28, {"caged=1", "type=-99999999999"}))
        .record(testsupport::creatureRecord("GiantRat", 29, 29, 0x4, 0, 0, "giant_rat_death.anm"))
        .record(seedRecord("FrostGiant", 30, {"type=2"}))
        .record(testsupport::creatureRecord("FrostGiant", 31, 31, 0x4, 0, 0, "death.anm"))
        .record(seedRecord("Dragon", 32, {"wait=1"}))
        .record(testsupport::creatureRecord("Dragon", 33, 33, 0x1FF, 0, 0, "death.anm"))
        .record(testsupport::creatureRecord("Dragon", 34, 34, 0x7, 0, 190))
        .record(seedRecord("FireElemental", 38, {}))
        .record(seedRecord("Gargoyle", 39, {}))
        .record(testsupport::creatureRecord("Gargoyle", 40, 40, 0, 0, 0, "garg_death.anm"))
        .record(seedRecord("Sessth", 41, {"wait=1", "dialogScript=kingTalk", "callName=king"}))
        .record(testsupport::creatureRecord("Sessth", 42, 42, 0x1BF, 0, 0, "sess_death.anm"))
        .record(seedRecord("GelCube", 61, {"wait=1"}))
        .record(seedRecord("DisplacerBeast", 62, {"wait=1"}))
        .record(testsupport::creatureRecord("DisplacerBeast", 63, 63, 0, 0, 0, "death2.anm"))
        .record(seedRecord("Cat", 64, {"type=1"}))
        .record(seedRecord("Cat", 65, {"type=-7"}))
        .record(testsupport::creatureRecord("Cat", 66, 66, 0, 0, 0))
        .record(seedRecord("Kobold", 67, {"type=258"}))
        .record(seedRecord("Kobold", 68, {"type=1", "dead=1"}))
        .record(testsupport::creatureRecord("Kobold", 69, 69, 0x2C41, 0, 0, "kobold_death2.anm"))
        .record(seedRecord("KoboldShaman", 70, {}))
        .record(seedRecord("Lizardman", 71, {"type=7"}))
        .record(testsupport::creatureRecord("Lizardman", 72, 72, 0x40000, 0, 0, "liz_death1.anm"))
        .record(seedRecord("Lroderora", 73, {"wait=1", "dialogScript=liliTalk"}))
        .record(testsupport::creatureRecord("Lroderora", 74, 74, 1, 0, 0, "suicide.anm"))
        .record(seedRecord("Bulette", 91, {"type=1"}))
        .record(seedRecord("Bulette", 92, {"type=99999999999", "wait=1"}))
        .record(testsupport::creatureRecord("Bulette", 93, 93, 0, 0, 0, "bu_death.anm"))
        .record(testsupport::creatureRecord("BuletteBody", 94, 94, 0, 0, 40))
        .record(seedRecord("DrowFemale", 122, {"type=0"}))
        .record(seedRecord("DrowMale", 123, {"type=1"}))
        .record(seedRecord("DrowMale", 124, {"type=-7"}))
        .record(testsupport::creatureRecord("DrowMale", 125, 125, 0x7000, 0, 0, "deathxbow.anm"))
        .record(seedRecord("DrowRider", 126, {"type=1"}))
        .record(testsupport::creatureRecord("DrowRider", 127, 127, 0xFFFFFFFF, 0, 0, "death.anm"))
        .record(seedRecord("BlackSteelGolem", 128, {"wait=1"}))
        .record(testsupport::creatureRecord("BlackSteelGolem", 129, 129, 0x7FFF, 0, 30))
        .record(seedRecord("BrassGolem", 130, {}))
        .record(seedRecord("BronzeGolem", 131, {"hide=1"}))
        .record(seedRecord("OnyxGolem", 132, {}))
        .record(testsupport::creatureRecord("OnyxGolem", 133, 133, 1, 0, 0, "death.anm"))
        .record(seedRecord("SteelGolem", 134, {}))
        .record(seedRecord("GhostMale", 135, {"type=x"}))
        .record(testsupport::creatureRecord("GhostMale", 136, 136, 0x3FFFF, 0, 0, "manidle_1.anm"))
        .record(seedRecord("Eldrith", 141, {"wait=1", "dialogScript=eldTalk", "callName=eld"}))
        .record(seedRecord("Zap", 142, {}))
        .record(testsupport::creatureRecord("Eldrith", 143, 143, 0xF, 0, 0, "idle3.anm"))
        .record(testsupport::creatureRecord("Eldrith", 144, 144, 2, 0, 800))
        .record(seedRecord("Beholder", 195, {"wait=1", "dialogScript=davTalk", "callName=davivi"}))
        .record(testsupport::creatureRecord("Beholder", 196, 196, 0xFFF, 0, 150))
        .record(testsupport::creatureRecord("Beholder", 197, 197, 0x80000000u, 1, 0, "death.anm"));
    return b;
}

// The thieves, Karne, the orb, the spore, the wisp, the wolf and the zombie with their keys:
// kinds, starts, placed corpses, buried, saved crawlers.
testsupport::ObjectBlockBuilder cryptCreatures() {
    testsupport::ObjectBlockBuilder b;
    // Wolves differ only in start (1 and 2). Zombies cover type=2 with buried=1 and type=7. The
    // two zombie creature records differ in their fourth argument (0x100 against 0x170) and in
    // whether an .anm name is given. The thieves carry type=1, unique with dead, and type=-3 with
    // wait.
    b.withState(true)
        .record(seedRecord("Wolf", 40, {"type=1", "start=1"}))
        .record(seedRecord("Wolf", 41, {"start=2"}))
        .record(testsupport::creatureRecord("Wolf", 42, 42, 0x4, 0, 0, "wolf_death.anm"))
        .record(seedRecord("Wisp", 43, {}))
        .record(seedRecord("GasSpore", 44, {}))
        .record(seedRecord("Zombie", 45, {"type=2", "buried=1"}))
        .record(seedRecord("Zombie", 46, {"type=7"}))
        .record(testsupport::creatureRecord("Zombie", 47, 47, 0x100, 0, 10))
        .record(testsupport::creatureRecord("Zombie", 48, 48, 0x170, 0, 0, "z_crawldeath.anm"))
        .record(seedRecord("Thief", 49, {"type=1"}))
        .record(seedRecord("Thief", 50, {"unique=1", "dead=1"}))
        .record(seedRecord("Thief", 51, {"type=-3", "wait=1"}))
        .record(seedRecord("Karne", 52, {"wait=1", "dialogScript=k_talk", "callName=karne"}))
        .record(testsupport::creatureRecord("Karne", 53, 53, 0x6, 0, 0, "krn_death.anm"));
    return b;
}

// Starts from seedRecord, so y is still twice x. It then replaces the default four state bytes
// with the given ones, which may be empty.
testsupport::ObjectBlockRecord stateRecord(const char* name, float x,
                                           std::vector<std::optional<std::string>> params,
                                           std::vector<uint8_t> state) {
    testsupport::ObjectBlockRecord r = seedRecord(name, x, std::move(params));
    r.state = std::move(state);
    return r;
}

// The crypt orb in each of its eight states, in states that are none of them (past 7,
// negative, the int16 edges) and with its 2-byte state cut short.
testsupport::ObjectBlockBuilder cryptOrbs() {
    testsupport::ObjectBlockBuilder b;
    b.withState(true);
    // state runs 0 to 7 inclusive, so the uint8_t loop stops at 8 without wrapping. Each orb sits
    // at x = 110 + state, so state 3 is at x 113, and its state bytes are {state, 0}.
    for (uint8_t state = 0; state <= 7; ++state)
        b.record(stateRecord("Orb", 110 + state, {"callName=orb"}, {state, 0}));
    // Read as little-endian int16 values, these four states are 8, -1, 32767 and -32768.
    b.record(stateRecord("Orb", 118, {}, {8, 0}))
        .record(stateRecord("Orb", 119, {}, {0xFF, 0xFF}))
        .record(stateRecord("Orb", 120, {}, {0xFF, 0x7F}))
        .record(stateRecord("Orb", 121, {}, {0x00, 0x80}))
        .record(stateRecord("Orb", 122, {"callName=orbBlocker"}, {3}))
        .record(stateRecord("Orb", 123, {}, {}));
    return b;
}

// The placed level props with their saved states, hostile ones among them: part indexes out
// of every table, non-finite speeds, a lever's flag word naming a creature and a hero in the
// prop grid, counts at the int32 edges, reflectors naming reflectors.
testsupport::ObjectBlockBuilder levelLogic() {
    using namespace testsupport;
    // NaN and infinity go into the float fields of door, roll door and lever states below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ObjectBlockBuilder b;
    // The hostile values include door shorts at -32768 and 32767 and roll door counts at INT32_MAX
    // and INT32_MIN. There is a lever flag word of 0xFFFFFFFFu with -128 as its next argument.
    // Counter states sit at the int32 edges. The maze platform state int32_t(0xFFFFFF01u) is -255
    // in two's complement.
    b.withState(true)
        .record(stateRecord("Switch", 20, {"callName=sw", "action=*door"}, {}))
        .record(stateRecord("DoorSwing", 21, {"callName=door", "sound=jail"}, doorSwingStateBytes(1200, -1, 30.0f)))
        .record(stateRecord("DoorSwing", 22, {"key=hasKey"}, doorSwingStateBytes(-32768, 0x80, nan)))
        .record(stateRecord("DoorSwing", 23, {"disable=1"}, doorSwingStateBytes(32767, 0x7F, inf)))
        .record(stateRecord("DoorSecret", 24, {"callName=slab"}, oneByteStateBytes(1)))
        .record(stateRecord("VineDoor", 25, {"callName=vines"}, oneByteStateBytes(0xFF)))
        .record(stateRecord("RollDoor", 26, {}, rollDoorStateBytes(1, 9999, nan, 10)))
        .record(stateRecord("RollDoor", 27, {}, rollDoorStateBytes(1, -5, inf, INT32_MAX)))
        .record(stateRecord("RollDoor", 28, {}, rollDoorStateBytes(0, INT32_MIN, -inf, INT32_MIN)))
        .record(stateRecord("FloorSwitch", 29, {"keyObject=idol", "action=*out"}, oneByteStateBytes(1)))
        .record(stateRecord("Lever", 30, {"action=*out"}, leverStateBytes(0.5f, 0x230, 1, 1)))
        .record(stateRecord("Lever", 31, {"onOnly=1"}, leverStateBytes(nan, 0xFFFFFFFFu, -128, 0)))
        .record(stateRecord("PokeReflector", 32, {"callName=loop", "target=loop"}, {}))
        .record(stateRecord("InitScriptLauncher", 33, {}, {}))
        .record(stateRecord("Timer", 34, {"time=99999999999", "callName=t"}, {}))
        .record(stateRecord("Counter", 35, {"count=3"}, int32StateBytes(INT32_MAX)))
        .record(stateRecord("Counter", 36, {"count=-1"}, int32StateBytes(INT32_MIN)))
        .record(stateRecord("Blocker", 37, {"radius=-5"}, {}))
        .record(stateRecord("FallPlatform", 38, {"goal=1"}, int32StateBytes(0)))
        .record(stateRecord("FallPlatformMaze", 39, {}, int32StateBytes(int32_t(0xFFFFFF01u))));
    return b;
}

// The same classes with their states cut short.
testsupport::ObjectBlockBuilder levelLogicShortStates() {
    testsupport::ObjectBlockBuilder b;
    b.withState(true);
    // Each of the five classes gets the same three state bytes {1, 2, 3} at x 40, so y is 80 for
    // all of them.
    for (const char* name : {"DoorSwing", "RollDoor", "Lever", "Counter", "FallPlatform"})
        b.record(stateRecord(name, 40, {}, {1, 2, 3}));
    return b;
}

// The traps and dressing props with their saved states, hostile ones among them: a cover's
// opened word with high bits, any non-zero force-field byte, unknown shooter kinds, trap
// numbers beyond int16, watchers awake in any state word.
testsupport::ObjectBlockBuilder traps() {
    using namespace testsupport;
    ObjectBlockBuilder b;
    // CryptPall's second state int32_t(0xFFFFFF00u) is -256, so every bit above the low byte is
    // set. MissileTrap parameters carry a number beyond int32 before a comma, and then text with
    // no digits. Watcher 67's state 0x80000000u is INT32_MIN. The WeaponRack random values are
    // "nan" and "1e30".
    b.withState(true)
        .record(stateRecord("CryptPall", 50, {"callName=pall"}, int32StateBytes(1)))
        .record(stateRecord("CryptPall", 51, {}, int32StateBytes(int32_t(0xFFFFFF00u))))
        .record(stateRecord("ForceField", 52, {"startOn=1", "callName=field"}, oneByteStateBytes(0x80)))
        .record(stateRecord("ForceField", 53, {}, oneByteStateBytes(0)))
        .record(stateRecord("WaterStair", 54, {}, {}))
        .record(stateRecord("MissileTrap", 55, {"99999999999,5", "callName=trap"}, {}))
        .record(stateRecord("MissileTrap", 56, {"abc"}, {}))
        .record(stateRecord("arrowShooter", 57, {}, {1, 0}))
        .record(stateRecord("Shooter", 58, {"3"}, {0xFF, 0x7F}))
        .record(stateRecord("fireballShooter", 59, {}, {0, 0}))
        .record(stateRecord("WeaponRack", 63, {"random=nan"}, {}))
        .record(stateRecord("WeaponRack", 64, {"random=1e30"}, {}))
        .record(stateRecord("Teleporter", 65, {}, {}))
        .record(stateRecord("Watcher", 66, {"startOn=1", "noSpin=1"}, int32StateBytes(3)))
        .record(stateRecord("Watcher", 67, {"callName=eye"}, int32StateBytes(int32_t(0x80000000u))))
        .record(stateRecord("Watcher", 68, {}, int32StateBytes(0)));
    return b;
}

// The same classes with their states cut short.
testsupport::ObjectBlockBuilder trapsShortStates() {
    testsupport::ObjectBlockBuilder b;
    b.withState(true);
    // These three classes get empty states at x 60. The next three records give one to three bytes
    // instead.
    for (const char* name : {"CryptPall", "ForceField", "arrowShooter"}) b.record(stateRecord(name, 60, {}, {}));
    b.record(stateRecord("CryptPall", 61, {}, {1, 2, 3}));
    b.record(stateRecord("Shooter", 62, {}, {1}));
    b.record(stateRecord("Watcher", 69, {}, {3, 0, 0}));
    return b;
}

// The town's people: passers-by and guards with their creature records, a waiting guard, and
// a record cut short.
testsupport::ObjectBlockBuilder townsPeople() {
    testsupport::ObjectBlockBuilder b;
    // The Guard at x 75 gets the three bytes {1, 2, 3} in place of the default four-byte state.
    b.withState(true)
        .record(seedRecord("TownFemale1", 70, {}))
        .record(testsupport::creatureRecord("TownFemale2", 71, 71, 0xFFFFFFFFu, 0, 10))
        .record(testsupport::creatureRecord("TownMale1", 72, 72, 0x20000, 0, -4))
        .record(seedRecord("TownDwarf", 73, {"callName=dwarf"}))
        .record(seedRecord("Guard", 74, {"wait=1"}))
        .record(stateRecord("Guard", 75, {}, {1, 2, 3}));
    return b;
}

// Talking characters: a named one saved as "NPC", hostile states (no names, offsets past the
// area, a path for a lump, a kind past -1..1, a speed that is no number, a state cut short).
testsupport::ObjectBlockBuilder talkers() {
    using namespace testsupport;
    // The four strings are shared by records 79, 83, 84 and 85. 80 and 81 pass an empty list, and
    // 82 passes its own list with a parent path for the .lmp.
    const std::vector<std::optional<std::string>> names = {"bartend.lmp", "bartender.vif", "bartender.tex", "idle1.anm"};
    ObjectBlockRecord cut = npcRecord(85, 85, names, 1, 30);
    // resize keeps the first 20 bytes of the state npcRecord built.
    cut.state.resize(20);
    ObjectBlockRecord far = npcRecord(81, 81, {}, 0, 60);
    // The first list value 0x7FFFFFF0 is 2147483632, just under INT32_MAX. 1 << 30 is 1073741824.
    far.state = npcStateBytes({0x7FFFFFF0, -5, 1 << 30, 64}, 0, 60);
    ObjectBlockBuilder b;
    // The Bartender is a plain seedRecord with dialog parameters. Records 83 and 84 vary the
    // fourth and fifth npcRecord arguments: 40000 with a quiet NaN, then 0 with -1e30.
    b.withState(true)
        .record(seedRecord("Bartender", 78, {"dialogName=Gorm", "dialogScript=talk", "callName=Keledon"}))
        .record(npcRecord(79, 79, names, -1, 60, {"dialogNameu=Name", "exclamation=orbDestroyed"}))
        .record(npcRecord(80, 80, {}, 0, 60))
        .record(far)
        .record(npcRecord(82, 82, {"../x.lmp", "a.vif", "a.tex", "a.anm"}, 0, 60))
        .record(npcRecord(83, 83, names, 40000, std::numeric_limits<float>::quiet_NaN()))
        .record(npcRecord(84, 84, names, 0, -1e30f))
        .record(cut);
    return b;
}

// The light props and the signal fire: torch kinds 0-4 and an unknown one, the other classes
// (which save nothing) with stray bytes.
testsupport::ObjectBlockBuilder lightProps() {
    using namespace testsupport;
    ObjectBlockBuilder b;
    b.withState(true);
    const char* const torches[] = {"Torch", "Campfire", "Firepot", "Firepot2", "OilLamp"};
    // kind indexes torches and is also the saved int32 state, so OilLamp gets kind 4 at x 94.
    for (int kind = 0; kind < 5; ++kind) b.record(stateRecord(torches[kind], 90 + kind, {}, int32StateBytes(kind)));
    // The Torch at -1 and the Campfire at 0x7FFFFF04 (2147483396) give kinds outside 0 to 4. The
    // other classes get empty or one- or two-byte states.
    b.record(stateRecord("Torch", 95, {}, int32StateBytes(-1)))
        .record(stateRecord("Campfire", 96, {}, int32StateBytes(0x7FFFFF04)))
        .record(stateRecord("Candle", 97, {}, {}))
        .record(stateRecord("Candle2", 98, {}, {9, 9}))
        .record(stateRecord("Candle3", 99, {}, {}))
        .record(stateRecord("Lantern", 100, {}, {}))
        .record(stateRecord("Lamp", 101, {}, {1}))
        .record(stateRecord("SignalFire", 102, {}, {}));
    return b;
}

// Torch states cut short.
testsupport::ObjectBlockBuilder lightPropsShortStates() {
    testsupport::ObjectBlockBuilder b;
    b.withState(true);
    b.record(stateRecord("Torch", 103, {}, {}));
    // OilLamp's three bytes {4, 0, 0} are one short of the four bytes int32StateBytes would give.
    b.record(stateRecord("OilLamp", 104, {}, {4, 0, 0}));
    return b;
}

} // namespace

KRUX_FUZZ_SEEDS(object_block) {
    using testsupport::ObjectBlockFault;
    // "level" and "saved" differ only in the withState flag. "unshared" is "level" with
    // shareStrings(false).
    sink.add("level", seedBlock(false).build());
    sink.add("saved", seedBlock(true).build());
    sink.add("unshared", seedBlock(false).shareStrings(false).build());
    // A builder with no records and withState never called.
    sink.add("empty", testsupport::ObjectBlockBuilder().build());
    sink.add("creature-faults", creatureFaults().build());
    sink.add("creature-classes", creatureClasses().build());
    sink.add("crypt-creatures", cryptCreatures().build());
    sink.add("crypt-orbs", cryptOrbs().build());
    sink.add("level-logic", levelLogic().build());
    sink.add("level-logic-short", levelLogicShortStates().build());
    sink.add("traps", traps().build());
    sink.add("traps-short", trapsShortStates().build());
    sink.add("towns-people", townsPeople().build());
    sink.add("talkers", talkers().build());
    sink.add("light-props", lightProps().build());
    sink.add("light-props-short", lightPropsShortStates().build());
    // Each entry pairs a seed name with one ObjectBlockFault value.
    const std::pair<const char*, ObjectBlockFault> faults[] = {
        {"length-zero", ObjectBlockFault::RecordLengthZero},
        {"length-negative", ObjectBlockFault::RecordLengthNegative},
        {"length-past-end", ObjectBlockFault::RecordLengthPastEnd},
        {"count-beyond", ObjectBlockFault::CountBeyondData},
        {"area-outside", ObjectBlockFault::StringAreaOutside},
        {"name-outside", ObjectBlockFault::NameOffsetOutside},
        {"param-outside", ObjectBlockFault::ParamOffsetOutside},
        {"unterminated", ObjectBlockFault::UnterminatedString},
        {"list-past-record", ObjectBlockFault::ListPastRecord},
    };
    // Every fault starts from a fresh seedBlock(true), and 2 is passed as fault's second argument.
    for (const auto& [name, fault] : faults)
        sink.add(name, seedBlock(true).fault(fault, 2).build());
}
