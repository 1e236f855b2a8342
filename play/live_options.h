#pragma once
// Live copies of the configuration record's options (the record is the saved copy). The
// volumes live with the sound system (audio/sound_options.h).
#include <cstdint>

extern float brightness;        // gamma ramp of the frame end
extern int32_t reservedOption;  // kept, defaulted and compared; nothing else reads it
extern int32_t vibration;       // controller rumble and camera shake
extern int32_t showDialog;      // conversation display
extern int32_t subtitles;       // cut-scene subtitles
extern int32_t damageDisplay;   // floating damage numbers
