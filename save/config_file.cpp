/*
 * Holds the configuration record and moves it to and from its 256-byte file. encodeConfigFile lays
 * out the little-endian fields and checksums bytes 20..255 into bytes 0..19. decodeConfigFile
 * verifies that checksum before reading, then repairs values the game cannot use.
 * readConfigAtStartup loads the defaults, then takes the file if it decodes, or else writes the
 * defaults back.
 */
#include "save/config_file.h"

#include "audio/sound_options.h"
#include "play/live_options.h"
#include "play/play_state.h"
#include "kot/system/bytes.h"
#include "port/file/replace_file.h"
#include "port/file/windows_file.h"
#include "port/winemu/handle.h"

#include <cmath>
#include <cstring>

ConfigFile configRecord;
int32_t keyBindingsChanged = 0;

const int32_t kDefaultPadButtonMap[kPadMapEntries] = {8,    4,    32,  16,  1024, 2048,
                                                      2,    1,    512, 256, 64,   128};
const int32_t kDefaultKeyBindings[kKeyBindingCount] = {
    128, 6,  49, 18, 19, 48,  56,  7,   125, 126, 123, 124, 34,
    53,  13, 1,  0,  2,  15,  17,  126, 125, 123, 124, 36,  53};

namespace {

// The checksum covers everything from kBodyOffset on. The two pad maps are 24 words from 56 and
// the 26 key words run from 152 to exactly 256, so encoding writes every byte of the image.
constexpr size_t kBodyOffset = 20;
constexpr size_t kPadMapOffset = 56;
constexpr size_t kKeyBindingOffset = 152;

// memcpy reinterprets the stored bits, giving exactly that float rather than a converted value.
float defaultBrightness() {
    float f;
    uint32_t bits = kDefaultBrightnessBits;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

void computeLaneChecksum(const void* data, size_t length, uint8_t out[kLaneCount]) {
    // Byte sums wrap modulo 256 in any order, so whole blocks of 80 bytes (four turns of the
    // lanes, five 16-byte vectors) are summed column by column and folded into the lanes after.
    constexpr size_t kBlock = 4 * kLaneCount;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint8_t columns[kBlock] = {};
    size_t i = 0;
    // Input shorter than 80 bytes skips this loop, so the columns stay zero and folding them adds
    // nothing.
    for (; i + kBlock <= length; i += kBlock)
        for (size_t j = 0; j < kBlock; ++j) columns[j] = uint8_t(columns[j] + p[i + j]);
    std::memset(out, 0, kLaneCount);
    for (size_t j = 0; j < kBlock; ++j)
        out[j % kLaneCount] = uint8_t(out[j % kLaneCount] + columns[j]);
    // The tail continues at lane i mod 20. For 236 bytes, two blocks cover bytes 0..159 and bytes
    // 160..235 go here; byte 175 lands in lane 15, the same lane its column would have used.
    for (; i < length; ++i) out[i % kLaneCount] = uint8_t(out[i % kLaneCount] + p[i]);
}

void encodeConfigFile(const ConfigFile& r, uint8_t out[kConfigFileSize]) {
    uint8_t* p = out + kBodyOffset;
    KOT::storeU32LE(p, uint32_t(r.progressFlags));
    KOT::storeF32LE(p + 4, r.brightness);
    KOT::storeF32LE(p + 8, r.musicVolume);
    KOT::storeF32LE(p + 12, r.effectsVolume);
    const int32_t ints[] = {r.reservedOption, r.vibration, r.showDialog, r.subtitles,
                            r.damageDisplay};
    for (size_t i = 0; i < 5; ++i) KOT::storeU32LE(p + 16 + 4 * i, uint32_t(ints[i]));
    for (int pl = 0; pl < 2; ++pl)
        for (int k = 0; k < kPadMapEntries; ++k)
            KOT::storeU32LE(out + kPadMapOffset + size_t(pl * kPadMapEntries + k) * 4,
                            uint32_t(r.padButtonMaps[pl][k]));
    for (int k = 0; k < kKeyBindingCount; ++k)
        KOT::storeU32LE(out + kKeyBindingOffset + size_t(k) * 4, uint32_t(r.keyBindings[k]));
    // The checksum is computed last, over the finished body. Any checksum held in the record is
    // ignored.
    computeLaneChecksum(out + kBodyOffset, kConfigFileSize - kBodyOffset, out);
}

bool decodeConfigFile(const uint8_t* bytes, size_t size, ConfigFile& out) {
    if (!bytes || size != kConfigFileSize) return false;
    uint8_t lanes[kLaneCount];
    computeLaneChecksum(bytes + kBodyOffset, kConfigFileSize - kBodyOffset, lanes);
    // On a mismatch, out is left untouched; it is assigned only once every check has passed.
    if (std::memcmp(lanes, bytes, kLaneCount) != 0) return false;

    KOT::ByteView v(bytes, size);
    ConfigFile r{};
    std::memcpy(r.checksum, bytes, kLaneCount);
    v.i32(20, r.progressFlags);
    v.f32(24, r.brightness);
    v.f32(28, r.musicVolume);
    v.f32(32, r.effectsVolume);
    v.i32(36, r.reservedOption);
    v.i32(40, r.vibration);
    v.i32(44, r.showDialog);
    v.i32(48, r.subtitles);
    v.i32(52, r.damageDisplay);
    for (int pl = 0; pl < 2; ++pl)
        for (int k = 0; k < kPadMapEntries; ++k)
            v.i32(kPadMapOffset + size_t(pl * kPadMapEntries + k) * 4, r.padButtonMaps[pl][k]);
    for (int k = 0; k < kKeyBindingCount; ++k)
        v.i32(kKeyBindingOffset + size_t(k) * 4, r.keyBindings[k]);

    // Key codes index the KeyNameTable and the key bit sets, and the volumes feed a log2:
    // values they cannot take fall back to the entry's default.
    if (!std::isfinite(r.brightness)) r.brightness = defaultBrightness();
    if (!std::isfinite(r.musicVolume)) r.musicVolume = 1.0f;
    if (!std::isfinite(r.effectsVolume)) r.effectsVolume = 1.0f;
    // An out-of-range code, such as 135 or -1, takes the default for that same slot.
    for (int k = 0; k < kKeyBindingCount; ++k)
        if (r.keyBindings[k] < 0 || r.keyBindings[k] >= kKeyCodeCount)
            r.keyBindings[k] = kDefaultKeyBindings[k];
    out = r;
    return true;
}

void setDefaultOptions(int which) {
    ConfigFile& r = configRecord;
    if (which == -1) {
        r.progressFlags = 0;
        // Each chained assignment sets the live copy first, then the saved copy.
        r.brightness = brightness = defaultBrightness();
        r.musicVolume = musicVolume = 1.0f;
        r.effectsVolume = effectsVolume = 1.0f;
        r.reservedOption = reservedOption = 1;
        r.vibration = vibration = 1;
        r.showDialog = showDialog = 0;
        r.subtitles = subtitles = 0;
        r.damageDisplay = damageDisplay = 0;
        for (auto& map : r.padButtonMaps) std::memcpy(map, kDefaultPadButtonMap, sizeof map);
    } else if (which == 0 || which == 1) {
        // Any other value of which resets no button map, but the key bindings below are still
        // reset.
        std::memcpy(r.padButtonMaps[which], kDefaultPadButtonMap, sizeof r.padButtonMaps[which]);
    }
    // The menu keys (20..25) are left alone: restoring defaults never moves them.
    std::memcpy(r.keyBindings, kDefaultKeyBindings, 20 * sizeof(int32_t));
}

void readConfigAtStartup() {
    setDefaultOptions(-1);
    // These match defaults 20..25, which setDefaultOptions never writes.
    const int32_t menuKeys[] = {126, 125, 123, 124, 36, 53};
    std::memcpy(configRecord.keyBindings + 20, menuKeys, sizeof menuKeys);

    uint8_t scratch[kConfigFileSize] = {};
    uint32_t got = 0;
    WINEMU::HANDLE* h = WINEMU::createFile(kConfigFilePath, WINEMU::kGenericRead);
    if (WINEMU::isHandle(h)) {
        uint32_t n = static_cast<WINEMU::WindowsFile*>(h)->file.read(scratch, kConfigFileSize);
        // A failed read (0xFFFFFFFF) counts as nothing read, which then falls back to the
        // defaults.
        got = n == 0xFFFFFFFFu ? 0 : n;
        WINEMU::closeHandle(h);
    }
    ConfigFile read{};
    if (got == kConfigFileSize && decodeConfigFile(scratch, got, read)) {
        configRecord = read;
        return;
    }
    // Missing, short or damaged: the defaults stay and replace the file, silently.
    saveConfig();
}

bool saveConfig() {
    uint8_t image[kConfigFileSize];
    encodeConfigFile(configRecord, image);
    if (!KOT::replaceFileContents(kConfigFilePath, image, kConfigFileSize)) return false;
    // The record takes the new checksum only after the file was replaced, so a failed save leaves
    // the record unchanged.
    std::memcpy(configRecord.checksum, image, kLaneCount);
    return true;
}
