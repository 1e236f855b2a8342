#pragma once
// The configuration record: the player's options, both controller button maps, the keyboard
// bindings and the progress flags, saved as the 256-byte file "U:\krux.cfg" in the per-user
// folder. The record is the saved copy; every option also has a live copy that the game
// reads (see live_options.h and audio/sound_options.h).
#include <cstddef>
#include <cstdint>

constexpr size_t kLaneCount = 20;
constexpr size_t kConfigFileSize = 256;
constexpr int kPadMapEntries = 12;
constexpr int kKeyBindingCount = 26;
constexpr int kKeyCodeCount = 135;  // entries of the KeyNameTable
constexpr const char* kConfigFilePath = "U:\\krux.cfg";

// The additive checksum shared by this file and the save files: byte i of the data is added
// into lane i mod 20, each lane wrapping modulo 256. It detects damage only.
void computeLaneChecksum(const void* data, size_t length, uint8_t out[kLaneCount]);

// progressFlags bits; they are only ever added.
constexpr int32_t kProgressGameCompleted = 0x1;
constexpr int32_t kProgressGauntletCompleted = 0x2;
constexpr int32_t kProgressInsaneCompleted = 0x4;

// Field order and sizes are those of the file (little-endian at the offsets noted).
struct ConfigFile {
    uint8_t checksum[kLaneCount];             // 0: lanes of bytes 20..255
    int32_t progressFlags;                    // 20
    float brightness;                         // 24
    float musicVolume;                        // 28
    float effectsVolume;                      // 32
    int32_t reservedOption;                   // 36
    int32_t vibration;                        // 40
    int32_t showDialog;                       // 44
    int32_t subtitles;                        // 48
    int32_t damageDisplay;                    // 52
    int32_t padButtonMaps[2][kPadMapEntries]; // 56, 104
    int32_t keyBindings[kKeyBindingCount];    // 152 (KeyBindingTable)
};

// The record, live for the whole run.
extern ConfigFile configRecord;
// Raised by the keyboard binding screen when a binding was edited.
extern int32_t keyBindingsChanged;

extern const int32_t kDefaultPadButtonMap[kPadMapEntries];
extern const int32_t kDefaultKeyBindings[kKeyBindingCount];
constexpr uint32_t kDefaultBrightnessBits = 0x3F2872B0;  // 0.658

// File image of a record, with the checksum of bytes 20..255 computed into bytes 0..19.
void encodeConfigFile(const ConfigFile& record, uint8_t out[kConfigFileSize]);
// Accepts exactly 256 bytes whose checksum matches; fills `out` and returns true. Key codes
// outside the KeyNameTable and non-finite volumes or brightness take that entry's default.
bool decodeConfigFile(const uint8_t* bytes, size_t size, ConfigFile& out);

// -1: every option (saved and live copies; progressFlags to 0) and both button maps;
// 0 or 1: only that player's button map. Then, always, key bindings 0..19.
void setDefaultOptions(int which);
// Configuration part of the save system's start-up: defaults (menu keys included), then
// "krux.cfg" when it is whole and sound; otherwise the defaults are written back at once.
void readConfigAtStartup();
// Writes the record to "krux.cfg" by way of "krux.cfg.tmp" (the first step of the
// configuration write). On failure the old file and the record stay as they were and false
// is returned, so that the caller shows an error instead of the confirmation.
bool saveConfig();
