#pragma once
// The one builder of "script.scr" entries: a small assembler driven by the machine's own opcode
// table. Source is line-oriented; ';' starts a comment; mnemonics are case-insensitive.
//
//   name:                    code label at the current position
//   public name              a public function here (sorted into the table by unsigned bytes)
//   main                     the main entry point is here (else there is none)
//   native name              declares the next native stub (SYSREQ.C also declares by name)
//   data name v ...          cells in the data section; `name` is their data address
//   string name "text"       unpacked string (a cell per character, zero cell after)
//   packed name "text"       packed string (four characters a cell, first in the top byte)
//   space name n             n zero bytes of data
//   stacksize n              bytes of heap and stack above the data (default 1024)
//   .cell v                  a raw code cell
//   FILE number "name"       debug file record (size computed)
//   SYMBOL addr param "name" debug symbol record (size computed)
//   CASETBL default v1 l1 v2 l2 ...
//   MNEMONIC operand ...     any opcode of the table
// Operands are numbers (decimal, 0x hex, negative, 'c') or symbols: data names, code labels and,
// for SYSREQ.C, native names. A relative operand (JREL) given as a label becomes the offset
// from the end of the operand.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ScriptBuildOptions {
    bool compact = false;                 // compact-encode the code section
    bool debugFlag = false;               // header flag 0x02
    uint16_t magic = 0xF1E0;
    int16_t defsize = 24;
    int8_t machineVersion = 3;
    uint16_t extraFlags = 0;              // ORed into the header flags (0x01: wide characters)
    std::optional<int32_t> stp = std::nullopt; // header stp (offset from the image start)
    std::optional<int32_t> hea = std::nullopt; // header hea
    std::optional<int32_t> cod = std::nullopt; // header cod (the sections stay where they are)
    std::optional<int32_t> dat = std::nullopt; // header dat
    std::optional<int32_t> publicsOffset = std::nullopt; // header publics
    std::optional<int32_t> nativesOffset = std::nullopt; // header natives
    int compactExtraCells = 0;            // zero cells appended to the compact stream
    int32_t fileSizeExtra = 0;            // added to every FILE size operand
    bool appendBadOpcode = false;         // opcode 131 after the code
    uint32_t recordFlags = 0;             // flags word of the stored runtime record
    bool unterminatedStubName = false;    // the first stub name fills all 20 bytes
};

struct AssembledScript {
    std::vector<uint8_t> entry;  // the 96-byte record followed by the image
    std::string error;           // empty when the source assembled
    // Addresses of symbols by name: code labels (code offsets), data names (data offsets).
    std::vector<std::pair<std::string, int32_t>> codeLabels, dataSymbols;
    std::vector<std::string> publics;  // in table order
    std::vector<std::string> natives;  // in table order

    bool ok() const { return error.empty(); }
    int32_t label(std::string_view name) const;
    int32_t dataAddress(std::string_view name) const;
    int32_t publicIndex(std::string_view name) const;  // -1 when absent
};

AssembledScript assembleScript(std::string_view source, const ScriptBuildOptions& options = {});

// The compact encoding of one cell: most significant 7-bit group first, 0x80 on every byte
// but the last, the sign in bit 0x40 of the first.
std::vector<uint8_t> compactEncodeCell(int32_t value);

} // namespace testsupport
