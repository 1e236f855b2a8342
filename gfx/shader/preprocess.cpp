/*
 * Turns a shader text into the text handed to the GLSL compiler. A top-level call resets the
 * include counters and prepends the generated caps header and any needed helper headers. It then
 * expands includes, each preprocessed as a nested call sharing the same ShaderTextContext, and
 * after that joins lines and strips comments. At top level only, it also resolves conditionals and
 * vertex attribute locations. Problems are reported through the context and the affected text is
 * dropped or left as written. The result is a heap copy released with freeShaderText.
 */
#include "gfx/shader/preprocess.h"

#include "gfx/shader/text_scan.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

using namespace shadertext;

namespace {

constexpr std::string_view kInclude = "#include";

char* heapText(const std::string& text) { return copyShaderText(text.data(), text.size()); }

// Replaces each #include directive by the processed include text.
void expandIncludes(std::string& text, int stage, uint32_t flags, ShaderTextContext& context) {
    // No directive lies before the last one expanded, except one that the inserted text
    // completes across the join, so the search starts a little before it.
    size_t from = 0;
    for (;;) {
        size_t at = text.find(kInclude, from);
        from = at > kInclude.size() ? at - kInclude.size() : 0;
        if (at == npos) return;
        // The name must be quoted on the directive's own line; otherwise the directive up to the
        // line end is erased.
        size_t open = text.find('"', at + kInclude.size());
        size_t close = open == npos ? npos : text.find('"', open + 1);
        size_t line = lineEnd(text, at);
        if (close == npos || close > line) {
            reportShaderTextProblem(context.report, kShaderIncludeRefused,
                                    "#include without a quoted name");
            text.erase(at, line - at);
            continue;
        }
        size_t end = close + 1;
        std::string name = text.substr(open + 1, close - open - 1);
        // A refused name erases only the directive through its closing quote.
        if (!isSafeIncludeName(name.c_str(), name.size())) {
            reportShaderTextProblem(context.report, kShaderIncludeRefused,
                                    "include name refused: \"%.80s\"", name.c_str());
            text.erase(at, end - at);
            continue;
        }
        // Depth limits nesting, while loads count every include of the whole top-level call, so
        // wide include trees are capped too.
        if (context.includeDepth >= kMaxIncludeDepth ||
            context.includeLoads >= kMaxIncludeLoads) {
            reportShaderTextProblem(context.report, kShaderIncludeTooDeep,
                                    "includes nest too deep at \"%s\"", name.c_str());
            text.erase(at, end - at);
            continue;
        }
        ++context.includeLoads;
        char* loaded = loadShaderInclude(name.c_str(), stage, flags, context);
        ++context.includeDepth;
        char* processed = preprocessShaderSource(loaded, stage, flags, false, context);
        --context.includeDepth;
        freeShaderText(loaded);
        size_t added = processed ? std::strlen(processed) : 0;
        // A 1000-byte text with a 20-byte directive and a 500-byte include would become 1480
        // bytes; over the limit, the directive is removed with nothing in its place.
        if (text.size() - (end - at) + added > kMaxShaderTextBytes) {
            reportShaderTextProblem(context.report, kShaderTextTooLarge,
                                    "include \"%s\" makes the text too large", name.c_str());
            added = 0;
        }
        text.replace(at, end - at, processed ? processed : "", added);
        freeShaderText(processed);
    }
}

// Each backslash-newline becomes two spaces, merging the lines while keeping every offset.
void joinLines(std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\\' && text[i + 1] == '\n') text[i] = text[i + 1] = ' ';
}

// Cuts every block comment from its "/*" through its "*/", left to right; an unterminated
// one runs to the end of the text. True when anything was cut.
bool cutBlockComments(std::string& text, ShaderTextReport* report) {
    size_t open = text.find("/*");
    if (open == npos) return false;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (open != npos) {
        out.append(text, from, open - from);
        size_t close = text.find("*/", open + 2);
        if (close == npos) {
            reportShaderTextProblem(report, kShaderUnterminated,
                                    "block comment runs to the end of the text");
            from = text.size();
            break;
        }
        from = close + 2;
        open = text.find("/*", from);
    }
    out.append(text, from, npos);
    text.swap(out);
    return true;
}

// Cuts every "//" up to, not including, its newline. True when anything was cut.
bool cutLineComments(std::string& text) {
    size_t at = text.find("//");
    if (at == npos) return false;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (at != npos) {
        out.append(text, from, at - from);
        from = lineEnd(text, at);
        at = text.find("//", from);
    }
    out.append(text, from, npos);
    text.swap(out);
    return true;
}

// Block comments are cut before line comments, so a "/*" inside a line comment still opens
// a block that ends at the next "*/". A cut can join a '/' with the text after it into a new
// opener; further rounds take those too.
void removeComments(std::string& text, ShaderTextReport* report) {
    for (int round = 0; round < 64; ++round) {
        bool blocks = cutBlockComments(text, report);
        bool lines = cutLineComments(text);
        if (!blocks && !lines) return;
        if (text.find("/*") == npos && text.find("//") == npos) return;
    }
}

// Names the GLSL compiler defines itself; their #ifdef blocks are left for it, since no #define in
// the text would mark them.
bool leftForCompiler(std::string_view name) {
    return name == "__LINE__" || name == "__FILE__" || name == "__VERSION__" ||
           name == "GL_ES" || name == "GL_FRAGMENT_PRECISION_HIGH";
}

// The first occurrence of a word at or after a position, searched again only when asked
// about a position it does not cover or after the text changed at or before it.
struct NextOf {
    std::string_view word;
    size_t base = npos; // searched from here
    size_t pos = npos;  // first occurrence at or after base

    size_t at(const std::string& text, size_t from) {
        // A cached answer holds for any from between base and pos, as nothing matches in between.
        // With base 10 and pos 50, asking from 30 returns 50 without searching; asking from 5 or
        // 60 searches again.
        if (base == npos || from < base || from > pos) {
            base = from;
            pos = text.find(word, from);
        }
        return pos;
    }
    void changedFrom(size_t p) {
        // An edit at p leaves text before p untouched, so only a cache whose match lies at or
        // after p, or that found nothing, is dropped.
        if (base != npos && (pos == npos || pos >= p)) base = npos;
    }
};

// Resolves #ifdef and #ifndef blocks against the names defined above them. #elif counts as
// #else; plain #if and the compiler's own names stay for the GLSL compiler.
void resolveConditionals(std::string& text, ShaderTextReport* report) {
    std::unordered_set<std::string> defined;
    NextOf nextIf{"#if"}, nextDefine{"#define"}, nextEl{"#el"}, nextEnd{"#endif"};
    // Work grows with blocks times text; texts made of many unterminated or nested blocks
    // stop resolving rather than run for long.
    size_t budget = 16 * text.size() + (size_t(4) << 20);
    size_t cursor = 0;
    for (;;) {
        // A "#define" before the next "#if" is taken first, so only names defined above a
        // conditional count for it.
        size_t at = nextIf.at(text, cursor);
        if (at == npos) return;
        size_t define = nextDefine.at(text, cursor);
        if (define != npos && define < at) {
            // 7 skips "#define". The name ends at a blank or '(', so "#define F(x) x" records F.
            // The cursor then passes the name and, when a value follows on the same line, its
            // first word.
            size_t i = define + 7;
            while (i < text.size() && isBlank(text[i])) ++i;
            size_t nameStart = i;
            while (i < text.size() && !isBlank(text[i]) && text[i] != '(') ++i;
            defined.emplace(text, nameStart, i - nameStart);
            cursor = i;
            size_t k = i;
            while (k < text.size() && isBlank(text[k]) && text[k] != '\n') ++k;
            if (k < text.size() && !isBlank(text[k])) {
                while (k < text.size() && !isBlank(text[k])) ++k;
                cursor = k;
            }
            continue;
        }

        // The character after "#if" decides the kind: a blank means plain #if, 'n' means #ifndef,
        // and anything else is read as #ifdef. The rest of the directive word is skipped before
        // the name is read.
        char kind = at + 3 < text.size() ? text[at + 3] : '\0';
        bool plain = isBlank(kind);
        bool negated = kind == 'n';
        size_t word = at + 3;
        while (word < text.size() && !isBlank(text[word])) ++word;
        size_t nameStart = word;
        while (nameStart < text.size() && isBlank(text[nameStart])) ++nameStart;
        size_t nameEnd = nameStart;
        while (nameEnd < text.size() && !isBlank(text[nameEnd])) ++nameEnd;
        std::string name = text.substr(nameStart, nameEnd - nameStart);
        // The cursor moves past the name so the same directive is not taken again.
        if (plain || leftForCompiler(name)) {
            cursor = nameEnd;
            continue;
        }

        size_t elsePos = npos, endPos = npos;
        int depth = 1;
        // Every #if-family directive opens a level. "#el" matches both #else and #elif, and the
        // last one at depth 1 marks where the kept part ends. Without an #endif the block runs to
        // the end of the text.
        for (size_t s = at + 3;;) {
            size_t nIf = nextIf.at(text, s);
            size_t nEl = nextEl.at(text, s);
            size_t nEnd = nextEnd.at(text, s);
            if (nEl != npos && nEl < nIf && nEl < nEnd) {
                if (depth == 1) elsePos = nEl;
                s = nEl + 3;
            } else if (nIf != npos && nIf < nEnd) {
                ++depth;
                s = nIf + 3;
            } else if (nEnd == npos) {
                reportShaderTextProblem(report, kShaderUnterminated,
                                        "#if%s %.60s has no #endif", negated ? "ndef" : "def",
                                        name.c_str());
                break;
            } else if (--depth == 0) {
                endPos = nEnd;
                break;
            } else {
                s = nEnd + 6;
            }
        }

        bool holds = defined.count(name) != 0;
        if (negated) holds = !holds;
        size_t blockEnd = endPos != npos ? lineStart(text, endPos) : text.size();
        size_t keepStart = 0, keepEnd = 0;
        // With A defined, "#ifdef A\nx\n#else\ny\n#endif\n" becomes "x\n"; with A undefined it
        // becomes "y\n", and without an #else nothing is kept.
        if (holds) {
            keepStart = nextLineStart(text, at);
            keepEnd = elsePos != npos ? lineStart(text, elsePos) : blockEnd;
        } else if (elsePos != npos) {
            keepStart = nextLineStart(text, elsePos);
            keepEnd = blockEnd;
        }
        size_t replaceEnd = endPos != npos ? nextLineStart(text, endPos) : text.size();
        size_t cost = (replaceEnd - at) + (text.size() - at);
        if (cost > budget) {
            reportShaderTextProblem(report, kShaderTextTooLarge,
                                    "too many conditional blocks; the rest stays as written");
            return;
        }
        budget -= cost;
        std::string kept = keepEnd > keepStart ? text.substr(keepStart, keepEnd - keepStart) : "";
        text.replace(at, replaceEnd - at, kept);
        // The cursor returns to the edit, so conditionals inside the kept text are resolved in
        // turn.
        for (NextOf* n : {&nextIf, &nextDefine, &nextEl, &nextEnd}) n->changedFrom(at);
        cursor = at;
    }
}

// Each "ATTRIBUTE_vN" on a line that reaches a semicolon claims a location for register N;
// out-of-range numbers are reported and skipped. This runs before fillLocationPlaceholders, which
// reads the table.
void assignDeclaredLocations(std::string_view text, const AttributeLocationTable& table,
                             ShaderTextReport* report) {
    constexpr std::string_view kAttribute = "ATTRIBUTE_";
    for (size_t p = text.find(kAttribute); p != npos; p = text.find(kAttribute, p + 1)) {
        if (!lineReachesSemicolon(text, p, nullptr)) continue;
        int64_t reg = 0;
        if (!readPrefixedInt(text, p + kAttribute.size(), 'v', &reg)) continue;
        if (reg < 0 || reg >= kAttributeRegisterCount) {
            reportShaderTextProblem(report, kShaderRegisterRange,
                                    "attribute register v%lld out of range", (long long)reg);
            continue;
        }
        assignAttributeLocation(table, int(reg));
    }
}

// "ATTRLOC_vN ... )" becomes the location of register N followed by spaces up to the ')';
// the text keeps its length.
void fillLocationPlaceholders(std::string& text, const AttributeLocationTable& table,
                              ShaderTextReport* report) {
    constexpr std::string_view kPlaceholder = "ATTRLOC_";
    for (size_t p = text.find(kPlaceholder); p != npos; p = text.find(kPlaceholder, p + 1)) {
        int64_t reg = 0;
        if (!readPrefixedInt(text, p + kPlaceholder.size(), 'v', &reg) || reg < 0 ||
            reg >= kAttributeRegisterCount) {
            reportShaderTextProblem(report, kShaderRegisterRange,
                                    "location placeholder without a register v0..v15");
            continue;
        }
        char digits[16];
        // With location 5, "ATTRLOC_v3 )" becomes "5" followed by spaces up to the ')', which
        // stays.
        int n = std::snprintf(digits, sizeof digits, "%d", int(table.get(int(reg))));
        size_t close = text.find(')', p);
        if (close == npos) {
            reportShaderTextProblem(report, kShaderUnterminated,
                                    "location placeholder without ')'");
            close = text.size();
        }
        for (size_t i = p; i < close; ++i)
            text[i] = i - p < size_t(n) ? digits[i - p] : ' ';
    }
}

} // namespace

// "glsl/varying.h" passes, while "../x.h" and "a..b" do not, and neither does any name with a
// backslash, colon or control character.
bool isSafeIncludeName(const char* name, size_t length) {
    if (!name || length == 0 || length > kMaxIncludeNameLength) return false;
    if (name[0] == '/') return false;
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
        if (c == '.' && i + 1 < length && name[i + 1] == '.') return false;
    }
    return true;
}

// A #define is written for each capability present, and the sample count only when nonzero. Last
// comes an include of "glsl/gles2/xvs.h" for vertex and "glsl/gles2/xps.h" otherwise, expanded
// when this header is preprocessed as an include.
char* generateCapsHeader(const ShaderCaps& caps, int stage) {
    std::string text = "#version 120\n#define D3DCAP_GL2\n#define KOT_PF_WINDOWS\n";
    for (int row = 0; row < kShaderCapCount; ++row)
        if (caps.has(row)) text.append("#define ").append(kShaderCapNames[row]).append("\n");
    char line[96];
    std::snprintf(line, sizeof line, "#define D3DCAP_IMG_DRIVER_VERSION %u\n", caps.driverVersion);
    text += line;
    std::snprintf(line, sizeof line, "#define D3DCAP_MAX_PS_SUBPRECISION %d\n",
                  caps.fragmentSubPrecision);
    text += line;
    if (caps.sampleCount != 0) {
        std::snprintf(line, sizeof line, "#define D3D_BACKBUFFER_SAMPLES %d\n", caps.sampleCount);
        text += line;
    }
    std::snprintf(line, sizeof line, "#include \"glsl/%s/x%cs.h\"\n", "gles2",
                  stage == kVertexStage ? 'v' : 'p');
    text += line;
    return heapText(text);
}

// d3dcaps.h is generated rather than read. Other names try "xdk/" plus the name, then the bare
// name; a missing file gives an empty text, so the directive vanishes. Carriage returns become
// spaces, keeping the length.
char* loadShaderInclude(const char* name, int stage, uint32_t flags, ShaderTextContext& context) {
    (void)flags;
    if (!name) name = "";
    if (std::strcmp(name, "d3dcaps.h") == 0) return generateCapsHeader(context.caps, stage);
    if (!isSafeIncludeName(name, std::strlen(name))) {
        reportShaderTextProblem(context.report, kShaderIncludeRefused,
                                "include name refused: \"%.80s\"", name);
        return copyShaderText("", 0);
    }
    ShaderFileSource& files = context.files ? *context.files : installationShaderFiles();
    char path[128];
    std::snprintf(path, sizeof path, "xdk/%s", name);
    uint32_t size = 0;
    char* text = files.readWhole(path, &size);
    if (!text) text = files.readWhole(name, &size);
    if (!text) {
        reportShaderTextProblem(context.report, kShaderIncludeMissing,
                                "include \"%s\" not found", name);
        return copyShaderText("", 0);
    }
    for (uint32_t i = 0; i < size; ++i)
        if (text[i] == '\r') text[i] = ' ';
    return text;
}

char* preprocessShaderSource(const char* source, int stage, uint32_t flags, bool topLevel,
                             ShaderTextContext& context) {
    std::string_view src = source ? std::string_view(source) : std::string_view();
    std::string text;
    if (topLevel) {
        context.includeDepth = 0;
        context.includeLoads = 0;
        text = "#include \"d3dcaps.h\"\n\n";
        // Helper headers are added only when the text uses their prefixes: varyings for any stage,
        // attributes for vertex texts only.
        if (contains(src, "VARYING_o")) text += "#include \"glsl/varying.h\"\n";
        if (stage == kVertexStage && contains(src, "ATTRIBUTE_v"))
            text += "#include \"glsl/attribute.h\"\n";
        if (flags & kShaderFixedFunctionFlag)
            text += "#define FIXEDFUNC_ALPHATEST_PRECISION lowp\n"
                    "#define FIXEDFUNC_UV_PRECISION highp\n\n";
    }
    text += src;

    // Includes are expanded first, so their #define lines are in the text when conditionals are
    // resolved. Comments go before that step, so commented-out directives are not counted.
    expandIncludes(text, stage, flags, context);
    joinLines(text);
    removeComments(text, context.report);
    if (topLevel) {
        resolveConditionals(text, context.report);
        if (stage == kVertexStage && context.caps.attributeLocations) {
            assignDeclaredLocations(text, context.caps.attributeLocations, context.report);
            fillLocationPlaceholders(text, context.caps.attributeLocations, context.report);
        }
    }
    return heapText(text);
}
