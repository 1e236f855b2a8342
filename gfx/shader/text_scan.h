#pragma once
// Small substring and scanf-like helpers of the shader text functions. Every reader stays
// inside the view it is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shadertext {

constexpr size_t npos = std::string_view::npos;

// Tab, newline, carriage return and space: the whitespace of the directive rules.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// scanf's whitespace (adds vertical tab and form feed).
inline bool isScanSpace(char c) { return isBlank(c) || c == '\v' || c == '\f'; }

inline bool contains(std::string_view text, std::string_view what) {
    return text.find(what) != npos;
}

// The newline ending the line that holds pos, or the end of the text.
size_t lineEnd(std::string_view text, size_t pos);
// The first character of the line that holds pos.
size_t lineStart(std::string_view text, size_t pos);
// The first character of the line after the one that holds pos (the end of the text when
// that line is the last).
size_t nextLineStart(std::string_view text, size_t pos);

// Whether the statement that starts at pos reaches a ';' before its newline; *semicolon gets
// its position.
bool lineReachesSemicolon(std::string_view text, size_t pos, size_t* semicolon);

// The token that ends at end (exclusive), back to the preceding whitespace or begin.
std::string_view tokenBefore(std::string_view text, size_t end, size_t begin = 0);

// The declared name before a ';' at semicolon: for an array, the token before its '['
// (searched no further back than begin). Blanks right before it are skipped.
std::string_view declaredName(std::string_view text, size_t semicolon, size_t begin);

// sscanf(text + pos, "<prefix>%d"): the prefix character, optional blanks, an optional sign
// and at least one digit. Values beyond int range saturate.
bool readPrefixedInt(std::string_view text, size_t pos, char prefix, int64_t* value);

// sscanf "%u" at pos after optional blanks; saturates at 0xFFFFFFFF. False without digits.
bool readUnsigned(std::string_view text, size_t pos, uint32_t* value);

// A scanf-like reader for the combiner macro formats. Format characters: a blank skips any
// whitespace; "%[^,]" reads 1..maxOperand characters up to a comma; "%s" reads 1..maxOperand
// non-blank characters; anything else must match literally. Reading stops at the first
// mismatch, like sscanf. Returns the operands read; *tooLong is set when an operand ran
// longer than maxOperand (that operand and the rest are not read).
int scanOperands(std::string_view text, size_t pos, const char* format, std::string* out,
                 int maxOut, size_t maxOperand, bool* tooLong);

} // namespace shadertext
