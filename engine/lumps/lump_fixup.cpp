#include "engine/lumps/lump_fixup.h"

#include "engine/engine_hooks.h"
#include "engine/font/font_format.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_format.h"
#include "engine/lumps/lump_manager.h"
#include "engine/render_lock.h"
#include "engine/text_table.h"
#include "kot/system/assert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

const char* lumpBeingFixedUp = nullptr;
const char* entryBeingFixedUp = nullptr;
uint8_t* environmentTexture = nullptr;

namespace {

int32_t roundDown(int32_t v, int32_t step) { return v / step * step; }

int8_t languageOfTextName(const char* name) {
    int8_t language = kLanguageEnglish;
    if (std::strstr(name, "_sp.")) language = kLanguageSpanish;
    if (std::strstr(name, "_it.")) language = kLanguageItalian;
    if (std::strstr(name, "_ge.")) language = kLanguageGerman;
    if (std::strstr(name, "_fr.")) language = kLanguageFrench;
    if (std::strstr(name, "_ja.")) language = kLanguageJapanese;
    return language;
}

void stripPrefix(uint8_t* row, size_t n) {
    std::memmove(row, row + n, kLumpEntryNameSize - n);
    std::memset(row + kLumpEntryNameSize - n, 0, n);
}

int32_t keptToFreed(int32_t size, int32_t kept) {
    return kept > 0 && kept < size ? size - kept : 0;
}

int32_t fixUpByExtensionOf(LumpEntry entry);

// What an entry gives back, by extension; called with the entry's final data.
int32_t fixUpByExtension(LumpEntry entry) {
    entryBeingFixedUp = entry.name();
    const int32_t freed = fixUpByExtensionOf(entry);
    entryBeingFixedUp = nullptr;
    return freed;
}

int32_t fixUpByExtensionOf(LumpEntry entry) {
    uint8_t* data = entry.data();
    int32_t size = entry.size();
    const char* ext = lumpNameExtension(entry.name());
    EngineHooks& h = engineHooks;
    if (std::strcmp(ext, "anm") == 0) {
        h.fixUpAnimation(data, size);
    } else if (std::strcmp(ext, "vif") == 0) {
        return keptToFreed(size, h.fixUpModel(data, size));
    } else if (std::strcmp(ext, "tex") == 0) {
        uint16_t flags = KOT::loadU16LE(data + 4);
        if (std::strstr(entry.name(), "particletex"))
            flags |= 0x8;
        else
            flags &= ~0x8;
        KOT::storeU16LE(data + 4, flags);
        return keptToFreed(size, h.fixUpTexture(data, size));
    } else if (std::strcmp(ext, "fnt") == 0) {
        // A font that fails its checks keeps its stored offsets and counts as missing.
        if (!fixUpFont(data, size)) {
            std::fprintf(stderr, "krux: font \"%s\" refused\n", entry.name());
            return 0;
        }
        int32_t texture = static_cast<int32_t>(KOT::loadU32LE(data + kFontTextureField));
        h.fixUpTexture(data + kFontTextureField + texture,
                       size - (kFontTextureField + texture));
    } else if (std::strcmp(ext, "world") == 0) {
        return roundDown(keptToFreed(size, h.fixUpWorld(data, size)), 64);
    } else if (std::strcmp(ext, "vag") == 0 || std::strcmp(ext, "wav") == 0) {
        if (ext[0] == 'v') std::memcpy(entry.row() + std::strlen(entry.name()) - 4, ".wav", 4);
        auto* name = reinterpret_cast<char*>(entry.row());
        return keptToFreed(size, h.registerSoundSample(name, data, size));
    } else if (std::strcmp(ext, "uni") == 0) {
        insertTexts(data, size);
    } else if (std::strcmp(ext, "etex") == 0) {
        environmentTexture = data;
        h.fixUpTexture(data, size);
    }
    return 0;
}

} // namespace

int32_t fixUpLump(uint8_t* lump, int32_t size) {
    if (!validateLump(lump, size > 0 ? static_cast<size_t>(size) : 0, nullptr, 0)) return -1;
    RenderLockScope lock;
    int32_t count = lumpEntryCount(lump);
    int32_t freed = 0;
    int64_t previousData = -1; // where the previous entry's data ended up
    // Each row's offset as stored (rows leave with the entries dropped), and the stored offset
    // of every entry fixed up or dropped on its own, ascending, with whether it was dropped: a
    // row sharing a dropped entry's data would point into bytes given back.
    std::vector<int64_t> stored(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) stored[static_cast<size_t>(i)] = lumpEntryAt(lump, i).offset();
    std::vector<std::pair<int64_t, bool>> owners;
    auto dropRow = [&](int32_t i) {
        uint8_t* row = lumpEntryAt(lump, i).row();
        std::memmove(row, row + kLumpRowSize, static_cast<size_t>(count - 1 - i) * kLumpRowSize);
        stored.erase(stored.begin() + i);
        --count;
        KOT::storeU32LE(lump, static_cast<uint32_t>(count));
    };
    for (int32_t i = 0; i < count;) {
        LumpEntry entry = lumpEntryAt(lump, i);
        int64_t fieldAt = entry.row() + kLumpOffsetField - lump;
        int64_t at = entry.offset(); // still from the lump's start
        int32_t bytes = entry.size();
        entry.setOffset(static_cast<int32_t>(at - fieldAt));
        if (at <= previousData) { // shares the data of an entry before it
            const int64_t first = stored[static_cast<size_t>(i)];
            auto owner = std::lower_bound(owners.begin(), owners.end(), std::make_pair(first, false));
            if (owner == owners.end() || owner->first != first || owner->second)
                dropRow(i); // its data left with its entry
            else
                ++i;
            continue;
        }
        owners.emplace_back(stored[static_cast<size_t>(i)], false);
        if (freed > 0) {
            for (int32_t j = i + 1; j < count; ++j) {
                LumpEntry later = lumpEntryAt(lump, j);
                if (later.offset() == at) later.setOffset(static_cast<int32_t>(at - freed));
            }
            std::memmove(lump + at - freed, lump + at, static_cast<size_t>(bytes));
            at -= freed;
            entry.setOffset(static_cast<int32_t>(at - fieldAt));
        }
        previousData = at;

        uint8_t* row = entry.row();
        bool drop = false;
        if (std::strncmp(entry.name(), "ntsc_", 5) == 0) {
            stripPrefix(row, 5);
        } else if (std::strncmp(entry.name(), "pal_", 4) == 0) {
            stripPrefix(row, 4);
            drop = true;
        }
        if (std::strstr(entry.name(), ".uni") && languageOfTextName(entry.name()) != currentLanguage)
            drop = true;
        if (drop) {
            freed = roundDown(freed + bytes, 128);
            owners.back().second = true;
            dropRow(i);
            continue;
        }
        freed = roundDown(freed + fixUpByExtension(entry), 128);
        ++i;
    }
    // Sounds registered anywhere in the lump are known now. A row sharing an earlier entry's
    // data (its data at or before the previous entry's, as the release reads it) is not an
    // animation of its own: the bytes are a texture's given back, or an "anm" entry's that its
    // owner binds once.
    const uint8_t* previous = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        LumpEntry entry = lumpEntryAt(lump, i);
        uint8_t* data = entry.data();
        if (previous && data <= previous) continue;
        previous = data;
        if (std::strcmp(lumpNameExtension(entry.name()), "anm") == 0)
            engineHooks.bindAnimationSounds(data, entry.size());
    }
    return freed;
}

void releaseLumpContents(uint8_t* lump) {
    int32_t count = lumpEntryCount(lump);
    EngineHooks& h = engineHooks;
    // The fix-up leaves the data of the entries it fixed up in directory order, each beyond
    // the one before, and a row that shares an entry's data at that entry's: such a row was
    // never fixed up as its own extension and owns nothing; its data goes back once, with the
    // entry that registered it.
    const uint8_t* previousData = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        LumpEntry entry = lumpEntryAt(lump, i);
        const char* ext = lumpNameExtension(entry.name());
        uint8_t* data = entry.data();
        if (previousData && data <= previousData) continue;
        previousData = data;
        if (std::strcmp(ext, "tex") == 0) {
            h.releaseTexture(data);
        } else if (std::strcmp(ext, "fnt") == 0) {
            if (!fontUsable(data)) continue; // refused at its fix-up: no texture
            int32_t texture = static_cast<int32_t>(KOT::loadU32LE(data + kFontTextureField));
            h.releaseTexture(data + kFontTextureField + texture);
        } else if (std::strcmp(ext, "world") == 0) {
            h.releaseWorld(data, entry.size());
        } else if (std::strcmp(ext, "uni") == 0) {
            removeTexts(data, entry.size());
        } else if (std::strcmp(ext, "vif") == 0) {
            h.releaseModel(data, entry.size());
        } else if (std::strcmp(ext, "etex") == 0) {
            h.releaseTexture(data);
            environmentTexture = requireLumpEntry("fx.lmp", "envtex.tex");
        }
    }
}

bool lumpDirectorySorted(const uint8_t* lump) {
    int32_t count = lumpEntryCount(lump);
    for (int32_t i = 1; i < count; ++i) {
        const char* a = reinterpret_cast<const char*>(lump + kLumpCountSize + (i - 1) * kLumpRowSize);
        const char* b = reinterpret_cast<const char*>(lump + kLumpCountSize + i * kLumpRowSize);
        if (std::strcmp(a, b) > 0) return false;
    }
    return true;
}
