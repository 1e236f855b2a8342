// Seeds for the crate state target: states written by the crate itself, and damaged ones.
#include "props/push_physics_prop.h"
#include "tests/support/registry.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// A state as writeCrateState lays it out, varying only the half size and the spin about z; the
// orientation is a unit quaternion (0.3827² + 0.9239² = 1), and the buffer is sized
// kCrateStateSize before the writer fills it.
std::vector<uint8_t> stateBytes(float half, float spin) {
    CrateState s{};
    s.halfSize = half;
    s.lumpName = 0;
    s.modelName = 13;
    s.textureName = -1;
    s.centre = Vec3{10, 20, 24};
    s.orientation = Quat{0, 0, 0.38268343f, 0.92387953f};
    s.momentum = Vec3{0.5f, 0, -0.2f};
    s.angularMomentum = Vec3{0, 0, spin};
    std::vector<uint8_t> out(kCrateStateSize);
    writeCrateState(out.data(), s);
    return out;
}

} // namespace

KRUX_FUZZ_SEEDS(crate_state) {
    sink.add("large", stateBytes(24.0f, 0.0f));
    sink.add("small_spinning", stateBytes(15.0f, 0.5f));
    sink.add("zero_half", stateBytes(0.0f, 0.0f));
    sink.add("nan_half", stateBytes(std::numeric_limits<float>::quiet_NaN(), 0.0f));
    sink.add("tiny_half", stateBytes(1e-30f, 0.0f));
    std::vector<uint8_t> cut = stateBytes(24.0f, 0.0f);
    // The state is at least 44 bytes, since the loop below writes up to byte 43, so keeping 40
    // cuts it inside the record.
    cut.resize(40);
    sink.add("cut", cut);
    std::vector<uint8_t> zeroQuat = stateBytes(15.0f, 0.0f);
    // Clears 16 bytes, 28 through 43, room for four floats, which the seed names as the
    // orientation.
    for (int i = 28; i < 44; ++i) zeroQuat[size_t(i)] = 0;
    sink.add("zero_orientation", zeroQuat);
}
