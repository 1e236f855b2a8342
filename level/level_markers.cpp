/*
 * Places the heroes' start point and sets the character lighting from markers in a level. Player1
 * fills playerStart according to startPointState: a first or default marker places both heroes,
 * with an offset and a turn for two players, and a marker whose from parameter names the previous
 * level overrides that unless a recall placed them. The light markers turn their own position into
 * light channels or a direction in characterLight. registerMarkerRows binds each marker's class
 * name to a factory that builds it from the pool.
 */
#include "level/level_markers.h"

#include "play/play_state.h"
#include "play/player_count.h"
#include "level/level_arrival.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"

#include <cmath>
#include <cstring>

PlayerStart playerStart[2] = {};
uint8_t startPointState = 0;

namespace {

// Two-player start: the first hero moves −20 and the second +20 on x and y, and the second turns
// by 8000 angle units.
constexpr float kTwoPlayerOffset = 20.0f;
constexpr int16_t kSecondPlayerTurn = 8000;

void placeBoth(const Vec3& position, int16_t heading) {
    for (PlayerStart& start : playerStart) start = {position, heading};
}

// A channel from a marker coordinate: half of it, truncated. Clamped on purpose: a byte
// would wrap coordinates of 512 and more or of -2 and less.
int32_t channel(float coordinate) {
    // Example: 100.9 gives 50, 600 gives 255, and −3 gives 0.
    const float half = std::trunc(coordinate * 0.5f);
    if (!(half > 0.0f)) return 0;  // NaN too
    return half >= 255.0f ? 255 : int32_t(half);
}

void setChannels(int32_t* out, const Vec3& position) {
    out[0] = channel(position.x);
    out[1] = channel(position.y);
    out[2] = channel(position.z);
}

} // namespace

Player1::Player1(const Vec3* pos, int16_t startHeading, ObjectParams objectParams)
    : GameObject(pos, nullptr, objectParams) {
    flags |= kMarkerFlags;
    heading = startHeading;
    // State 3 leaves the start point alone.
    if (startPointState == 3) return;
    const char* from = findParam(params, "from");
    // The first marker (state 0) places both heroes; later ones only if the default parameter is
    // non-zero while state is 1.
    if (startPointState == 0 || (startPointState == 1 && getIntParam("default") != 0)) {
        placeBoth(position, heading);
        if (playerCount == 2) {
            playerStart[1].heading = int16_t(heading + kSecondPlayerTurn);
            playerStart[0].position.x -= kTwoPlayerOffset;
            playerStart[0].position.y -= kTwoPlayerOffset;
            playerStart[1].position.x += kTwoPlayerOffset;
            playerStart[1].position.y += kTwoPlayerOffset;
        }
        startPointState = 1;
    }
    // A from match places both heroes at the same point and heading without the two-player offset,
    // and is skipped after a recall; a later match overwrites an earlier one.
    if (from && std::strcmp(from, previousLevelName) == 0 && !recallArrival) {
        placeBoth(position, heading);
        startPointState = 2;
    }
}

charAmbient_Light::charAmbient_Light(const Vec3* pos) : GameObject(pos, nullptr, nullptr) {
    flags |= kMarkerFlags;
    setChannels(characterLight.ambient, position);
}

charDirectional_Light::charDirectional_Light(const Vec3* pos)
    : GameObject(pos, nullptr, nullptr) {
    flags |= kMarkerFlags;
    setChannels(characterLight.directional, position);
}

charDirectional_LightD::charDirectional_LightD(const Vec3* pos)
    : GameObject(pos, nullptr, nullptr) {
    flags |= kMarkerFlags;
    // The marker's position is stored unchanged as the light direction.
    characterLight.direction = position;
}

void registerMarkerRows(ObjectClassRegistry& registry) {
    registry.add("charAmbient_Light", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        return createPooledObject<charAmbient_Light>(&p);
    });
    registry.add("charDirectional_Light",
                 [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
                     return createPooledObject<charDirectional_Light>(&p);
                 });
    registry.add("charDirectional_LightD",
                 [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
                     return createPooledObject<charDirectional_LightD>(&p);
                 });
    // Only Player1 passes the row's heading and parameters on; the light factories ignore them.
    registry.add("Player1", [](const Vec3& p, int16_t heading, ObjectParams params)
                                -> GameObject* {
        return createPooledObject<Player1>(&p, heading, params);
    });
}
