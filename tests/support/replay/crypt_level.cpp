/*
 * Lays out the crypt's floor and well with cryptWorld, then cryptLevel wraps that world with its
 * objects' block records. placed() sets only x, y and heading, so each record's height is set
 * afterwards from the floor it stands on.
 */
#include "tests/support/replay/crypt_level.h"

#include <cmath>

namespace testsupport::replay {

WorldBuilder cryptWorld() {
    WorldBuilder b;
    for (int ty = 0; ty < 6; ++ty)
        for (int tx = 0; tx < 8; ++tx) {
            const float x0 = tx * 160.0f, y0 = ty * 160.0f;
            // The tile's west edge picks the floor: tx 0..2 (x0 up to 320) take 12, and tx 3..7
            // (x0 from 480) take 13.
            const int height = x0 < kCryptOrbRest.x ? int(kCryptWestFloor) : int(kCryptEastFloor);
            WorldTile t = flatTile(x0, y0, x0 + 160, y0 + 160, height);
            // The orb's well.
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c)
                    if (std::fabs(x0 + 4.0f * c - kCryptOrbRest.x) <= 16.0f &&
                        std::fabs(y0 + 4.0f * r - kCryptOrbRest.y) <= 16.0f)
                        t.at(c, r) = heightSample(0);
            b.addTile(t);
        }
    return b;
}

ReplayLevel cryptLevel() {
    ReplayLevel level;
    level.name = "crypt2";
    level.world = cryptWorld();
    ObjectBlockRecord orb = placed("Orb", kCryptOrbRest.x, kCryptOrbRest.y, 0, {"callName=orb"});
    orb.z = kCryptOrbRest.z;
    ObjectBlockRecord field = placed("ForceField", 100, 480, 0, {"callName=orbBlocker"});
    field.z = kCryptWestFloor;
    ObjectBlockRecord timer = placed("Timer", 480, 900, 0, {"callName=orbTimer", "time=2", "action=!*orbBlocker"});
    timer.z = kCryptEastFloor;
    ObjectBlockRecord buried = placed("Zombie", 200, 800, 0, {"buried=1"});
    ObjectBlockRecord corner = placed("Zombie", 120, 120, 8192, {"type=1"});
    ObjectBlockRecord far = placed("Zombie", 1240, 480, -16384);
    // Both stand west of x = 480, at x 200 and 120, while far, at 1240, stands on the east floor.
    for (ObjectBlockRecord* z : {&buried, &corner}) z->z = kCryptWestFloor;
    far.z = kCryptEastFloor;
    level.objects.record(orb).record(field).record(timer).record(buried).record(corner).record(far);
    return level;
}

} // namespace testsupport::replay
