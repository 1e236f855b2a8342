// The sample level's objects: two start points, the three character light markers, the
// swaying box (level_models.cpp), one monster of each class (creatures.cpp; the later classes,
// the drow, golems and a ghost among them,
// stand far from the start, asleep in their slow buckets), a kobold pack (one of each kind)
// beside a powder keg far to the south-east, two passers-by, a guard and a talking
// bartender north of the start, a save crystal, the level props (level_props.cpp): a trigger
// with its holder, a push trigger, a chest, a barrel, a powder keg and a tree, a torch, a camp
// fire, a candle, a lamp, a steam vent and a green glass tube, and on the world parts of
// level_world.cpp a wall switch that opens a swinging door, a lever that drops the first
// platform of a small platform maze, and the maze; a force field behind a second switch, a
// weapon rack and an arrow shooter.
#include "tests/support/object_block_builder.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_script.h"

namespace {

testsupport::ObjectBlockRecord sampleMarker(const char* name, float x, float y, float z,
                                            int16_t heading,
                                            std::vector<std::optional<std::string>> params) {
    testsupport::ObjectBlockRecord r;
    r.className = name;
    r.x = x;
    r.y = y;
    r.z = z;
    r.heading = heading;
    r.params = std::move(params);
    return r;
}

} // namespace

KRUX_SAMPLE_LUMP(level_objects, testsupport::kSampleLevelLump) {
    testsupport::ObjectBlockBuilder b;
    b.record(sampleMarker("Player1", 0, 0, 0, 0, {"default=1"}))
        .record(sampleMarker("Player1", 256, -128, 0, 16384, {"from=tower"}))
        .record(sampleMarker("charAmbient_Light", 80, 80, 96, 0, {}))
        .record(sampleMarker("charDirectional_Light", 160, 150, 140, 0, {}))
        .record(sampleMarker("charDirectional_LightD", 1, -1, 1.2f, 0, {})) // from behind the first view
        .record(sampleMarker("UserParamProp", 96, -64, 0, 8192,
                             {"lump=tutor.lmp", "model=sample_box.vif", "texture=sample_box.tex",
                              "anim=sample_box_sway.anm"}))
        .record(sampleMarker("BugBear", 400, 200, 0, -32768, {}))
        .record(sampleMarker("Gnoll", 420, -200, 0, -32768, {"type=1"}))
        .record(sampleMarker("Umberhulk", 600, 0, 0, -32768, {}))
        .record(sampleMarker("Minotaur", -500, -500, 0, 0, {}))
        .record(sampleMarker("Spider", -400, -560, 0, 0, {}))
        .record(sampleMarker("SmallSpider", -300, -600, 0, 0, {}))
        .record(sampleMarker("Ogre", -600, -400, 0, 0, {"type=1"}))
        .record(sampleMarker("Yeti", -200, -650, 0, 0, {}))
        .record(sampleMarker("Skeleton", -650, -300, 0, 0, {"type=1"}))
        .record(sampleMarker("AmbientRat", -450, -650, 0, 0, {}))
        .record(sampleMarker("GiantRat", -550, -700, 0, 0, {}))
        .record(sampleMarker("Slime", -650, -150, 0, 0, {}))
        .record(sampleMarker("Kobold", 700, -520, 0, -16384, {"type=0"}))
        .record(sampleMarker("Kobold", 760, -580, 0, -16384, {"type=1"}))
        .record(sampleMarker("Kobold", 820, -500, 0, -16384, {"type=2"}))
        .record(sampleMarker("PowderKeg", 640, -440, 0, 0, {}))
        .record(sampleMarker("GelCube", -800, -300, 0, 0, {}))
        .record(sampleMarker("DisplacerBeast", -800, -450, 0, 0, {}))
        .record(sampleMarker("Cat", -800, -600, 0, 0, {}))
        .record(sampleMarker("FrostGiant", -950, -300, 0, 0, {}))
        .record(sampleMarker("Bulette", -800, -750, 0, 0, {"type=1"}))
        // The drow, the golems and a ghost, far to the south-east.
        .record(sampleMarker("DrowFemale", 900, -300, 0, -32768, {}))
        .record(sampleMarker("DrowMale", 960, -360, 0, -32768, {"type=1"}))
        .record(sampleMarker("DrowMale", 1020, -300, 0, -32768, {}))
        .record(sampleMarker("DrowRider", 1100, -400, 0, -32768, {"type=1"}))
        .record(sampleMarker("BlackSteelGolem", 900, -500, 0, 16384, {}))
        .record(sampleMarker("BrassGolem", 980, -560, 0, 16384, {}))
        .record(sampleMarker("BronzeGolem", 1060, -560, 0, 16384, {}))
        .record(sampleMarker("OnyxGolem", 1140, -500, 0, 16384, {}))
        .record(sampleMarker("SteelGolem", 1220, -600, 0, 16384, {}))
        .record(sampleMarker("GhostMale", 1000, -200, 0, 0, {}))
        .record(sampleMarker("Beholder", -950, -600, 0, 0, {"wait=1"}))
        .record(sampleMarker("TownFemale1", 300, 500, 0, 0, {}))
        .record(sampleMarker("TownMale1", 380, 540, 0, 0, {}))
        .record(sampleMarker("Guard", 240, 620, 0, 0, {}))
        .record(sampleMarker("Bartender", 160, 440, 0, -16384,
                             {"dialogName=Gorm", "dialogScript=talkGorm", "callName=gorm"}))
        .record(sampleMarker("SaveCrystal", 160, -96, 0, 8192, {}))
        .record(sampleMarker("Trigger", 20, 100, 0, 0, {"w=60", "h=60", "t=#tutorTriggerText"}))
        .record(sampleMarker("TriggerParams", 50, 70, 0, 0, {"action=#tutorTriggerAction"}))
        .record(sampleMarker("PushTrigger", 100, 20, 0, 0, {"message=PullLever", "action=#tutorLever"}))
        .record(sampleMarker("Chest", 130, 40, 0, 16384, {"gold=3"}))
        .record(sampleMarker("Barrel", 60, 130, 0, 0, {}))
        .record(sampleMarker("PowderKeg", 130, 130, 0, 0, {}))
        .record(sampleMarker("Tree", 30, 145, 0, 0, {}))
        .record(sampleMarker("Switch", -40, 0, 0, 0, {"callName=tutorSwitch", "action=*tutorDoor"}))
        .record(sampleMarker("DoorSwing", -200, 0, 0, 0, {"callName=tutorDoor"}))
        .record(sampleMarker("Lever", -100, -150, 0, 16384, {"action=*tutorMazeStart"}))
        // The traps: a force field on from the start that the second switch turns off (both
        // far from the start, out of the hum's hearing), a weapon rack and, also far from the
        // start, an arrow shooter.
        .record(sampleMarker("Switch", -1000, -900, 0, 0, {"callName=tutorFieldSwitch", "action=!*tutorField"}))
        .record(sampleMarker("ForceField", -1080, -900, 0, 0, {"startOn=1", "callName=tutorField"}))
        .record(sampleMarker("WeaponRack", 200, -250, 0, 0, {}))
        .record(sampleMarker("arrowShooter", 700, -700, 0, 0, {}))
        // The lights, a steam vent far from the start (out of its hiss's hearing) and a tube.
        .record(sampleMarker("Torch", -40, 60, 72, 0, {}))
        .record(sampleMarker("Campfire", 200, 120, 0, 0, {}))
        // The way back to the halls, on the raised floor beyond the camp fire between two torches.
        .record(sampleMarker("Trigger", 250, 110, 0, 0, {"w=60", "h=60", "t=+halls"}))
        .record(sampleMarker("Torch", 240, 40, 40, 0, {}))
        .record(sampleMarker("Torch", 320, 110, 40, 0, {}))
        .record(sampleMarker("Candle", 170, -20, 30, 0, {}))
        .record(sampleMarker("Lamp", 60, -40, 110, 0, {}))
        .record(sampleMarker("Steam", 900, -900, 10, 16384, {"30,90"}))
        .record(sampleMarker("GTube", 220, -60, 0, 0, {}));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            std::vector<std::optional<std::string>> params;
            if (row == 0 && column == 0) params.push_back("callName=tutorMazeStart");
            if (row == 1 && column == 2) params.push_back("goal=1");
            b.record(sampleMarker("FallPlatformMaze", -500.0f + 100.0f * column, 300.0f + 100.0f * row,
                                  0, 0, params));
        }
    lump.add("objects.ob", b.build());
}
