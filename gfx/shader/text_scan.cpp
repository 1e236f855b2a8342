/*
 * Implements the bounded substring and scanf-like readers that the shader scans use on
 * string_views. The line helpers clamp positions past the end to the text size: lineEnd finds the
 * newline, nextLineStart steps past it, and lineStart walks back. declaredName trims a trailing
 * array suffix and then uses tokenBefore. readPrefixedInt and readUnsigned imitate "%d" and "%u"
 * with capped accumulation. scanOperands interprets a small format string and stops at the first
 * mismatch, returning how many operands it filled.
 */
#include "gfx/shader/text_scan.h"

namespace shadertext {

size_t lineEnd(std::string_view text, size_t pos) {
    if (pos >= text.size()) return text.size();
    size_t nl = text.find('\n', pos);
    return nl == npos ? text.size() : nl;
}

// For example, in "ab\ncd" position 4 gives 3, and any position past the end is clamped first.
size_t lineStart(std::string_view text, size_t pos) {
    if (pos > text.size()) pos = text.size();
    while (pos > 0 && text[pos - 1] != '\n') --pos;
    return pos;
}

// For example, in "ab\ncd" position 0 gives 3, while position 4 gives 5, the text's size, because
// the last line has no newline.
size_t nextLineStart(std::string_view text, size_t pos) {
    size_t end = lineEnd(text, pos);
    return end < text.size() ? end + 1 : end;
}

// A ';' on a later line does not count. On false, *semicolon is left untouched.
bool lineReachesSemicolon(std::string_view text, size_t pos, size_t* semicolon) {
    for (size_t i = pos; i < text.size(); ++i) {
        if (text[i] == '\n') return false;
        if (text[i] == ';') {
            if (semicolon) *semicolon = i;
            return true;
        }
    }
    return false;
}

// The backward walk never goes before begin, and the result is empty when the character just
// before end is blank.
std::string_view tokenBefore(std::string_view text, size_t end, size_t begin) {
    if (end > text.size()) end = text.size();
    size_t start = end;
    while (start > begin && !isBlank(text[start - 1])) --start;
    return text.substr(start, end - start);
}

// For example, "vec4 c[ 8 ] ;" trims the blanks, cuts at '[', trims again and gives "c". If no '['
// is found at or after begin, the brackets stay in the token.
std::string_view declaredName(std::string_view text, size_t semicolon, size_t begin) {
    size_t end = semicolon;
    while (end > begin && isBlank(text[end - 1])) --end;
    if (end > begin && text[end - 1] == ']') {
        size_t open = text.rfind('[', end - 1);
        if (open != npos && open >= begin) end = open;
        while (end > begin && isBlank(text[end - 1])) --end;
    }
    return tokenBefore(text, end, begin);
}

bool readPrefixedInt(std::string_view text, size_t pos, char prefix, int64_t* value) {
    if (pos >= text.size() || text[pos] != prefix) return false;
    size_t i = pos + 1;
    while (i < text.size() && isScanSpace(text[i])) ++i;
    bool negative = false;
    // Only one sign character is accepted, and blanks may come between the prefix and the sign.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v < (int64_t(1) << 40)) v = v * 10 + (text[i] - '0');
    *value = negative ? -v : v;
    return true;
}

// Unlike readPrefixedInt, there is no prefix and no '-'. For example, "4294967296" gives
// 0xFFFFFFFF.
bool readUnsigned(std::string_view text, size_t pos, uint32_t* value) {
    size_t i = pos;
    while (i < text.size() && isScanSpace(text[i])) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    uint64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v <= 0xFFFFFFFFu) v = v * 10 + uint64_t(text[i] - '0');
    *value = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
    return true;
}

// out must have room for maxOut strings.
int scanOperands(std::string_view text, size_t pos, const char* format, std::string* out,
                 int maxOut, size_t maxOperand, bool* tooLong) {
    int count = 0;
    size_t i = pos;
    for (const char* f = format; *f;) {
        if (isScanSpace(*f)) {
            while (i < text.size() && isScanSpace(text[i])) ++i;
            ++f;
            continue;
        }
        // Only the exact spelling "%[^,]" is recognised; any other '%' sequence is matched
        // literally.
        bool upToComma = f[0] == '%' && f[1] == '[' && f[2] == '^' && f[3] == ',' && f[4] == ']';
        bool word = f[0] == '%' && f[1] == 's';
        if (upToComma || word) {
            // When out is full, reading stops before the next operand.
            if (count >= maxOut) return count;
            if (word) // %s skips leading whitespace; %[ does not
                while (i < text.size() && isScanSpace(text[i])) ++i;
            size_t start = i;
            while (i < text.size() && (upToComma ? text[i] != ',' : !isScanSpace(text[i]))) {
                // The check runs before each character is taken, so an operand of exactly
                // maxOperand characters is accepted; with 63, a 64th operand character trips it.
                if (i - start >= maxOperand) {
                    if (tooLong) *tooLong = true;
                    return count;
                }
                ++i;
            }
            // An empty operand, such as one directly before a comma, ends the scan like a failed
            // sscanf conversion.
            if (i == start) return count;
            out[count++] = std::string(text.substr(start, i - start));
            f += upToComma ? 5 : 2;
            continue;
        }
        if (i >= text.size() || text[i] != *f) return count;
        ++i;
        ++f;
    }
    return count;
}

} // namespace shadertext
