// "tweekvalues.h": the developer's override file of "#define name value" lines, read once at
// start-up through the disc reader's shared open file.
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/tweak_registry.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "port/winemu/handle.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLineBytes = 1024;
constexpr size_t kTokenBytes = 512;

// The C locale's white space, as the scan's %s skips it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a run of non-blank characters after any blanks into `out` (terminated). False when
// there is none or it would not fit in a token buffer: a cut name could match another row.
bool scanToken(const char*& p, const char* end, char (&out)[kTokenBytes]) {
    while (p < end && isBlank(*p)) ++p;
    const char* start = p;
    while (p < end && !isBlank(*p)) ++p;
    size_t n = static_cast<size_t>(p - start);
    if (n == 0 || n >= kTokenBytes) return false;
    std::memcpy(out, start, n);
    out[n] = 0;
    return true;
}

// atof in the "C" locale over a token without leading blanks; false for a value that is not
// a finite float.
bool parseNumber(const char* token, float* out) {
    const char* p = token;
    const char* end = token + std::strlen(token);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    double value = 0.0;
    auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc::invalid_argument || stop == p) value = 0.0; // no number: 0
    else if (error != std::errc()) return false;                        // out of range
    if (negative) value = -value;
    if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38) return false;
    *out = static_cast<float>(value);
    return true;
}

// One line without its terminator of the line buffer (at most 1023 bytes, line end
// included). Returns true when it set a variable.
bool applyLine(const char* line, size_t length) {
    static constexpr char kDefine[] = "#define";
    constexpr size_t kDefineLength = sizeof kDefine - 1;
    if (length < kDefineLength || std::memcmp(line, kDefine, kDefineLength) != 0) return false;
    const char* p = line + kDefineLength;
    const char* end = line + length;
    char name[kTokenBytes];
    char value[kTokenBytes];
    if (!scanToken(p, end, name) || !scanToken(p, end, value)) return false;
    TweakValue* row = findTweak(name);
    if (!row || !row->value) return false;
    float number = 0.0f;
    if (!parseNumber(value, &number)) return false;
    *row->value = number;
    return true;
}

} // namespace

int32_t applyTweakOverrideText(const char* text, size_t length) {
    if (!text) return 0;
    const void* nul = std::memchr(text, 0, length);
    if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    int32_t applied = 0;
    size_t at = 0;
    while (at < length) {
        size_t lineEnd = at;
        while (lineEnd < length && text[lineEnd] != '\r' && text[lineEnd] != '\n') ++lineEnd;
        if (lineEnd < length) ++lineEnd; // the CR or LF belongs to the line
        size_t lineLength = lineEnd - at;
        // A line longer than the line buffer is skipped whole.
        if (lineLength < kLineBytes && applyLine(text + at, lineLength)) ++applied;
        at = lineEnd;
    }
    return applied;
}

void loadTweakOverrides() {
    applyTweakDefaults(builtInTweakDefaults);

    // Take over the disc reader's shared open file.
    claimDiscFile();
    WINEMU::closeHandle(currentDiscFile);
    currentDiscFile = WINEMU::kInvalidHandle;
    currentDiscName[0] = 0;

    char path[64];
    std::snprintf(path, sizeof path, "d:\\%s", "tweekvalues.h");
    WINEMU::HANDLE* handle = WINEMU::createFile(path, WINEMU::kGenericRead);
    if (!WINEMU::isHandle(handle)) return; // optional file
    currentDiscFile = handle;
    auto* file = static_cast<WINEMU::WindowsFile*>(handle);
    file->file.seek(0, 2);
    int64_t length = file->file.tell();
    file->file.seek(0, 0);
    void* text = nullptr;
    int32_t got = 0;
    if (length > 0 && length < 0x7FFFFFFF) {
        text = heapAlloc(static_cast<int32_t>(length), "");
        if (text) got = readSharedFile(text, static_cast<int32_t>(length));
    }
    file->file.close();
    WINEMU::closeHandle(currentDiscFile);
    currentDiscFile = WINEMU::kInvalidHandle;
    if (!text) return;
    // A short read leaves the text at what was read.
    if (got > 0 && got <= length) applyTweakOverrideText(static_cast<char*>(text), static_cast<size_t>(got));
    heapFree(text);
}
