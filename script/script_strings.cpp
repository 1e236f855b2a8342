/*
 * Reads script memory for native commands. Each function resolves the image through scriptImageOf,
 * picks the bound of the region the address lies in (hea for data, stp for stack), and reads
 * little-endian cells only below that bound.
 */
#include "script/script_strings.h"

#include "script/script_image.h"

#include "kot/system/bytes.h"

void readScriptString(const ScriptRuntime* record, int32_t address, char* out,
                      size_t outSize) {
    if (!out || outSize == 0) return;
    out[0] = 0;
    ScriptImage img;
    if (!record || !scriptImageOf(record, &img)) return;
    int64_t end;
    // Addresses in the gap [hea, stk) are refused: with hea 1000 and stk 4000, address 2000 reads
    // as the empty string.
    if (address >= 0 && address < record->hea) end = record->hea;
    else if (address >= record->stk && address < record->stp) end = record->stp;
    else return;

    const uint8_t* data = img.data;
    size_t n = 0;
    int64_t a = address;
    auto cellFits = [&] { return a + 4 <= end; };
    if (!cellFits()) return;
    // The first cell decides the form of the whole string: a first cell of 72 ('H') marks it
    // unpacked.
    const bool unpacked = int32_t(KOT::loadU32LE(data + a)) <= 255;
    while (n + 1 < outSize && cellFits()) {
        const uint32_t cell = KOT::loadU32LE(data + a);
        a += 4;
        if (unpacked) {
            const char c = char(cell & 0xFF);
            if (cell == 0) break;
            out[n++] = c;
            continue;
        }
        bool ended = false;
        // Takes the top byte first: a cell of 0x48690000 yields "Hi" and then ends the string at
        // its third byte.
        for (int shift = 24; shift >= 0 && n + 1 < outSize; shift -= 8) {
            const char c = char((cell >> shift) & 0xFF);
            if (c == 0) {
                ended = true;
                break;
            }
            out[n++] = c;
        }
        if (ended) break;
    }
    // Always writes the terminator, since n stays at most outSize - 1.
    out[n] = 0;
}

bool readScriptCells(const ScriptRuntime* record, int32_t address, int32_t* out, int count) {
    ScriptImage img;
    if (!record || !out || count < 0 || !scriptImageOf(record, &img)) return false;
    int64_t end;
    if (address >= 0 && address < record->hea) end = record->hea;
    else if (address >= record->stk && address < record->stp) end = record->stp;
    else return false;
    // The sum is taken in 64 bits so that it cannot overflow, and a count of 0 passes once the
    // region check has passed.
    if (int64_t(address) + 4 * int64_t(count) > end) return false;
    for (int i = 0; i < count; ++i)
        out[i] = int32_t(KOT::loadU32LE(img.data + int64_t(address) + 4 * i));
    return true;
}
