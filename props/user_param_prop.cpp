// Parameter-described props: construction from the level parameters, the looping animation,
// the pulsing highlight, the prompt and the use.
#include "props/user_param_prop.h"

#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/text_table.h"
#include "play/play_state.h"
#include "objects/object_flags.h"
#include "props/prop.h"
#include "anim/anim_clip.h"
#include "render/model_shadow.h"
#include "render/model_draw.h"
#include "render/scene_light.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Every look comes from the params: the flags depend only on whether "action" is present and on
// "noCollide", and requireModelEntry is called whether or not "lump" is present.
UserParamProp::UserParamProp(const Vec3* position, int16_t headingIn, ObjectParams paramsIn)
    : GameObject(position, nullptr, paramsIn) {
    heading = headingIn;
    if (findParam(params, "action")) flags |= Usable;
    // Any nonzero integer counts as set.
    if (getIntParam("noCollide") != 0) flags |= NotSolid;
    flags |= NotAlive;
    const char* lump = findParam(params, "lump");
    const VifHeader header = requireModelEntry(lump, findParam(params, "model"));
    model = header.data;
    modelSize = header.size;
    const char* textureEntry = findParam(params, "texture");
    // A texture is loaded only when both a lump and a texture entry are named; otherwise texture
    // stays null and is passed to drawModel as null.
    texture = lump && textureEntry ? requireLumpEntry(lump, textureEntry) : nullptr;
    const char* anim = findParam(params, "anim");
    if (anim) {
        const uint8_t* clip = lump ? requireLumpEntry(lump, anim) : nullptr;
        // A missing clip is not pushed (nothing to play), but the prop still schedules.
        if (clip && animation.count < animation.capacity) {
            pushAnimationInstant(animation, clip, kAnimLoop);
            animation.flags |= 0x1;
            // The start phase is drawn at random, so copies of one prop placed together do not
            // loop in step.
            randomizeAnimationPhase(animation);
        }
        // Scheduling depends only on "anim" being named, whether or not a clip was pushed.
        scheduleEvery60th();
    }
    // "animMask" holds the variant bits (strtol's value as 32 bits: -1 is every bit).
    const char* animMask = findParam(params, "animMask");
    // For example, "5" gives bits 0 and 2, and an absent mask gives 0.
    partMask = modelDrawPartMask(
        header, animMask ? uint32_t(std::strtol(animMask, nullptr, 10)) : uint32_t(0));
    // Only this one lump and clip pair sets the flag, and it lands on the model header that every
    // user of the model shares.
    if (lump && anim && std::strcmp(lump, "dwarf_f.lmp") == 0 && std::strcmp(anim, "frozen.anm") == 0)
        vifSetFlags(header, kVifFrozenDwarf); // shared by every user of the loaded model
}

// Frees the channels the constructor may have pushed.
UserParamProp::~UserParamProp() { releaseAnimChannels(animation); }


void UserParamProp::update() {
    advanceAnimations(animation, 1.0f, position);
    // The activation result at radius 480 is stored, then fed back as the previous state on the
    // next update.
    active = GameObject::updateActivation(this, active != 0, 480);
}

void UserParamProp::draw() {
    Matrix43 transform;
    Prop::headingTransform(transform, heading, position);
    // The pulse shows only while a prompt was asked in the last three ticks: with lastPromptTick
    // 100, ticks 100 to 102 pulse.
    if (lastPromptTick > gameTick - 3) {
        // The angle advances 512 per tick, so |cos| repeats every 64 ticks and the tint strength
        // runs from 12 to 24.
        const float pulse = std::fabs(cosAngle16(static_cast<Angle16>(static_cast<uint32_t>(gameTick - 32) * 512u)));
        tintSceneLight(255, 255, 255, static_cast<int16_t>(static_cast<int>((pulse * 12.0f) + 12.0f)));
    }
    drawModelShadow(model, &transform, &animation);
    drawModel(model, texture, &position, &transform, &animation, partMask);
    resetModelDrawSettings();
    // The light colours are restored after the model is drawn, so the tint does not carry over
    // into later draws.
    restoreSceneLightColours();
}

int UserParamProp::interactPrompt(uint16_t* text, int) {
    // Recording the tick here is what switches on the pulse in draw.
    lastPromptTick = gameTick;
    const char* key = findParam(params, "message");
    if (!key) return 0;
    const char16_t* message = lookupText(key);
    int i = 0;
    // At most kInteractPromptUnits - 1 units are copied, which leaves room for the terminating
    // zero; a longer message is cut.
    for (; message[i] && i < kInteractPromptUnits - 1; ++i) text[i] = static_cast<uint16_t>(message[i]);
    text[i] = 0;
    return 1;
}

void UserParamProp::interact(int) {
    // An action may already have deleted the prop.
    ObjectRef self(this);
    runActions(1);
    // The prop deletes itself only if the ref still points at it after the actions have run.
    if (self.get() == this) delete this;
}
