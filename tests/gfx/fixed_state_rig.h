#pragma once
// Fixed-function device state held by a test: render states, the four stage records with the
// device's creation defaults, and the eight lights, viewed as the generators see them.
#include "gfx/fixed/fixed_state.h"
#include "gfx/gl_device.h"

#include <cstdint>

struct FixedStateRig {
    uint32_t renderStates[kRenderStateCount] = {};
    TextureStage stages[kTextureStages] = {};
    LightRecord lights[kLights] = {};

    FixedStateRig() {
        // The texture stage defaults of a new device.
        for (TextureStage& s : stages) {
            s.states[0] = s.states[1] = s.states[2] = 3;
            s.states[3] = 2;
            s.states[4] = s.states[8] = s.states[12] = s.states[13] = 1;
            s.states[14] = 2;
            s.states[16] = s.states[17] = 1;
            s.states[18] = 2;
            s.states[20] = 1;
        }
        stages[0].states[12] = stages[0].states[16] = 2;
    }

    FixedFunctionState view() const {
        FixedFunctionState state;
        state.renderStates = renderStates;
        state.stages = stages;
        state.lights = lights;
        return state;
    }
    FixedStateRig& rs(uint32_t n, uint32_t value) {
        renderStates[n] = value;
        return *this;
    }
    FixedStateRig& stage(uint32_t n, uint32_t state, uint32_t value) {
        stages[n].states[state] = value;
        return *this;
    }
    FixedStateRig& light(uint32_t slot, uint32_t type, bool on = true) {
        lights[slot].type = type;
        lights[slot].enable = on ? 1 : 0;
        return *this;
    }
    // Colour operation and arguments (slots 0-2), alpha operation and arguments, result.
    FixedStateRig& colourOp(uint32_t n, uint32_t op, uint32_t a0, uint32_t a1, uint32_t a2) {
        stages[n].states[12] = op;
        stages[n].states[13] = a0;
        stages[n].states[14] = a1;
        stages[n].states[15] = a2;
        return *this;
    }
    FixedStateRig& alphaOp(uint32_t n, uint32_t op, uint32_t a0, uint32_t a1, uint32_t a2) {
        stages[n].states[16] = op;
        stages[n].states[17] = a0;
        stages[n].states[18] = a1;
        stages[n].states[19] = a2;
        return *this;
    }
    FixedStateRig& fog() { return rs(92, 1).rs(93, 3); }
};
