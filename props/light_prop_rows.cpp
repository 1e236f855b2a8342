// The light props' factory rows, each with its class's constructor arguments.
#include "props/light_prop_rows.h"

#include "objects/object_factory.h"
#include "props/ice_props.h"
#include "props/light_props.h"
#include "props/signal_fire.h"
#include "props/water_props.h"
#include "script/game_vars.h"

namespace {

// One factory per torch kind, so each row is a plain function that passes its kind to Torch.
template <int Kind>
GameObject* makeTorch(const Vec3& p, int16_t, ObjectParams a) {
    return createPooledObject<Torch>(&p, a, Kind);
}

} // namespace

void registerLightPropRows(ObjectClassRegistry& registry) {
    // The heading is not used by any of them.
    registry.add("Torch", makeTorch<TorchWall>);
    registry.add("Campfire", makeTorch<TorchCampfire>);
    registry.add("Firepot", makeTorch<TorchFirepot>);
    registry.add("Firepot2", makeTorch<TorchFirepot2>);
    registry.add("OilLamp", makeTorch<TorchOilLamp>);
    // Candle and Candle2 both build the Candle class, with kinds 0 and 1; Candle3 builds the
    // separate Candle2 class.
    registry.add("Candle", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        return createPooledObject<Candle>(&p, 0);
    });
    registry.add("Candle2", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        return createPooledObject<Candle>(&p, 1);
    });
    registry.add("Candle3", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        return createPooledObject<Candle2>(&p);
    });
    // The candle, lantern, lamp and signal fire rows ignore both the heading and the level params.
    registry.add("Lantern", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        return createPooledObject<Lantern>(&p);
    });
    registry.add("Lamp", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        return createPooledObject<Lamp>(&p);
    });
    registry.add("SignalFire", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        return createPooledObject<SignalFire>(&p);
    });
    // Both tubes build WaterTank and differ only in the lump, model and texture names. The tanks,
    // the spout and the ice take the heading.
    registry.add("BTube", [](const Vec3& p, int16_t h, ObjectParams) -> GameObject* {
        return createPooledObject<WaterTank>(&p, h, "btube.lmp", "glasstube_blue.vif", "glasstube_blue.tex");
    });
    registry.add("GTube", [](const Vec3& p, int16_t h, ObjectParams) -> GameObject* {
        return createPooledObject<WaterTank>(&p, h, "gtube.lmp", "glasstube_green.vif", "glasstube_green.tex");
    });
    registry.add("WaterSpout", [](const Vec3& p, int16_t h, ObjectParams) -> GameObject* {
        return createPooledObject<WaterSpout>(&p, h);
    });
    // Once the sheet is broken a level holds none: the row makes nothing.
    registry.add("Ice", [](const Vec3& p, int16_t h, ObjectParams) -> GameObject* {
        // Read each time the row runs, so the variable's value at level build decides whether an
        // Ice exists.
        if (getGameVar("iceSheetBroken")) return nullptr;
        return createPooledObject<Ice>(&p, h);
    });
}
