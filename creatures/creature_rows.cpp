// The level classes of the creature family.
#include "creatures/creature_rows.h"

#include "creatures/ambient_rat.h"
#include "creatures/beholder.h"
#include "creatures/bugbear.h"
#include "creatures/bulette.h"
#include "creatures/cat.h"
#include "creatures/displacer_beast.h"
#include "creatures/dragon.h"
#include "creatures/fire_elemental.h"
#include "creatures/frost_giant.h"
#include "creatures/gargoyle.h"
#include "creatures/gel_cube.h"
#include "creatures/drow_female.h"
#include "creatures/drow_male.h"
#include "creatures/drow_rider.h"
#include "creatures/ghost_male.h"
#include "creatures/gas_spore.h"
#include "creatures/giant_rat.h"
#include "creatures/golems.h"
#include "creatures/gnoll.h"
#include "creatures/karne.h"
#include "creatures/kobold.h"
#include "creatures/kobold_shaman.h"
#include "creatures/lizardman.h"
#include "creatures/eldrith.h"
#include "creatures/lroderora.h"
#include "creatures/orb.h"
#include "creatures/minotaur.h"
#include "creatures/ogre.h"
#include "creatures/skeleton.h"
#include "creatures/sessth.h"
#include "creatures/slime.h"
#include "creatures/spider.h"
#include "creatures/thief.h"
#include "creatures/umberhulk.h"
#include "creatures/wisp.h"
#include "creatures/wolf.h"
#include "creatures/zombie.h"
#include "creatures/yeti.h"
#include "objects/object_factory.h"

namespace {

// Adapts createPooledObject to the factory's constructor signature by passing the position's
// address, the heading and the level parameters through.
template <class T>
GameObject* make(const Vec3& position, int16_t heading, ObjectParams params) {
    return createPooledObject<T>(&position, heading, params);
}

} // namespace

// Binds each level object class name to the constructor of its creature class; a level object is
// built by this family only when its name matches one of these strings exactly. Each name maps to
// a distinct class, as with the five golem kinds. The registry is handed in by the caller, so
// these rows sit beside the rows of other families in that registry.
void registerCreatureRows(ObjectClassRegistry& registry) {
    registry.add("BugBear", make<BugBear>);
    registry.add("Gnoll", make<Gnoll>);
    registry.add("Minotaur", make<Minotaur>);
    registry.add("Umberhulk", make<Umberhulk>);
    registry.add("Spider", make<Spider>);
    registry.add("Ogre", make<Ogre>);
    registry.add("Yeti", make<Yeti>);
    registry.add("FrostGiant", make<FrostGiant>);
    registry.add("Dragon", make<Dragon>);
    registry.add("Skeleton", make<Skeleton>);
    registry.add("AmbientRat", make<AmbientRat>);
    registry.add("GiantRat", make<GiantRat>);
    registry.add("Slime", make<Slime>);
    registry.add("SmallSpider", make<SmallSpider>);
    registry.add("FireElemental", make<FireElemental>);
    registry.add("Gargoyle", make<Gargoyle>);
    registry.add("Sessth", make<Sessth>);
    registry.add("GelCube", make<GelCube>);
    registry.add("DisplacerBeast", make<DisplacerBeast>);
    registry.add("Cat", make<Cat>);
    registry.add("Kobold", make<Kobold>);
    registry.add("KoboldShaman", make<KoboldShaman>);
    registry.add("Lizardman", make<Lizardman>);
    registry.add("Lroderora", make<Lroderora>);
    registry.add("Bulette", make<Bulette>);
    registry.add("DrowFemale", make<DrowFemale>);
    registry.add("DrowMale", make<DrowMale>);
    registry.add("DrowRider", make<DrowRider>);
    registry.add("BlackSteelGolem", make<BlackSteelGolem>);
    registry.add("BrassGolem", make<BrassGolem>);
    registry.add("BronzeGolem", make<BronzeGolem>);
    registry.add("OnyxGolem", make<OnyxGolem>);
    registry.add("SteelGolem", make<SteelGolem>);
    registry.add("GhostMale", make<GhostMale>);
    registry.add("Eldrith", make<Eldrith>);
    registry.add("Beholder", make<Beholder>);
    registry.add("GasSpore", make<GasSpore>);
    registry.add("Karne", make<Karne>);
    registry.add("Orb", make<Orb>);
    registry.add("Thief", make<Thief>);
    registry.add("Wisp", make<Wisp>);
    registry.add("Wolf", make<Wolf>);
    registry.add("Zombie", make<Zombie>);
}
