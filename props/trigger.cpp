// Triggers: the rectangle check with its pairing and one-shot rules, the holder's arming, the
// push trigger's lock, prompt and use, and the trigger's saved state.
#include "props/trigger.h"

#include "engine/text_table.h"
#include "kot/system/bytes.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/prop.h"
#include "script/action_signals.h"
#include "script/action_string.h"
#include "script/script_threads.h"

#include <cstdio>
#include <cstring>
#include <string>

// This stays null until set, and every caller checks it before calling.
MapIconHook mapIconHook = nullptr;

namespace {

void runText(const char* text) {
    // The thread index is reset before each action string runs.
    currentThreadIndex = -1;
    runActionString(currentScript, text);
}

// A null key or missing text gives an empty prompt.
void copyPrompt(uint16_t* out, const char* key) {
    out[0] = 0;
    if (!key) return;
    const char16_t* s = lookupText(key);
    int at = 0;
    for (; s && s[at] && at < kInteractPromptUnits - 1; ++at) out[at] = uint16_t(s[at]);
    out[at] = 0;
}

void reportRefusedTrigger() {
    // The refusal is reported once per run, however many triggers are refused.
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "object block: refused the saved state of a Trigger\n");
}

} // namespace

Trigger::Trigger(const Vec3* position, ObjectParams paramsIn)
    : GameObject(position, nullptr, paramsIn) {
    const float w = float(getIntParam("w"));
    const float h = float(getIntParam("h"));
    const char* t = findParam(paramsIn, "t");
    // A missing or empty "t" runs no text of its own; the holder's actions still fire.
    text = (t && t[0]) ? t : nullptr;
    // This replaces the flags set by the base rather than adding to them.
    flags = NotSolid | Hidden;
    const float x0 = this->position.x, x1 = this->position.x + w;
    const float y0 = this->position.y - h, y1 = this->position.y;
    // Sorting the corners keeps the rectangle valid for negative sizes. For example, position
    // (100, 50) with w = −20 and h = 10 gives (80, 40, 100, 50).
    rect[0] = x0 < x1 ? x0 : x1;
    rect[1] = y0 < y1 ? y0 : y1;
    rect[2] = x0 < x1 ? x1 : x0;
    rect[3] = y0 < y1 ? y1 : y0;
    // update() runs every 15th frame, so countdown counts these updates, not frames.
    scheduleEvery15th(this);
}

void Trigger::update() {
    // Pairing is tried once: the first TriggerParams in the rectangle, at any height, becomes the
    // holder. paired is set even when none is found.
    if (!paired) {
        GameObject* found[128] = {};
        const Vec3 lo{rect[0], rect[1], -12000.0f};
        const Vec3 hi{rect[2], rect[3], 12000.0f};
        const int n = queryObjectsInBox(&lo, &hi, found, 127);
        for (int i = 0; i < n && found[i]; ++i)
            if (std::strcmp(found[i]->className(), "TriggerParams") == 0) {
                TriggerParams* holder = static_cast<TriggerParams*>(found[i]);
                params.set(holder);
                holder->pairedTrigger.set(this);
                break;
            }
        paired = 1;
    }
    // Any nonzero countdown skips the check. A negative value only moves further from zero, so the
    // trigger stays idle until something sets it to 0.
    if (countdown != 0) {
        --countdown;
        return;
    }
    // Only the first two heroes are checked. When both are inside, who is index 1.
    int anyInside = 0, who = 0;
    for (int i = 0; i < playerCount && i < 2; ++i) {
        const Player* hero = playerRecords[i].player;
        if (!hero) continue;
        if (rect[0] <= hero->position.x && hero->position.x <= rect[2] &&
            rect[1] <= hero->position.y && hero->position.y <= rect[3]) {
            anyInside = 1;
            who = i;
        }
    }
    // Actions fire only when the inside state changes.
    if (anyInside == inside) return;
    int on = anyInside;
    bool oneShot = false;
    // The actions may delete this trigger or its holder: both are held by reference.
    ObjectRef self(this);
    GameObject* holder = params.get();
    if (holder) {
        if (holder->getIntParam("onOnly") != 0) {
            on = 1;
            oneShot = true;
        }
        // offOnly is checked after onOnly, so when both are set, off wins.
        if (holder->getIntParam("offOnly") != 0) {
            on = 0;
            oneShot = true;
        }
        activePlayer = who;
        holder->runActions(on);
        if (self.get() != this) return;
    }
    if (text) {
        if (on) {
            activePlayer = who;
            runText(text);
        } else {
            // On leaving, the text runs with a "!" in front of it.
            std::string negated = "!";
            negated += text;
            runText(negated.c_str());
        }
        if (self.get() != this) return;
    }
    inside = uint8_t(anyInside);
    // Countdown is 0 here unless the actions changed it. A timeout of 0 disables the trigger.
    // Otherwise it waits 4 × timeout updates (timeout 5 gives 20 updates, 300 frames), unless the
    // actions already set −1. Clearing inside lets a hero who is still standing inside fire it
    // again after the wait.
    if (oneShot) {
        holder = params.get();
        const int timeout = holder ? holder->getIntParam("timeout") : 0;
        if (timeout == 0)
            countdown = -1;
        else if (countdown != -1)
            countdown = 4 * timeout;
        inside = 0;
    }
}

int Trigger::saveState(void* record) {
    uint8_t* p = static_cast<uint8_t*>(record);
    // The countdown goes into the first four bytes, little-endian, and the inside flag into the
    // fifth.
    KOT::storeU32LE(p, uint32_t(countdown));
    p[4] = inside;
    return kTriggerStateSize;
}

int Trigger::restoreState(const void* record, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    // A short or null record is reported and the trigger is deleted. The whole record is returned
    // as consumed.
    if (!p || size < size_t(kTriggerStateSize)) {
        reportRefusedTrigger();
        deleteLater();
        return int(size);
    }
    countdown = int32_t(KOT::loadU32LE(p));
    inside = p[4] != 0 ? 1 : 0;
    return kTriggerStateSize;
}

TriggerParams::TriggerParams(const Vec3* position, ObjectParams paramsIn)
    : GameObject(position, nullptr, paramsIn) {
    flags |= kLevelPartFlags;
}

void TriggerParams::trigger(int on) {
    Trigger* t = static_cast<Trigger*>(pairedTrigger.get());
    // On sets 0, so the next update checks the rectangle again. Off sets −1, which keeps the
    // trigger idle.
    if (t) t->countdown = on ? 0 : -1;
}

PushTrigger::PushTrigger(const Vec3* position, ObjectParams paramsIn)
    : GameObject(position, nullptr, paramsIn) {
    flags |= kPushTriggerFlags;
    if (getIntParam("hasPhysics") != 0) flags &= ~uint32_t(NotSolid);
    const char* icon = findParam(paramsIn, "icon");
    if (icon && mapIconHook) {
        // Icons other than "up" and "down" get one turn.
        const int32_t turns = (std::strcmp(icon, "up") == 0 || std::strcmp(icon, "down") == 0) ? 0 : 1;
        mapIconHook(&this->position, turns, icon, findParam(paramsIn, "iconOffset"),
                    findParam(paramsIn, "iconHalfSize"), findParam(paramsIn, "iconValue"),
                    findParam(paramsIn, "iconScript"));
    }
}

int PushTrigger::interactPrompt(uint16_t* out, int) {
    // Each numbered "key" parameter runs as an action string. Any of them returning 0 shows
    // lockMessage and refuses the use. With no keys, or with every key passing, "message" is
    // shown.
    for (int n = 0;; ++n) {
        const char* key = findParam(params, "key", n);
        if (!key) break;
        currentThreadIndex = -1;
        if (runActionString(currentScript, key) == 0) {
            copyPrompt(out, findParam(params, "lockMessage"));
            return 0;
        }
    }
    copyPrompt(out, findParam(params, "message"));
    return 1;
}

void PushTrigger::interact(int player) {
    if (!findParam(params, "action")) return;
    activePlayer = player;
    // With offOnly set, the off actions run instead.
    runActions(getIntParam("offOnly") != 0 ? 0 : 1);
}

void forEachTriggerZone(void (*visit)(const TriggerZone& zone, void* context), void* context) {
    // The callback cannot capture variables, so the visitor and its context travel through this
    // struct as the void pointer.
    struct Walk {
        void (*visit)(const TriggerZone&, void*);
        void* context;
    } walk{visit, context};
    forEachScheduledObject(
        [](GameObject* object, void* c) {
            if (std::strcmp(object->className(), "Trigger") != 0) return;
            const Trigger* t = static_cast<const Trigger*>(object);
            const Walk* w = static_cast<const Walk*>(c);
            // The zone copies the rectangle. Its text is null for a trigger without a "t"
            // parameter.
            w->visit(TriggerZone{t->rect[0], t->rect[1], t->rect[2], t->rect[3], t->text}, w->context);
        },
        &walk);
}

namespace {

// Triggers ignore the heading.
GameObject* makeTrigger(const Vec3& position, int16_t, ObjectParams params) {
    return createPooledObject<Trigger>(&position, params);
}
GameObject* makeTriggerParams(const Vec3& position, int16_t, ObjectParams params) {
    return createPooledObject<TriggerParams>(&position, params);
}
GameObject* makePushTrigger(const Vec3& position, int16_t, ObjectParams params) {
    return createPooledObject<PushTrigger>(&position, params);
}

} // namespace

void registerTriggerRows(ObjectClassRegistry& registry) {
    registry.add("Trigger", makeTrigger);
    registry.add("TriggerParams", makeTriggerParams);
    registry.add("PushTrigger", makePushTrigger);
}
