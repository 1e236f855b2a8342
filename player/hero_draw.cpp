// How a hero is drawn: the gates that hide it, the heal pulse and entry brightening of its
// light, the body through the creature draw, then hair and every equipped piece (armour from
// the streaming slots, weapons and shields from the equipment model table), and the glow of
// the hands while a spell is held.
#include "player/player.h"

#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "player/armor_stream.h"
#include "player/equipment_models.h"
#include "player/hero_assets.h"
#include "player/hero_world.h"
#include "player/item_values.h"
#include "player/items.h"
#include "player/player_record.h"
#include "play/shop_state.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "render/vif_model.h"
#include "script/conversation.h"
#include "script/script_threads.h"
#include "script/story_globals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The heal pulse of each player: its intensity and phase.
struct HealPulse {
    int32_t intensity;
    int16_t phase;
};
HealPulse healPulse[2] = {};

PlayerRecord& recordOf(const Player& hero) {
    return playerRecords[std::clamp(hero.playerIndex, 0, 1)];
}

uint32_t levelFlagsNow() {
    const HeroWorldHooks& w = heroWorld();
    return w.levelFlags ? w.levelFlags() : 0;
}

int16_t clampColour(int32_t v) { return int16_t(std::clamp(v, 0, 32767)); }

// The wielded weapon of the current set is a bow.
bool wieldsBow(PlayerRecord& r) {
    const ItemInstance* w = resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), std::clamp<int>(r.currentWeaponSet, 0, 1)));
    const ItemType* t = w ? itemTypeOf(w) : nullptr;
    return t && t->category == 4;
}

// The lighting of the frame: a red pulse while a potion heals and brighter while the hero
// enters the level. True when the scene light was changed.
bool tintHero(Player& hero) {
    PlayerRecord& r = recordOf(hero);
    if (hero.flags & NotAlive) {
        r.healTime = r.manaTime = 0;
        return false;
    }
    const uint8_t* base = sceneLight.litAmbient;
    int32_t colour[4] = {base[0], base[1], base[2], base[3]};
    bool tinted = false;
    HealPulse& pulse = healPulse[std::clamp(hero.playerIndex, 0, 1)];
    if (r.healTime > 0.1f) {
        if (r.healTime >= 0.8f) pulse.intensity = std::min(pulse.intensity + 3, 60);
        else pulse.intensity = std::max(pulse.intensity - 3, 0);
        if (pulse.intensity == 0) pulse.phase = 0;
        pulse.phase = int16_t(pulse.phase + 960);
        colour[0] += std::max(0, int32_t(float(pulse.intensity) + 24.0f * sinAngle16(pulse.phase)));
        tinted = true;
    }
    if (const int32_t c = hero.spawnGrace) {
        colour[0] += 15 * c / 2;
        colour[1] += 15 * c / 2;
        colour[2] += 15 * c;
        colour[3] += 15 * c;
        tinted = true;
    }
    if (tinted) tintSceneLight(clampColour(colour[0]), clampColour(colour[1]), clampColour(colour[2]), clampColour(colour[3]));
    return tinted;
}

// The model and texture of an equipped piece (armour streams; weapons and shields come from
// the equipment model table), or false.
bool pieceModel(Player& hero, const ItemInstance& item, const ItemType& type, const uint8_t** model,
                const uint8_t** texture) {
    const int kind = armorSlotKindOf(type.kind);
    if (kind >= 0)
        return streamArmorModel(recordOf(hero).heroClass, &item, armorStreamSlot(std::clamp(hero.playerIndex, 0, 1), kind),
                                model, texture) &&
               *model && *texture;
    const EquipmentModelRow* row = equipmentModelRow(itemModelIndex(item));
    *model = row ? row->modelData : nullptr;
    *texture = row ? row->textureData : nullptr;
    return *model && *texture;
}

// A piece skinned with the hero's pose (attach index -1) or on the body's attachment point.
void drawPiece(Player& hero, const uint8_t* model, const uint8_t* texture, const Matrix43& m,
               AnimChannelStack* pose, const uint8_t* body) {
    const VifHeader view = modelView(model);
    if (!view) return;
    if (int8_t(view.data[19]) == -1) {
        const Vec3 lighting{hero.position.x, hero.position.y, hero.position.z + hero.height * 0.5f};
        drawModel(model, texture, &lighting, &m, pose, ~uint64_t(0));
    } else if (body) {
        drawAttachedModel(model, texture, body);
    }
}

} // namespace

// The parts of the body the worn pieces cover (each piece's default hidden mask names them),
// and the hair's unless a streamed helmet replaces it.
uint64_t Player::equipmentBodyMask() {
    uint64_t mask = ~uint64_t(0);
    PlayerRecord& r = recordOf(*this);
    if (r.heroClass > 2) return mask;
    const bool peaceful = (levelFlagsNow() & kLevelPeaceful) != 0;
    const bool bow = wieldsBow(r);
    for (int s = kEquipSlots - 1; s >= 0; --s) {
        const ItemInstance* item = resolveItemRef(&r, r.equipment[s]);
        const ItemType* t = item ? itemTypeOf(item) : nullptr;
        if (!t || (s == KindShield && bow) || t->kind == KindQuiver || t->kind == KindRing ||
            t->kind == KindSecondRing || t->kind == KindAmulet || (peaceful && t->kind <= KindShield))
            continue;
        const uint8_t *model, *texture;
        if (pieceModel(*this, *item, *t, &model, &texture))
            if (const VifHeader view = modelView(model)) mask &= ~vifHiddenMask(view);
    }
    return mask;
}

void Player::drawHeroModel(float glow, const Matrix43* matrix, AnimChannelStack* pose) {
    PlayerRecord& r = recordOf(*this);
    const int p = std::clamp(playerIndex, 0, 1);
    const uint8_t* body = heroClip(kHeroModelRow);
    AnimChannelStack* holder = pose ? pose : &anim;
    Matrix43 m{};
    if (matrix) {
        m = *matrix;
    } else {
        const float c = cosAngle16(heading), s = sinAngle16(heading);
        m = {{{-s, c, 0}, {-c, -s, 0}, {0, 0, 1}, {position.x, position.y, position.z}}};
    }
    // The hair, unless a helmet has arrived to take its place.
    bool helmet = false;
    if (const ItemInstance* worn = resolveItemRef(&r, r.equipment[KindHelmet])) {
        const uint8_t *model, *texture;
        helmet = streamArmorModel(r.heroClass, worn, armorStreamSlot(p, ArmorHelmet), &model, &texture) && model;
    }
    if (!helmet && r.heroClass <= 2) {
        const uint8_t* hair = heroClip(kHeroHairRow);
        const uint8_t* hairTexture = heroClip(kHeroHairTextureRow);
        if (hair && hairTexture) drawPiece(*this, hair, hairTexture, m, holder, body);
    }
    const bool peaceful = (levelFlagsNow() & kLevelPeaceful) != 0;
    const bool bow = wieldsBow(r);
    for (int s = kEquipSlots - 1; s >= 0; --s) {
        const ItemInstance* item = resolveItemRef(&r, r.equipment[s]);
        const ItemType* t = item ? itemTypeOf(item) : nullptr;
        if (!t || (s == KindShield && bow) || t->kind == KindQuiver || t->kind == KindRing ||
            t->kind == KindSecondRing || t->kind == KindAmulet || (peaceful && t->kind <= KindShield))
            continue;
        const uint8_t *model, *texture;
        if (!pieceModel(*this, *item, *t, &model, &texture)) continue;
        setItemGlow(*item, glow);
        drawPiece(*this, model, texture, m, holder, body);
        resetModelDrawSettings();
    }
}

void Player::draw() {
    // A shop panel shows the heroes on its own stage: the world's stay hidden meanwhile.
    if (activeConversation || hidePlayersFlag || shopPanelRecent()) return;
    const HeroWorldHooks& w = heroWorld();
    const float depth = w.viewDepth ? w.viewDepth(position) : 1.0e9f;
    if (scriptOwnsCamera && depth < (std::strcmp(currentLevelName, "sigtower") == 0 ? 100.0f : 50.0f)) return;
    PlayerRecord& r = recordOf(*this);
    const uint8_t* body = heroClip(kHeroModelRow);
    if (!body) return;
    const VifHeader bodyView = modelView(body);

    if (r.heroClass == 3) {
        // The drow's equipment is part of his body: its variant sets 2 and 3 show it.
        partMask = ~vifHiddenMask(bodyView);
        for (int v : {2, 3}) {
            uint64_t show = 0, hide = 0;
            if (vifVariant(bodyView, v, &show, &hide)) partMask = (partMask | show) & ~hide;
        }
    } else {
        partMask = equipmentBodyMask();
    }

    const bool tinted = tintHero(*this);
    keepTintedLighting = 1;
    drawTinted(body, heroClip(kHeroBodyTextureRow), nullptr);
    keepTintedLighting = 0;
    if (r.heroClass <= 2) {
        const float glow = depth >= 360.0f ? 5.0f : std::max(1.0f, 5.0f - (360.0f - depth) * 0.018055556f);
        drawHeroModel(glow, nullptr, nullptr);
    }
    // The hero's own tint and the creature draw's both end here.
    (void)tinted;
    restoreSceneLightColours();
    drawHandGlows();
}

int Player::drawHandGlows() {
    const CastGlow& glow = castGlow[std::clamp(playerIndex, 0, 1)];
    if (glow.level <= 0) return 0;
    const uint8_t* body = heroClip(kHeroModelRow);
    const VifHeader view = body ? modelView(body) : VifHeader{};
    if (!view) return 0;
    const float pulse = cosAngle16(Angle16(uint32_t(gameTick - 16) * 1024u));
    int queued = 0;
    for (int hand = 0; hand < 2; ++hand) {
        Vec3 at, direction;
        attachmentPosition(view, position, heading, &anim, hand, &at, &direction, 1.0f);
        GlowSprite g{};
        g.x = at.x;
        g.y = at.y;
        g.z = at.z;
        g.size = (8000.0f + 250.0f * pulse) * 1.2f;
        g.depthBias = 5.0f;
        g.red = uint8_t(std::clamp(glow.hand[0], 0, 255));
        g.green = uint8_t(std::clamp(glow.hand[1], 0, 255));
        g.blue = uint8_t(std::clamp(glow.hand[2], 0, 255));
        g.alpha = uint8_t(std::clamp(glow.level, 0, 80));
        g.texture = requireLumpEntry("fx.lmp", "halo2.tex");
        g.flags = 0; // alpha blended
        if (!g.texture || !queueGlowSprite(g)) break; // a full list takes no more this frame
        ++queued;
    }
    return queued;
}
