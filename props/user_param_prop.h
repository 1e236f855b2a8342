#pragma once
// Scenery or a usable object described entirely by its level parameters: "lump", "model",
// "texture", optional looping "anim", "animMask" (model variants), "action" (run when a
// hero uses it, which also makes it usable), "noCollide" and the prompt's "message".
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "props/prop.h"
#include "anim/anim_channels.h"
#include "render/vif_model.h"

#include <cstdint>

class UserParamProp : public GameObject {
public:
    UserParamProp(const Vec3* position, int16_t heading, ObjectParams params);
    ~UserParamProp() override;
    const char* className() const override { return "UserParamProp"; }

    void update() override;
    void draw() override;
    int restoreState(const void*, size_t) override { return 0; }
    int saveState(void*) override { return 0; }
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;

    uint8_t* model = nullptr;
    int32_t modelSize = 0;
    uint8_t* texture = nullptr;
    AnimChannelStack animation{kAnimStackMaxCapacity};
    int32_t active = 0;
    uint64_t partMask = 0;
    int32_t lastPromptTick = 0;
};
