#pragma once
// Models (".vif" entries): indexed triangle strips in parts, two 64-slot bone palettes,
// optional part variants, attachment points and a stream of body points. The lump fix-up
// moves the vertices, indices and points into device buffers (fixUpModel); the entry keeps
// its header and tables, and the queries below read them.
//
// Entry (little-endian, offsets from its start): default hidden-part mask (uint64 at 8, bit
// set = not drawn unless a variant shows it), flag byte (16), part count n (int8 at 18, 0..63),
// attach index (int8 at 19), vertex block (24: offset, after fix-up the buffer's handle),
// index block (28: the same), bone palettes (36 and 100: 64 signed bone numbers each, -1
// none), table offsets / 16 at 164 (variants), 165 (attachments), 167 (point stream, 0
// none), the hull table offset / 16 at 168 (the physics props' eight points per part), part
// boundaries B[0..2n+1] (int32 from 172), part boxes (10 bytes each from 180 + 8n).
// Vertex block: int32 byte size, then 32-byte vertices (38 with flag 0x20). Index block:
// B[2n+1] uint16 indices. Variants: {uint64 shown, uint64 hidden} per variant bit.
// Attachments: 52 bytes {int32 bone, Matrix43 in the bone's space}. Point stream: int32 A,
// int32 B, int32 buffer handle, then A + B points {int16 x, y, z (1/16 units), int16 palette
// byte offset (slot x 4), int16 size}; the first A use the first palette.
#include "engine/math/angle16.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

#include <cstdint>

struct AnimChannelStack;
struct VertexBufferHeader;

inline constexpr int32_t kVifHiddenMaskField = 8;
inline constexpr int32_t kVifFlagsField = 16;
inline constexpr int32_t kVifPartCountField = 18;
inline constexpr int32_t kVifAttachIndexField = 19;
inline constexpr int32_t kVifVertexField = 24;
inline constexpr int32_t kVifIndexField = 28;
inline constexpr int32_t kVifPaletteField = 36;
inline constexpr int32_t kVifSecondPaletteField = 100;
inline constexpr int32_t kVifVariantTableField = 164;
inline constexpr int32_t kVifAttachmentTableField = 165;
inline constexpr int32_t kVifPointStreamField = 167;
inline constexpr int32_t kVifHullTableField = 168;
inline constexpr int32_t kVifBoundariesField = 172;
inline constexpr int32_t kVifPartBoxBase = 180;
inline constexpr int32_t kVifPartBoxSize = 10;
inline constexpr int32_t kVifVariantSize = 16;
inline constexpr int32_t kVifAttachmentSize = 52;
inline constexpr int32_t kVifPointHeaderSize = 12;
inline constexpr int32_t kVifPointSize = 10;
inline constexpr int32_t kVifHullPartSize = 24;
inline constexpr int32_t kVifMaxParts = 63;
inline constexpr int32_t kVifPaletteSlots = 64;
inline constexpr uint8_t kVifHasVariants = 0x02;
inline constexpr uint8_t kVifAlphaBlended = 0x08;
inline constexpr uint8_t kVifEnvironmentMap = 0x10;
inline constexpr uint8_t kVifHaloVertices = 0x20; // 38-byte vertices with a halo pass
inline constexpr uint8_t kVifFrozenDwarf = 0x80;  // blended with depth writes kept
inline constexpr int32_t kVifVertexSize = 32;
inline constexpr int32_t kVifHaloVertexSize = 38;

// A model entry as the queries see it: its data and the bytes of it that are in memory (the
// entry's size, or after the fix-up the part it kept). Every read is checked against `size`.
struct VifHeader {
    uint8_t* data = nullptr;
    int32_t size = 0;
    explicit operator bool() const { return data != nullptr && size > 0; }
};

// The entry of a loaded (or loadable) lump, with the bytes its fix-up kept; empty when missing.
VifHeader requireModelEntry(const char* lumpName, const char* entryName);
// The view of a model the fix-up has seen (its kept bytes); empty for any other address.
VifHeader modelView(const uint8_t* model);

// ---- The lump fix-up and release ----

// Checks the entry, then moves its vertices, indices and points into device buffers and
// stores their handles; returns the bytes at the start of the entry to keep (0: all of it).
// A damaged entry is refused with one report: no buffers (both handles 0, not drawn), no
// point stream, the whole entry kept.
int32_t fixUpModel(uint8_t* entry, int32_t size);
// Unbinds the vertex stream, releases the three buffers, erases their handles and clears the
// point stream offset. Only for models the fix-up has seen; a second call does nothing.
void releaseModel(uint8_t* entry, int32_t size);
// The lump fix-up and release of ".vif" entries from now on use the two above.
void installModelHooks();
// The bytes the fix-up kept of a model it has seen (the whole entry when it kept everything),
// -1 for any other address.
int32_t modelKeptBytes(const uint8_t* model);

// Models refused or left without a buffer, and bone palettes that use a slot above 43 (the
// skinning registers of slots 44 and up overlap the halo and axis-scale constants).
extern int32_t modelRefusals;
extern int32_t modelBufferFailures;
extern int32_t modelHighPaletteSlots;

// ---- Queries ----

// Parts to draw (bit set = drawn): the default mask with the variant records of the set bits
// of variantBits applied in bit order (only with flag 0x02). A record outside the kept bytes
// changes nothing.
uint64_t modelDrawPartMask(const VifHeader& model, uint64_t variantBits);
// The attachment point's transform: its matrix followed by its bone's matrix in the holder's
// pose (identity without a holder or pose). An attachment outside the kept bytes is the
// identity.
void attachmentMatrix(const VifHeader& model, AnimChannelStack* poseHolder, int32_t index,
                      Matrix43& out);
// The attachment point's world position and its second axis turned by the heading.
void attachmentPosition(const VifHeader& model, const Vec3& base, Angle16 heading,
                        AnimChannelStack* poseHolder, int32_t index, Vec3* outPosition,
                        Vec3* outDirection, float scale);
// Points in the point stream (A + B), 0 without a usable one.
int32_t modelPointCount(const VifHeader& model);
// The point stream's device buffer (10-byte points, the first `first` of the first palette,
// then `second` of the second); null without a usable stream or buffer.
VertexBufferHeader* modelPointBuffer(const VifHeader& model, int32_t* first, int32_t* second);
// A body point placed by its bone, turned by the heading and scaled; false (base, size 0) for
// an index outside the stream.
bool modelPointPosition(const VifHeader& model, AnimChannelStack* poseHolder, const Vec3& base,
                        Angle16 heading, int32_t index, Vec3& outPosition, float* outSize,
                        float scale);
// A body point where the model stores it (model units, its bone not applied) with its size as
// modelPointPosition gives it at scale 1: for points carried by a matrix of the caller's (a
// held weapon). False (origin, size 0) for an index outside the stream.
bool modelPointLocal(const VifHeader& model, int32_t index, Vec3& outPosition, float* outSize);
// The model's vertex bytes as the game keeps them (after the fix-up), with their count and
// size; null when it has no vertex buffer.
const uint8_t* modelVertices(const uint8_t* model, int32_t* count, int32_t* stride);

// ---- Header fields the props read ----

// The part box record of one part: int8 min x, y, z, max x, y, z, the bone byte, three more.
struct VifPartBox {
    int8_t min[3];
    int8_t max[3];
    uint8_t bone;
};

// The part count, 0 when the header is too short or the count negative.
int vifPartCount(const VifHeader& model);
// The part's box record; false for a part outside the count or a record past the kept bytes.
bool vifPartBox(const VifHeader& model, int part, VifPartBox* out);
// The default hidden-part mask, 0 when the header is too short.
uint64_t vifHiddenMask(const VifHeader& model);
uint8_t vifFlags(const VifHeader& model);
// Sets bits in the flag byte (a shared change to the loaded model); nothing when too short.
void vifSetFlags(const VifHeader& model, uint8_t bits);
// Clears bits in the flag byte (a shared change to the loaded model); nothing when too short.
void vifClearFlags(const VifHeader& model, uint8_t bits);
// Variant record i {uint64 shown, uint64 hidden}; false without a table (offset byte 0) or
// when the record lies past the kept bytes.
bool vifVariant(const VifHeader& model, int index, uint64_t* show, uint64_t* hide);
// True when every part has its eight hull points inside the kept bytes (offset byte non-zero).
bool vifHasHullTable(const VifHeader& model);
// Hull point `point` (0..7) of a part as three int8; false when there is no table or the
// point lies past the kept bytes.
bool vifHullPoint(const VifHeader& model, int part, int point, int8_t out[3]);
