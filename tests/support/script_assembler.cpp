/*
 * Assembles line-oriented script source into a 96-byte runtime record followed by a script image,
 * in two passes over shared local tables. The first pass tokenizes each line and records labels,
 * publics, natives and data items at running code and data offsets. It also sizes every
 * instruction, so labels placed further on get their addresses. The second pass resolves operand
 * tokens against those tables and writes code and data cells. Publics are then sorted, and the
 * header, stub tables and sections are laid out at computed offsets, with options able to override
 * header fields or damage the image.
 */
#include "tests/support/script_assembler.h"

#include "script/script_opcodes.h"
#include "script/script_runtime.h"
#include "tests/support/byte_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace testsupport {

namespace {

// quoted is set for text taken from between double quotes; such a token is never parsed as a
// number in resolve and never taken as a label definition.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line at whitespace and commas and stops at the first ';' outside quotes. A quoted run
// ends at the next '"' with no escapes, so "a;b" keeps its semicolon. An unterminated quote sets
// *error and returns no tokens. Example: `jump loop, 3 ; x` gives jump, loop and 3.
std::vector<Token> tokenize(std::string_view line, std::string* error) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ';') break;
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        if (c == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                *error = "unterminated string";
                return {};
            }
            out.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
            i = end + 1;
            continue;
        }
        size_t start = i;
        // An unquoted token also stops at ';', so `x;note` yields x; a '"' inside it stays part of
        // the text.
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
               line[i] != ',' && line[i] != ';')
            ++i;
        out.push_back({std::string(line.substr(start, i - start)), false});
    }
    return out;
}

// Accepts a three-character 'c' literal as its byte value, or a whole string strtoll reads with
// base 0: decimal, 0x hex, leading-0 octal, optional sign. Trailing characters make it fail, so
// loop or 12abc goes on to symbol lookup; empty fails.
bool parseNumber(const std::string& s, int64_t* out) {
    if (s.empty()) return false;
    if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') {  // a character: 'x'
        *out = static_cast<unsigned char>(s[1]);
        return true;
    }
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end != 0) {
        // Hex above INT32_MAX and similar: accept unsigned spellings too.
        unsigned long long u = std::strtoull(s.c_str(), &end, 0);
        if (*end != 0) return false;
        v = static_cast<long long>(u);
    }
    *out = v;
    return true;
}

// One code item: an instruction, a raw cell, or a debug/case record, with the tokens its
// operands resolve from in the second pass.
struct CodeItem {
    int32_t opcode = 0;      // 0: raw cell
    // Tokens after the mnemonic, kept unresolved until every label's offset is known.
    std::vector<Token> operands;
    uint32_t offset = 0;     // code offset
    // Size fixed in the first pass; codeOffset advances by it, so it must equal what the second
    // pass writes, and offset + bytes is the end used for relative operands.
    uint32_t bytes = 0;
    // Source line reported by errors raised while resolving.
    int line = 0;
};

// A named data item holds either bytes already encoded (string, packed, space) or cell tokens
// resolved later; an item whose raw is empty is written from cells.
struct DataItem {
    std::string name;
    std::vector<Token> cells;   // resolved in the second pass
    std::vector<uint8_t> raw;   // strings and spaces
    // Data-section offset of the item; its name resolves to this value.
    uint32_t offset = 0;
};

// Bytes for a name plus one more, rounded up to a multiple of four: "ab" gives 4, "abc" gives 4,
// "abcd" gives 8.
uint32_t paddedNameBytes(const std::string& name) { return uint32_t((name.size() + 1 + 3) & ~size_t(3)); }

// Compares bytes as unsigned, so a name with a byte of 0x80 or above sorts after ASCII names
// whatever the signedness of char.
bool lessUnsigned(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

} // namespace

// Linear search over the name-ordered label list; -1 when absent, as for dataAddress.
int32_t AssembledScript::label(std::string_view name) const {
    for (auto& [n, v] : codeLabels)
        if (n == name) return v;
    return -1;
}
int32_t AssembledScript::dataAddress(std::string_view name) const {
    for (auto& [n, v] : dataSymbols)
        if (n == name) return v;
    return -1;
}
int32_t AssembledScript::publicIndex(std::string_view name) const {
    for (size_t i = 0; i < publics.size(); ++i)
        if (publics[i] == name) return int32_t(i);
    return -1;
}

// Takes 7-bit groups from the low end with an arithmetic shift. It stops once the rest is all sign
// bits and bit 0x40 of the last group matches that sign. Example: 100 gives 0x64 then 0, since
// 0x64 has 0x40 set, and is written 0x80, 0x64. -1 gives 0x7F alone, and 63 gives 0x3F alone.
std::vector<uint8_t> compactEncodeCell(int32_t value) {
    std::vector<uint8_t> groups;  // least significant first
    int32_t v = value;
    for (;;) {
        uint8_t g = uint8_t(v & 0x7F);
        v >>= 7;  // arithmetic
        groups.push_back(g);
        if ((v == 0 && !(g & 0x40)) || (v == -1 && (g & 0x40))) break;
    }
    std::vector<uint8_t> out;
    // Reverses to most significant first, setting 0x80 on every byte except the final one.
    for (size_t i = groups.size(); i-- > 0;) out.push_back(uint8_t(groups[i] | (i ? 0x80 : 0)));
    return out;
}

// On any error the result has error set and no entry. Otherwise it carries the entry, code labels,
// data symbols, publics in sorted order and natives in first-mention order.
AssembledScript assembleScript(std::string_view source, const ScriptBuildOptions& options) {
    AssembledScript result;
    std::vector<CodeItem> code;
    std::vector<DataItem> data;
    std::map<std::string, uint32_t> labels;
    std::vector<std::pair<std::string, uint32_t>> publics;
    std::vector<std::string> natives;
    int64_t mainAt = -1;
    uint32_t codeOffset = 0;
    uint32_t dataOffset = 0;
    // Bytes of heap and stack placed above the data; a stacksize line replaces it.
    int64_t stackBytes = 1024;
    // Keeps only the first error; later lines still run but cannot overwrite it.
    auto fail = [&](int line, const std::string& what) {
        if (result.error.empty()) result.error = "line " + std::to_string(line) + ": " + what;
    };
    // Returns a native's index and appends the name on first use, so the table follows first
    // mention by native or by name in SYSREQ.C. Resolving can still append.
    auto nativeIndex = [&](const std::string& name) {
        for (size_t i = 0; i < natives.size(); ++i)
            if (natives[i] == name) return int32_t(i);
        natives.push_back(name);
        return int32_t(natives.size() - 1);
    };

    int lineNo = 0;
    size_t pos = 0;
    // The <= lets a last line without '\n' be read; a source ending in '\n' yields one extra empty
    // line, which is skipped.
    while (pos <= source.size()) {
        size_t eol = source.find('\n', pos);
        if (eol == std::string_view::npos) eol = source.size();
        std::string_view line = source.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        std::string err;
        std::vector<Token> t = tokenize(line, &err);
        if (!err.empty()) {
            fail(lineNo, err);
            continue;
        }
        if (t.empty()) continue;
        std::string head = t[0].text;
        std::string lower = head;
        for (auto& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));

        // A first token ending in ':' and longer than ':' defines a label at the current code
        // offset. The rest of the line is handled as if it stood alone, so `loop: push.c 1` works.
        // A repeated label takes the later offset.
        if (!t[0].quoted && head.size() > 1 && head.back() == ':') {
            labels[head.substr(0, head.size() - 1)] = codeOffset;
            t.erase(t.begin());
            if (t.empty()) continue;
            head = t[0].text;
            lower = head;
            for (auto& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        }
        // Each directive is recognized only with its exact token count; any other count falls
        // through to the instruction path. A public name also becomes a code label.
        if (lower == "public" && t.size() == 2) {
            labels[t[1].text] = codeOffset;
            publics.push_back({t[1].text, codeOffset});
            continue;
        }
        // Without this directive mainAt stays -1, which is what the header's main field then
        // holds.
        if (lower == "main" && t.size() == 1) {
            mainAt = codeOffset;
            continue;
        }
        if (lower == "native" && t.size() == 2) {
            nativeIndex(t[1].text);
            continue;
        }
        // Fails unless the value parses and lies between 0 and 16,777,216 bytes.
        if (lower == "stacksize" && t.size() == 2) {
            if (!parseNumber(t[1].text, &stackBytes) || stackBytes < 0 || stackBytes > (1 << 24))
                fail(lineNo, "bad stack size");
            continue;
        }
        if ((lower == "data" || lower == "string" || lower == "packed" || lower == "space") &&
            t.size() >= 2) {
            DataItem d;
            d.name = t[1].text;
            d.offset = dataOffset;
            if (lower == "data") {
                d.cells.assign(t.begin() + 2, t.end());
                // A data name with no values gets one zero cell.
                if (d.cells.empty()) d.cells.push_back({"0", false});
            } else if (lower == "space") {
                int64_t n = 0;
                if (t.size() != 3 || !parseNumber(t[2].text, &n) || n < 0) {
                    fail(lineNo, "space needs a size");
                    continue;
                }
                // Rounded up to whole cells: `space buf 5` reserves 8 bytes, while `space buf 0`
                // reserves nothing and buf shares its offset with the next item.
                d.raw.assign(size_t((n + 3) & ~int64_t(3)), 0);
            } else {
                if (t.size() != 3 || !t[2].quoted) {
                    fail(lineNo, "string needs a quoted text");
                    continue;
                }
                const std::string& s = t[2].text;
                ByteWriter w;
                if (lower == "string") {
                    // Example: "hi" gives the cells 'h', 'i' and 0, twelve bytes.
                    for (char ch : s) w.u32(static_cast<unsigned char>(ch));
                    w.u32(0);
                } else {
                    // Characters plus a zero byte are padded to a multiple of four and packed
                    // big-endian into cells: "hello" gives 6 bytes padded to 8, two cells.
                    std::vector<uint8_t> bytes(s.begin(), s.end());
                    bytes.push_back(0);
                    while (bytes.size() % 4) bytes.push_back(0);
                    for (size_t i = 0; i < bytes.size(); i += 4)
                        w.u32(uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
                              uint32_t(bytes[i + 2]) << 8 | bytes[i + 3]);
                }
                d.raw = w.take();
            }
            // Advances by the raw size or four bytes a cell, the same amounts the data writer
            // emits.
            dataOffset += d.raw.empty() ? uint32_t(4 * d.cells.size()) : uint32_t(d.raw.size());
            data.push_back(std::move(d));
            continue;
        }

        CodeItem item;
        item.line = lineNo;
        item.offset = codeOffset;
        item.operands.assign(t.begin() + 1, t.end());
        // .cell emits one 4-byte raw cell whose token is resolved like any value operand.
        if (lower == ".cell") {
            if (item.operands.size() != 1) fail(lineNo, ".cell takes one value");
            item.bytes = 4;
        } else {
            // 0 is taken as not found, the same opcode value .cell items carry.
            item.opcode = findScriptOpcode(head.c_str());
            if (item.opcode == 0) {
                fail(lineNo, "unknown mnemonic " + head);
                continue;
            }
            const ScriptOpcodeInfo& info = kScriptOpcodes[item.opcode];
            // Opcode, size, number, then the padded name: 12 bytes plus the name.
            if (item.opcode == OpFile) {
                if (item.operands.size() != 2 || !item.operands[1].quoted)
                    fail(lineNo, "FILE number \"name\"");
                else item.bytes = 12 + paddedNameBytes(item.operands[1].text);
            } else if (item.opcode == OpSymbol) {
                if (item.operands.size() != 3 || !item.operands[2].quoted)
                    fail(lineNo, "SYMBOL addr param \"name\"");
                else item.bytes = 16 + paddedNameBytes(item.operands[2].text);
            } else if (item.opcode == OpCasetbl) {
                // Opcode, pair count and default take 12 bytes and each value-label pair takes 8,
                // so `CASETBL d 1 a 2 b` is 28 bytes. The size is set even when the count is
                // wrong, but assembly then fails.
                if (item.operands.empty() || item.operands.size() % 2 != 1)
                    fail(lineNo, "CASETBL default v1 l1 ...");
                item.bytes = uint32_t(12 + 8 * (item.operands.size() / 2));
            } else {
                if (item.operands.size() != info.operandCount)
                    fail(lineNo, std::string(info.mnemonic) + " takes " +
                                     std::to_string(info.operandCount) + " operands");
                item.bytes = scriptOpcodeBytes(item.opcode);
                // A SYSREQ.C given by name registers its native here in order of first use; a
                // numeric operand is used as an index as it stands.
                if (item.opcode == OpSysreqC && item.operands.size() == 1) {
                    int64_t n;
                    if (!parseNumber(item.operands[0].text, &n)) nativeIndex(item.operands[0].text);
                }
            }
        }
        codeOffset += item.bytes;
        code.push_back(std::move(item));
    }
    if (!result.ok()) return result;

    // A repeated data name keeps the later item's offset.
    std::map<std::string, uint32_t> dataNames;
    for (auto& d : data) dataNames[d.name] = d.offset;

    // Second pass: resolve operands.
    auto resolve = [&](const Token& tok, ScriptOperand kind, uint32_t end, int line) -> uint32_t {
        int64_t n = 0;
        // A number always wins, so a symbol spelled like a number cannot be referenced; the value
        // is cut to 32 bits.
        if (!tok.quoted && parseNumber(tok.text, &n)) return uint32_t(n);
        // Native operands never fail: an unknown name is appended to the native table.
        if (kind == ScriptOperand::Native) return uint32_t(nativeIndex(tok.text));
        if (kind == ScriptOperand::Code || kind == ScriptOperand::Relative) {
            auto it = labels.find(tok.text);
            if (it == labels.end()) {
                fail(line, "unknown label " + tok.text);
                return 0;
            }
            // A relative operand is the label minus the end of the whole instruction. A JREL at 40
            // sized 8 gives 52 for a label at 100, and -32 as unsigned for one at 16.
            return kind == ScriptOperand::Relative ? it->second - end : it->second;
        }
        // Other operands try data names before code labels, so a data name hides a label of the
        // same spelling.
        if (auto it = dataNames.find(tok.text); it != dataNames.end()) return it->second;
        if (auto it = labels.find(tok.text); it != labels.end()) return it->second;
        fail(line, "unknown symbol " + tok.text);
        return 0;
    };

    ByteWriter cw;
    // Items are written in first-pass order, so the offsets given to labels match the bytes
    // emitted.
    for (auto& item : code) {
        const uint32_t end = item.offset + item.bytes;
        if (item.opcode == 0) {
            cw.u32(resolve(item.operands.at(0), ScriptOperand::Value, end, item.line));
            continue;
        }
        cw.u32(uint32_t(item.opcode));
        // The size cell counts the bytes after the opcode and size cells; fileSizeExtra changes
        // only this cell, not the record's real length.
        if (item.opcode == OpFile || item.opcode == OpSymbol) {
            const std::string& name = item.operands.back().text;
            uint32_t size = item.bytes - 8;
            if (item.opcode == OpFile) size += uint32_t(options.fileSizeExtra);
            cw.u32(size);
            // Every operand but the last (the quoted name) becomes a value cell.
            for (size_t k = 0; k + 1 < item.operands.size(); ++k)
                cw.u32(resolve(item.operands[k], ScriptOperand::Value, end, item.line));
            cw.fixedText(name, paddedNameBytes(name));
        } else if (item.opcode == OpCasetbl) {
            // Pair count, default label, then value and label pairs, with every label an absolute
            // code offset.
            cw.u32(uint32_t(item.operands.size() / 2));
            cw.u32(resolve(item.operands[0], ScriptOperand::Code, end, item.line));
            for (size_t k = 1; k + 1 < item.operands.size(); k += 2) {
                cw.u32(resolve(item.operands[k], ScriptOperand::Value, end, item.line));
                cw.u32(resolve(item.operands[k + 1], ScriptOperand::Code, end, item.line));
            }
        } else {
            const ScriptOpcodeInfo& info = kScriptOpcodes[item.opcode];
            // Operand kinds come from the table by position; the count was checked in the first
            // pass.
            for (size_t k = 0; k < item.operands.size(); ++k)
                cw.u32(resolve(item.operands[k], info.operands[k], end, item.line));
        }
    }
    // The extra cell lengthens the code section by four bytes and moves the data section after it;
    // labels and data names keep their section-relative values.
    if (options.appendBadOpcode) cw.u32(kScriptOpcodeCount + 1);
    if (!result.ok()) return result;

    ByteWriter dw;
    for (auto& d : data) {
        if (!d.raw.empty()) dw.bytes(d.raw);
        else
            for (auto& c : d.cells) dw.u32(resolve(c, ScriptOperand::Value, 0, 0));
    }
    if (!result.ok()) return result;

    // Names of at most 19 characters are accepted for the 20-byte name field of each stub.
    for (auto& p : publics)
        if (p.first.size() > 19) fail(0, "public name too long: " + p.first);
    for (auto& n : natives)
        if (n.size() > 19) fail(0, "native name too long: " + n);
    if (!result.ok()) return result;
    // Stable, so equal names keep declaration order; code labels are untouched.
    std::stable_sort(publics.begin(), publics.end(),
                     [](auto& a, auto& b) { return lessUnsigned(a.first, b.first); });

    // Layout: header, publics, natives, code, data, then heap and stack.
    const uint32_t publicsAt = 48;
    // The header is 48 bytes and each stub is 24 (address plus 20-byte name). With 2 publics and 1
    // native, natives start at 96 and code at 120.
    const uint32_t nativesAt = publicsAt + 24 * uint32_t(publics.size());
    const uint32_t cod = nativesAt + 24 * uint32_t(natives.size());
    const std::vector<uint8_t>& codeBytes = cw.data();
    const uint32_t dat = cod + uint32_t(codeBytes.size());
    // hea is the end of the data; stp adds stackBytes above it.
    const uint32_t hea = dat + uint32_t(dw.size());
    const uint32_t stp = hea + uint32_t(stackBytes);

    std::vector<uint8_t> stream;
    if (options.compact) {
        // Reads each 4-byte code cell in host byte order and replaces it with its compact bytes.
        for (size_t i = 0; i < codeBytes.size(); i += 4) {
            int32_t cell;
            std::memcpy(&cell, codeBytes.data() + i, 4);
            auto enc = compactEncodeCell(cell);
            stream.insert(stream.end(), enc.begin(), enc.end());
        }
        for (int i = 0; i < options.compactExtraCells; ++i) stream.push_back(0);
        // Without extra cells the stream may not exceed the plain code size, so it fits the code
        // section laid out above.
        if (stream.size() > codeBytes.size() && options.compactExtraCells == 0) {
            result.error = "the compact stream does not fit the code section";
            return result;
        }
    }

    ByteWriter img;
    // First header field: the end of the stream in compact mode, otherwise the end of the data.
    img.u32(options.compact ? cod + uint32_t(stream.size()) : hea);
    img.u16(options.magic);
    img.u8(7);
    img.i8(options.machineVersion);
    img.u16(uint16_t((options.debugFlag ? ScriptImageHeader::FlagDebug : 0) |
                     (options.compact ? ScriptImageHeader::FlagCompact : 0) | options.extraFlags));
    img.i16(options.defsize);
    // Overrides change only header fields; the sections stay at their computed offsets.
    img.i32(options.cod.value_or(int32_t(cod)));
    img.i32(options.dat.value_or(int32_t(dat)));
    img.i32(options.hea.value_or(int32_t(hea)));
    img.i32(options.stp.value_or(int32_t(stp)));
    img.i32(int32_t(mainAt));
    // Each 16-bit count is followed by a zero 16-bit field.
    img.i16(int16_t(publics.size())).u16(0);
    img.i32(options.publicsOffset.value_or(int32_t(publicsAt)));
    img.i16(int16_t(natives.size())).u16(0);
    img.i32(options.nativesOffset.value_or(int32_t(nativesAt)));
    bool firstStub = true;
    // Writes one 24-byte stub; with unterminatedStubName, the first stub's name becomes 20 'x'
    // bytes. Natives get address 0.
    auto stub = [&](uint32_t address, const std::string& name) {
        img.u32(address);
        if (firstStub && options.unterminatedStubName) img.fixedText(std::string(20, 'x'), 20);
        else img.fixedText(name, 20);
        firstStub = false;
    };
    for (auto& p : publics) stub(p.second, p.first);
    for (auto& n : natives) stub(0, n);
    std::vector<uint8_t> image = img.take();
    // Zero-fills up to stp, so heap and stack are zero and the image is longer than the size in
    // the first header field.
    image.resize(stp, 0);
    if (options.compact) {
        // Data is copied before the stream. A stream longer than the code section, possible only
        // with compactExtraCells, overwrites the start of the data and grows the image past stp if
        // needed.
        if (dw.size()) std::memcpy(image.data() + dat, dw.data().data(), dw.size());
        if (cod + stream.size() > image.size()) image.resize(cod + stream.size(), 0);
        if (!stream.empty()) std::memcpy(image.data() + cod, stream.data(), stream.size());
    } else {
        if (!codeBytes.empty()) std::memcpy(image.data() + cod, codeBytes.data(), codeBytes.size());
        if (dw.size()) std::memcpy(image.data() + dat, dw.data().data(), dw.size());
    }

    ByteWriter entry;
    // The 96-byte record: 32 zero bytes, the flags word, then 60 zero bytes.
    entry.zeros(32).u32(options.recordFlags).zeros(60);
    entry.bytes(image);
    result.entry = entry.take();
    // Labels come out in map order, sorted by name; data symbols come out in declaration order.
    for (auto& [n, v] : labels) result.codeLabels.push_back({n, int32_t(v)});
    for (auto& d : data) result.dataSymbols.push_back({d.name, int32_t(d.offset)});
    for (auto& p : publics) result.publics.push_back(p.first);
    result.natives = natives;
    return result;
}

} // namespace testsupport
