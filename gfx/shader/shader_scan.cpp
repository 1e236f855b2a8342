// The vertex and pixel scans: constants, varyings, uniforms, attributes and samplers.
#include "gfx/shader/translate.h"

#include "gfx/shader/text_scan.h"
#include "port/mem/heap.h"

#include <cstring>
#include <string>
#include <vector>

using namespace shadertext;

// The only name not copied to the heap: it is stored by pointer, and releaseShaderNames compares
// pointers against it so it is never freed.
const char kAlphaRefSignName[] = "D3D_ALPHA_REF_SIGN";

namespace {

// Collects names in order; store turns them into one heap array of heap copies, except fixed
// entries, which all become kAlphaRefSignName whatever text was added.
struct NameBuilder {
    std::vector<std::string> names;
    std::vector<bool> fixed; // entries that point at a static text

    void add(std::string_view name) {
        names.emplace_back(name);
        fixed.push_back(false);
    }
    void addFixed(const char* name) {
        names.emplace_back(name);
        fixed.push_back(true);
    }
    // No names, or a failed array allocation, both leave count 0 and a null array.
    void store(int32_t& count, const char**& out) const {
        count = 0;
        out = nullptr;
        if (names.empty()) return;
        auto** array = static_cast<const char**>(
            memAlloc(sizeof(const char*) * names.size(), "shader names"));
        if (!array) return;
        for (size_t i = 0; i < names.size(); ++i)
            array[i] = fixed[i] ? kAlphaRefSignName
                                : copyShaderText(names[i].data(), names[i].size());
        out = array;
        count = int32_t(names.size());
    }
};

// Reads the number after "#define D3D_START_CONST" when whitespace follows it: "#define
// D3D_START_CONST 4" gives 4; no such define gives 0.
uint32_t firstConstantOf(std::string_view text) {
    constexpr std::string_view kStart = "#define D3D_START_CONST";
    size_t p = text.find(kStart);
    uint32_t value = 0;
    if (p != npos && p + kStart.size() < text.size() && isScanSpace(text[p + kStart.size()]))
        readUnsigned(text, p + kStart.size(), &value);
    return value;
}

// The varying register named by the two characters after the 'o': D0, D1, Fog, T0..T7.
void addVaryingBit(std::string_view reg, uint32_t& mask, ShaderTextReport* report) {
    // Bits: Fog is 5, D0..D1 are 3..4, T0..T7 are 9..16; "D1" sets bit 4, "T3" bit 12. Other
    // letters are ignored without a report.
    if (reg.empty()) return;
    char letter = reg[0];
    char digit = reg.size() > 1 ? reg[1] : '\0';
    if (letter == 'F') {
        mask |= 1u << 5;
    } else if (letter == 'D' || letter == 'T') {
        int limit = letter == 'D' ? 2 : 8;
        int n = digit - '0';
        if (n < 0 || n >= limit) {
            reportShaderTextProblem(report, kShaderRegisterRange, "varying o%c%c out of range",
                                    letter, digit ? digit : ' ');
            return;
        }
        mask |= 1u << (n + (letter == 'D' ? 3 : 9));
    }
}

// Reads "<prefix><number>" and accepts 0..limit-1: with 'v' and 16, "v12" gives 12 while "v16"
// fails.
bool registerIn(std::string_view name, char prefix, int limit, int* reg) {
    int64_t value = 0;
    if (!readPrefixedInt(name, 0, prefix, &value) || value < 0 || value >= limit) return false;
    *reg = int(value);
    return true;
}

} // namespace

int shaderStageOfText(const char* text) {
    // Any "oPos" or "gl_Position" in the text marks a vertex shader; null text counts as pixel.
    if (!text) return kPixelStage;
    return std::strstr(text, "oPos") || std::strstr(text, "gl_Position") ? kVertexStage
                                                                          : kPixelStage;
}

void scanVertexShaderText(const char* source, const ShaderCaps& caps, VertexShaderInterface& out,
                          ShaderTextReport* report) {
    // A null source is scanned as empty text; the masks in out are only ORed into here, never
    // cleared.
    std::string_view text = source ? std::string_view(source) : std::string_view();
    out.firstConstant = firstConstantOf(text);

    // The varying's name is the token before its ';' minus its first character: "varying vec4
    // oT3;" adds T3. A declaration whose line has no ';' is skipped past its line end.
    for (size_t p = text.find("varying"); p != npos;) {
        size_t semicolon = 0;
        if (lineReachesSemicolon(text, p, &semicolon)) {
            std::string_view name = tokenBefore(text, semicolon);
            if (name.size() > 1) addVaryingBit(name.substr(1), out.varyingMask, report);
            p = text.find("varying", semicolon);
        } else {
            size_t end = lineEnd(text, p);
            p = end < text.size() ? text.find("varying", end) : npos;
        }
    }
    for (size_t p = text.find("VARYING_o"); p != npos;) {
        // p + 8 is the 'o', so the two characters after it name the register: "VARYING_oT2(" gives
        // T2. The next search starts after the '('.
        size_t nameStart = p + 8; // after the '_'
        if (lineReachesSemicolon(text, p, nullptr))
            addVaryingBit(text.substr(nameStart + 1, 2), out.varyingMask, report);
        size_t paren = text.find('(', nameStart);
        p = paren == npos ? npos : text.find("VARYING_o", paren);
    }

    NameBuilder uniforms;
    // Every "uniform" substring counts, whatever precedes it; a missing ';' stops the scan and
    // keeps the names found so far.
    for (size_t p = text.find("uniform"); p != npos; p = text.find("uniform", p + 7)) {
        size_t semicolon = text.find(';', p);
        if (semicolon == npos) {
            reportShaderTextProblem(report, kShaderUnterminated, "uniform without ';'");
            break;
        }
        uniforms.add(declaredName(text, semicolon, 0));
    }
    uniforms.store(out.uniformCount, out.uniformNames);

    NameBuilder attributes;
    std::vector<size_t> plain, macro;
    for (size_t p = text.find("attribute"); p != npos; p = text.find("attribute", p + 9))
        if (size_t s = 0; lineReachesSemicolon(text, p, &s)) plain.push_back(s);
    for (size_t p = text.find("ATTRIBUTE_"); p != npos; p = text.find("ATTRIBUTE_", p + 10))
        if (lineReachesSemicolon(text, p, nullptr)) macro.push_back(p + 10);
    // Plain declarations win: macro forms count only when no plain "attribute" reaches a ';' on
    // its line.
    if (!plain.empty()) {
        for (size_t semicolon : plain) {
            std::string_view name = tokenBefore(text, semicolon);
            int reg = 0;
            if (!registerIn(name, 'v', kAttributeRegisterCount, &reg)) {
                reportShaderTextProblem(report, kShaderRegisterRange,
                                        "attribute %.40s is no register v0..v15",
                                        std::string(name).c_str());
                continue;
            }
            out.attributeMask |= 1u << reg;
            // Only plain attributes get a location assigned in the capability table; macro ones
            // set macroAttributes instead.
            assignAttributeLocation(caps.attributeLocations, reg);
            attributes.add(name);
        }
    } else if (!macro.empty()) {
        for (size_t start : macro) {
            size_t paren = text.find('(', start);
            // The macro name runs from after "ATTRIBUTE_" to the next '(': "ATTRIBUTE_v3(" gives
            // v3.
            std::string_view name = text.substr(start, (paren == npos ? text.size() : paren) - start);
            int reg = 0;
            if (!registerIn(name, 'v', kAttributeRegisterCount, &reg)) {
                reportShaderTextProblem(report, kShaderRegisterRange,
                                        "attribute macro %.40s is no register v0..v15",
                                        std::string(name).c_str());
                continue;
            }
            out.attributeMask |= 1u << reg;
            out.macroAttributes = 1;
            attributes.add(name);
        }
    }
    attributes.store(out.attributeCount, out.attributeNames);
}

void scanPixelShaderText(const char* source, PixelShaderInterface& out, ShaderTextReport* report) {
    std::string_view text = source ? std::string_view(source) : std::string_view();
    out.firstConstant = firstConstantOf(text);
    bool alphaTest = contains(text, "#define D3D_ALPHA_TEST 1");

    NameBuilder names;
    for (size_t p = text.find("uniform"); p != npos; p = text.find("uniform", p + 7)) {
        size_t before = p;
        // Walks back over spaces, tabs and carriage returns; the uniform counts only if that
        // reaches the text start, a ';' or a newline, so one after other text on its line is
        // skipped.
        while (before > 0 && text[before - 1] != ';' && text[before - 1] != '\n' &&
               (text[before - 1] == ' ' || text[before - 1] == '\t' || text[before - 1] == '\r'))
            --before;
        if (before > 0 && text[before - 1] != ';' && text[before - 1] != '\n') continue;
        size_t semicolon = text.find(';', p);
        if (semicolon == npos) {
            reportShaderTextProblem(report, kShaderUnterminated, "uniform without ';'");
            break;
        }
        std::string_view decl = text.substr(p, semicolon - p);
        std::string_view name = declaredName(text, semicolon, p);
        size_t sampler = decl.find("sampler");
        if (sampler == npos) {
            // A non-sampler uniform named "c" is stored as "psc", the name the pixel data uses for
            // its constants.
            names.add(name == "c" ? std::string_view("psc") : name);
            continue;
        }
        // The sampler's position in the name list is its bit in samplerMask, so only the first 32
        // names can hold samplers; the unit comes from a "u<n>" name. A refused sampler keeps its
        // name but gets no bits.
        size_t index = names.names.size();
        names.add(name);
        int unit = 0;
        if (index >= 32 || !registerIn(name, 'u', 16, &unit)) {
            reportShaderTextProblem(report, kShaderRegisterRange,
                                    "sampler %.40s at index %zu has no unit u0..u15",
                                    std::string(name).c_str(), index);
            continue;
        }
        std::string_view type = decl.substr(sampler + 7);
        uint32_t kind = 0;
        // Two bits per unit: Cube 2, 2DShadow 3, 2D 1, anything else 0. 2DShadow and 2DMS are
        // tested before 2D because they share its start; a sampler2DShadow on u3 sets 3 << 6.
        if (type.starts_with("Cube")) kind = 2;
        else if (type.starts_with("2DShadow")) kind = 3;
        else if (type.starts_with("2DMS")) kind = 0;
        else if (type.starts_with("2D")) kind = 1;
        out.samplerMask |= 1u << index;
        out.samplerKinds |= kind << (2 * unit);
    }
    // The alpha-reference name goes last, and only when the text defines D3D_ALPHA_TEST as 1.
    if (alphaTest) names.addFixed(kAlphaRefSignName);
    names.store(out.uniformCount, out.uniformNames);
}

void releaseShaderNames(int32_t& count, const char**& names) {
    if (count > 0 && names) {
        for (int32_t i = 0; i < count; ++i)
            if (names[i] != kAlphaRefSignName) memFree(const_cast<char*>(names[i]));
        memFree(names);
    }
    // Count and array are reset only when the count was positive; a zero count leaves the pointer
    // as given.
    if (count > 0) {
        count = 0;
        names = nullptr;
    }
}

void releaseVertexInterface(VertexShaderInterface& face) {
    releaseShaderNames(face.uniformCount, face.uniformNames);
    releaseShaderNames(face.attributeCount, face.attributeNames);
}

void releasePixelInterface(PixelShaderInterface& face) {
    releaseShaderNames(face.uniformCount, face.uniformNames);
}
