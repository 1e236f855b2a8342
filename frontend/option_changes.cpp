/*
 * Copies each live option that differs from the saved configuration record into that record and
 * counts each copy. The pad button maps go the other way: the saved maps overwrite the live action
 * masks. A pending key-binding change counts once and its flag is cleared. Any counted change
 * requests a configuration save for the given player.
 */
#include "frontend/option_changes.h"

#include "audio/sound_options.h"
#include "frontend/button_maps.h"
#include "play/live_options.h"
#include "play/play_state.h"
#include "save/config_file.h"
#include "save/load_save_task.h"

#include <cstring>

int countChangedOptions(int player) {
    ConfigFile& r = configRecord;
    int changes = 0;
    // Floats compare exactly; a NaN differs from everything.
    auto commitFloat = [&](float& saved, float live) {
        if (!(live == saved)) {
            saved = live;
            ++changes;
        }
    };
    auto commitInt = [&](int32_t& saved, int32_t live) {
        if (live != saved) {
            saved = live;
            ++changes;
        }
    };
    commitFloat(r.brightness, brightness);
    commitFloat(r.musicVolume, musicVolume);
    commitFloat(r.effectsVolume, effectsVolume);
    commitInt(r.reservedOption, reservedOption);
    commitInt(r.vibration, vibration);
    commitInt(r.showDialog, showDialog);
    commitInt(r.subtitles, subtitles);
    commitInt(r.damageDisplay, damageDisplay);
    // The tutorial keeps the default masks its prompts assume.
    if (std::strcmp(currentLevelName, "tutor") != 0) {
        for (int pl = 0; pl < 2; ++pl)
            for (int k = 0; k < kPadMapEntries; ++k) {
                // The live mask is found through kPadMapLiveSlot, so map entry k may sit in a
                // different live slot.
                int32_t& live = liveActionMasks[pl][kPadMapLiveSlot[k]];
                if (live != r.padButtonMaps[pl][k]) {
                    live = r.padButtonMaps[pl][k];
                    ++changes;
                }
            }
    }
    if (keyBindingsChanged) {
        keyBindingsChanged = 0;
        ++changes;
    }
    // A save is requested only when something changed; the count is returned either way.
    if (changes) requestConfigSave(player, 0, 0, 1);
    return changes;
}
