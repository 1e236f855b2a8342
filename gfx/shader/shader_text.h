#pragma once
// Shared ground of the shader text functions: stages, the capability view they read, the
// source of data files they include from, and how they report bad texts. All of it is plain
// text work, with no OpenGL, so it runs on any thread and in tests without a context.
#include <cstddef>
#include <cstdint>

enum ShaderStage : int {
    kPixelStage = 0,
    kVertexStage = 1,
};

// Flags bit 24: the fixed-function generators ask for their precision defines.
inline constexpr uint32_t kShaderFixedFunctionFlag = 0x1000000;

inline constexpr int kShaderCapCount = 49;
inline constexpr int kAttributeRegisterCount = 16;

// Capability rows the shader code itself reads.
enum ShaderCapRow : int {
    kCapDepthTexture = 10,
    kCapQcomAlphaTest = 20,
    kCapSeparateShaderObjects = 25,
    kCapVivante = 45,
};

// "D3DCAP_..." name of each capability row, in row order.
extern const char* const kShaderCapNames[kShaderCapCount];

// The device's attribute location table: entry n is the location of register vn, -1 while
// unassigned. The device keeps the entries in its attribute slots, hence the stride.
struct AttributeLocationTable {
    int32_t* first = nullptr;
    size_t strideBytes = sizeof(int32_t);

    explicit operator bool() const { return first != nullptr; }
    int32_t* entry(int reg) const {
        return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(first) + size_t(reg) * strideBytes);
    }
    // The location of register reg; -1 while unassigned or for a register outside v0..v15.
    int32_t get(int reg) const;
};

// What the texts see of the device: its capability flags and values, and its attribute
// location table, which the texts fill in.
struct ShaderCaps {
    const uint32_t* flags = nullptr; // kShaderCapCount entries, non-zero when present
    int32_t fragmentSubPrecision = 0;
    uint32_t driverVersion = 0;
    int32_t sampleCount = 0;              // 0: back buffer not multisampled
    AttributeLocationTable attributeLocations;

    bool has(int row) const { return flags && row >= 0 && row < kShaderCapCount && flags[row]; }
};

// Gives register n the next free location unless it has one: locations are handed out in
// the order in which shaders first declare registers. Out-of-range registers are ignored.
// Shaders are made on more than one thread (fixed-function ones on the render thread), so
// assignments are serialised.
void assignAttributeLocation(const AttributeLocationTable& table, int reg);

// Where include files come from. The installation's files by default; tests and the fuzz
// target serve them from memory.
class ShaderFileSource {
public:
    virtual ~ShaderFileSource() = default;
    // The whole file at a relative path as a NUL-terminated heap text (memAlloc) and its
    // size; null when there is no such file or it is empty.
    virtual char* readWhole(const char* path, uint32_t* size) = 0;
};

// Problems found in shader texts. Each is printed on stderr (unless quiet) and collected.
enum ShaderTextProblem : uint32_t {
    kShaderIncludeRefused = 1u << 0,  // name too long, "..", '/', '\\', ':' or unquoted
    kShaderIncludeMissing = 1u << 1,  // found neither under "xdk/" nor by its name
    kShaderIncludeTooDeep = 1u << 2,  // include nesting or count limit (cycles end here)
    kShaderTextTooLarge = 1u << 3,    // an include would grow the text past the limit
    kShaderUnterminated = 1u << 4,    // comment, conditional block or placeholder runs to the end
    kShaderRegisterRange = 1u << 5,   // attribute register, sampler unit or index, varying
    kShaderCombinerUnread = 1u << 6,  // combiner macro left as written
};

struct ShaderTextReport {
    uint32_t problems = 0; // ShaderTextProblem bits seen
    uint32_t count = 0;
    bool quiet = false; // collect without printing
};

// Records a problem in report (may be null) and prints it unless the report is quiet.
void reportShaderTextProblem(ShaderTextReport* report, ShaderTextProblem problem,
                             const char* format, ...) __attribute__((format(printf, 3, 4)));

// Everything one shader's text work needs besides the text itself.
struct ShaderTextContext {
    ShaderCaps caps;
    ShaderFileSource* files = nullptr; // null: the installation's data files
    ShaderTextReport* report = nullptr;
    // Bookkeeping of the current top-level preprocessing run.
    int includeDepth = 0;
    uint32_t includeLoads = 0;
};

// Limits that keep bad include graphs bounded: a cycle never ends on its own, as every
// expansion restarts the search.
inline constexpr int kMaxIncludeDepth = 16;
inline constexpr uint32_t kMaxIncludeLoads = 512;
inline constexpr size_t kMaxShaderTextBytes = 1u << 20;
inline constexpr size_t kMaxIncludeNameLength = 63;

// A NUL-terminated heap copy (memAlloc) of bytes; null only when out of memory.
char* copyShaderText(const char* bytes, size_t length);
void freeShaderText(char* text);
