#include "tests/support/replay/replay.h"

#include "camera/camera.h"
#include "creatures/creature.h"
#include "engine/demon.h"
#include "engine/math/gamerandom.h"
#include "save/load_save_task.h"
#include "play/front_end_state.h"
#include "game/game_main.h"
#include "game/loading_screen.h"
#include "game/play_loop.h"
#include "game/level_loader.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "props/weather.h"
#include "render/world_draw.h"
#include "objects/path_search.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#ifndef KRUX_REPLAY_DIR
#define KRUX_REPLAY_DIR "tests/data/replays"
#endif

namespace testsupport::replay {

bool updateGolden = false;

namespace {

ReplaySeams activeSeams;

void applySeams(LevelParams& row) {
    row.levelGrade = activeSeams.levelGrade;
    row.levelFlags = activeSeams.levelFlags;
}

void appendf(std::string& out, const char* format, auto... values) {
    char text[128];
    const int n = std::snprintf(text, sizeof text, format, values...);
    if (n > 0) out.append(text, std::min(size_t(n), sizeof text - 1));
}

// The name of a clip among the object's own asset rows; its length when it is not one of them.
std::string clipName(const GameObject& o, const uint8_t* clip) {
    if (!clip) return "-";
    if (o.assets && o.assets[0].name)
        for (const AssetTableRow* row = o.assets + 1; row->name; ++row)
            if (row->data == clip) return row->name;
    return "clip";
}

void describeObject(GameObject* o, void* context) {
    auto& lines = *static_cast<std::vector<std::string>*>(context);
    std::string s = o->className() ? o->className() : "?";
    appendf(s, " at %.9g,%.9g,%.9g h%d f%08x", double(o->position.x), double(o->position.y),
            double(o->position.z), int(o->heading), unsigned(o->flags));
    if (o->flags & IsCreature) {
        const auto* c = static_cast<const Creature*>(o);
        appendf(s, " s%d hp%d", int(c->aiState), int(c->hitPoints));
        for (int i = 0; i < c->anim.count; ++i) {
            const AnimChannel& ch = c->anim.channels[i];
            s += ' ';
            s += clipName(*o, ch.clip);
            appendf(s, "@%.9g/%x", double(ch.time), unsigned(ch.flags));
        }
    }
    lines.push_back(std::move(s));
}

uint64_t fnv1a(const std::string& text, uint64_t h = 14695981039346656037ull) {
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

WorldBuilder replayWorld() {
    WorldBuilder b;
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            WorldTile t = flatTile(tx * 160.0f, ty * 160.0f, tx * 160.0f + 160, ty * 160.0f + 160, 0);
            if (tx == 2 && ty == 1) {
                // A wall line down column 20: x = 400, y 160..320.
                for (int r = 0; r < t.rows; ++r) t.at(20, r) = heightSample(0, 1);
                t.flags = 0x4;
            }
            b.addTile(t);
        }
    WorldObjectDesc water;
    water.kind = WorldObjectDesc::Water;
    // Its surface (the box's min z, which the water probes report) stands 30 above the floor.
    water.boxMin[0] = 480, water.boxMin[1] = 480, water.boxMin[2] = 30;
    water.boxMax[0] = 640, water.boxMax[1] = 640, water.boxMax[2] = 32;
    water.position[0] = water.position[1] = 560 * 4, water.position[2] = 30 * 4;
    b.addObject(water);
    return b;
}

std::vector<uint8_t> replayArchive(const ReplayLevel& level) {
    LumpEntries extra = level.extra;
    extra.emplace_back("objects.ob", level.savedObjects.empty() ? level.objects.build() : level.savedObjects);
    return levelGob(level.name, level.world.build().bytes, extra, level.moreLumps);
}

ObjectBlockRecord placed(const std::string& className, float x, float y, int16_t heading,
                         std::vector<std::optional<std::string>> params) {
    ObjectBlockRecord r;
    r.className = className;
    r.x = x;
    r.y = y;
    r.heading = heading;
    r.params = std::move(params);
    return r;
}

ReplaySeams levelSeams(const std::string& name) {
    ReplaySeams seams;
    const LevelParams& row = findLevelParams(name.c_str());
    seams.levelGrade = row.levelGrade;
    seams.levelFlags = row.levelFlags;
    return seams;
}

bool enterReplayLevel(const std::string& name, const ReplaySeams& seams, ReplayHeroes heroes) {
    activeSeams = seams;
    setLevelParamsSeam(applySeams);
    // As the game's start-up installs them: a level whose row names weather gets its weather,
    // and the camera's death countdown opens the death menu.
    levelWeatherMaker = createWeather;
    installCameraHooks();
    difficulty = seams.difficulty;
    playerCount = seams.playerCount;
    gameSeed = seams.seed;
    gameTick = 0;
    float hitPoints[2];
    for (int i = 0; i < 2; ++i) {
        hitPoints[i] = playerRecords[i].hitPoints;
        // A record without hit points gets no hero from the level change.
        if (heroes == ReplayHeroes::Scripted) playerRecords[i].hitPoints = 0;
    }
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", name.c_str());
    // Replays draw nothing: a movie of the level change (the act's into "cuttown") shows no
    // frame, as when the game is quitting, and the rest of the change runs as in play.
    const uint8_t running = runningFlag.exchange(0);
    const int32_t operation = loadSaveState, step = loadSaveStep, player = requestingPlayer, chosen = browserDone;
    const bool ok = changeLevel();
    runningFlag = running;
    stopLoadingScreen();
    // The camera settles on a level without heroes when they are scripted: its death
    // countdown runs out and opens the death menu, which a replay's game has no use for.
    // The operation that ran before (a load that asked for this level) goes on.
    if (heroes == ReplayHeroes::Scripted && loadSaveState == kLoadSaveDeathMenu && operation != kLoadSaveDeathMenu) {
        loadSaveState = operation;
        loadSaveStep = step;
        requestingPlayer = player;
        browserDone = chosen;
        deathCountdown = kDeathCountdownFrames;
    }
    for (int i = 0; i < 2; ++i) playerRecords[i].hitPoints = hitPoints[i];
    gameTick = 0;
    return ok;
}

void leaveReplayLevel() {
    soundHoldFrames = combatLockFrames = 0;
    stopLoadingScreen();
    closeLoadingScreenThread();
    resetLevelState(1);
    setLevelParamsSeam(nullptr);
}

void runReplayFrame() {
    // The camera frames the heroes: the view focus point is their middle.
    Vec3 sum{0, 0, 0};
    int heroes = 0;
    for (int i = 0; i < 2; ++i)
        if (const Player* p = playerRecords[i].player) {
            const GameObject* o = p;
            sum.x += o->position.x, sum.y += o->position.y, sum.z += o->position.z;
            ++heroes;
        }
    if (heroes) viewFocusPoint = Vec3{sum.x / float(heroes), sum.y / float(heroes), sum.z / float(heroes)};
    runLogicPass();
    ++gameTick;
    runPathSearches();
    // The frame counters the play loop runs down (the hold on sounds after a level change).
    if (soundHoldFrames) --soundHoldFrames;
    if (combatLockFrames) --combatLockFrames;
}

void runDrawnReplayFrame() {
    camera();
    runReplayFrame();
    drawWorld();
    drawObjects();
    drawDeferredObjects();
    flushDeferredWorldObjects();
}

uint64_t hashGameState(std::string* values) {
    std::vector<std::string> lines;
    forEachObject(describeObject, &lines);
    // Values only: the order the objects happen to be linked in is not part of the state.
    std::sort(lines.begin(), lines.end());
    std::string text;
    appendf(text, "tick %d seed %08x\n", int(gameTick), unsigned(gameSeed));
    for (int i = 0; i < 2; ++i) {
        const PlayerRecord& r = playerRecords[i];
        appendf(text, "record %d hp %.9g xp %d level %d gold %d\n", i, double(r.hitPoints),
                int(r.experience), int(r.level), int(r.gold));
    }
    for (const std::string& line : lines) text += line + "\n";
    if (values) *values = text;
    return fnv1a(text);
}

void ReplayRecorder::afterFrame(int32_t frame) {
    if (every_ <= 0 || frame % every_ != 0) return;
    FrameHash h{frame, 0, {}};
    h.hash = hashGameState(&h.values);
    hashes_.push_back(std::move(h));
}

std::string goldenPath(const std::string& name) { return std::string(KRUX_REPLAY_DIR) + "/" + name + ".txt"; }

std::string checkGolden(const std::string& name, const std::vector<FrameHash>& hashes) {
    const std::string path = goldenPath(name);
    if (updateGolden) {
        std::ofstream out(path, std::ios::trunc);
        out << "# replay " << name << ": frame and state hash (rewrite with --update-golden)\n";
        for (const FrameHash& h : hashes) {
            char line[40];
            std::snprintf(line, sizeof line, "%d %016llx\n", int(h.frame), static_cast<unsigned long long>(h.hash));
            out << line;
        }
        return out ? std::string() : "cannot write " + path;
    }
    std::ifstream in(path);
    if (!in) return "no golden list " + path + " (run the test with --update-golden to write it)";
    std::vector<std::pair<int32_t, uint64_t>> golden;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int32_t frame = 0;
        std::string hex;
        if (!(fields >> frame >> hex)) return "unreadable line in " + path + ": " + line;
        golden.emplace_back(frame, std::stoull(hex, nullptr, 16));
    }
    const size_t n = std::max(golden.size(), hashes.size());
    for (size_t i = 0; i < n; ++i) {
        if (i < golden.size() && i < hashes.size() && golden[i].first == hashes[i].frame &&
            golden[i].second == hashes[i].hash)
            continue;
        char head[200];
        if (i >= hashes.size()) {
            std::snprintf(head, sizeof head, "replay %s: the run ended before golden frame %d", name.c_str(),
                          int(golden[i].first));
            return head;
        }
        if (i >= golden.size()) {
            std::snprintf(head, sizeof head, "replay %s: frame %d is past the golden list's end", name.c_str(),
                          int(hashes[i].frame));
        } else {
            std::snprintf(head, sizeof head, "replay %s: first differing frame %d (golden %d %016llx, run %016llx)",
                          name.c_str(), int(hashes[i].frame), int(golden[i].first),
                          static_cast<unsigned long long>(golden[i].second),
                          static_cast<unsigned long long>(hashes[i].hash));
        }
        return std::string(head) + "; the run's values there:\n" + hashes[i].values;
    }
    return {};
}

} // namespace testsupport::replay
