/*
 * Validates a world entry before fix-up so that readers can later follow its offsets unchecked.
 * Checker::run reads the header counts, then checks tiles, cell lists, the navigation and shadow
 * grids, parts, the texture list table, objects, meshes and the bounding tree, recording each byte
 * range it accepts as a Region with a kind. The overlap check must come last, once every region is
 * recorded: written regions may only coincide exactly, and read-only regions may not touch written
 * ones. The first failure stops the check, writes a formatted reason into the caller's buffer and
 * returns false.
 */
#include "world/world_check.h"

#include "port/mem/heap.h"
#include "world/world_block.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// What a region of the block is. Regions that the fix-up or the game writes may only meet
// an identical region of the same kind (a mesh or an image shared by several objects);
// regions that are only read may overlap one another but no written one, so nothing read
// changes under its reader.
enum RegionKind : uint8_t {
    // Kinds listed before kFirstReadOnly are written regions; checkOverlaps splits on that
    // boundary, so a new written kind must go above it.
    kHeader, kCellTable, kTiles, kObjects, kMesh, kModel, kWater, kParts, kNav, kListTable,
    kImage,
    kFirstReadOnly,
    // Read-only kinds start here; kCellList shares the boundary's value.
    kCellList = kFirstReadOnly, kHeightField, kVertexData, kIndexData, kTreeNode, kShadow,
};

// A table of small values (1 or 2 bits each) over a window of the block's offsets, from
// `first` up. memAlloc hands it back zero-filled, so it is cleared once; packing, and a window
// that widens only as far as the entries set reach, keep that clearing small.
class PackedTable {
public:
    PackedTable() = default;
    PackedTable(const PackedTable&) = delete;
    PackedTable& operator=(const PackedTable&) = delete;
    ~PackedTable() { release(); }
    // bits is 1 or 2. Entries [first, first + entries) are held at once, up to limit later.
    bool make(int64_t first, int64_t entries, int64_t limit, int bits) {
        release();
        // shift_ is the log2 of entries per byte: eight 1-bit entries (shift 3) or four 2-bit
        // entries (shift 2).
        shift_ = bits == 1 ? 3 : 2;
        bits_ = bits;
        first_ = first;
        limit_ = limit;
        // With no entries asked for, nothing is allocated yet; the first set grows the table.
        return entries <= 0 || grow(entries);
    }
    void release() {
        memFree(data_);
        data_ = nullptr;
        entries_ = 0;
    }
    // 0 for an entry never set.
    uint8_t get(int64_t i) const {
        const int64_t k = i - first_;
        // Anything outside the held window reads as 0, the same as a held entry never set.
        if (k < 0 || k >= entries_) return 0;
        return uint8_t((data_[k >> shift_] >> position(k)) & mask());
    }
    // False when the entry lies below the window or past the limit, or no memory is left.
    bool set(int64_t i, uint8_t v) {
        const int64_t k = i - first_;
        // An entry past the held window grows the table first; that fails past limit_ or without
        // memory.
        if (k < 0 || (k >= entries_ && !grow(k + 1))) return false;
        uint8_t& byte = data_[k >> shift_];
        // Clears the entry's bits, then ors in the new value cut to the entry width.
        byte = uint8_t((byte & ~(mask() << position(k))) | ((v & mask()) << position(k)));
        return true;
    }

private:
    // Bit offset of entry k inside its byte: with 2-bit entries, k = 6 gives (6 & 3) * 2 = 4, so
    // bits 4..5 of byte 1.
    int position(int64_t k) const { return int(k & ((int64_t(1) << shift_) - 1)) * bits_; }
    int mask() const { return (1 << bits_) - 1; }
    // Rounds up to whole bytes plus one spare byte: 10 one-bit entries take (10 + 7) >> 3 = 2,
    // then 3 bytes.
    size_t bytes(int64_t entries) const { return size_t(((entries + (int64_t(1) << shift_) - 1) >> shift_) + 1); }
    bool grow(int64_t need) {
        const int64_t room = limit_ - first_;
        if (need > room) return false;
        // Takes at least what is needed, twice the old size or 65536 entries, whichever is most,
        // but never past the limit: need 5 on an empty table with room 1000 gives 1000.
        const int64_t want = std::min(room, std::max({need, entries_ * 2, int64_t(1) << 16}));
        auto* bigger = static_cast<uint8_t*>(memAlloc(bytes(want), "world check table"));
        if (!bigger) return false;
        // Only the old bytes are copied; later entries read 0 because the new block starts
        // zero-filled.
        if (data_) std::memcpy(bigger, data_, bytes(entries_));
        memFree(data_);
        data_ = bigger;
        entries_ = want;
        return true;
    }

    uint8_t* data_ = nullptr;
    int64_t first_ = 0, entries_ = 0, limit_ = 0;
    int shift_ = 3, bits_ = 1;
};

// A half-open byte range [start, end) of the entry.
struct Region {
    int64_t start, end;
    RegionKind kind;
};

// Coordinates beyond these are no level's: keeps every later conversion in range.
constexpr int64_t kOriginLimit = int64_t(1) << 24;
constexpr int64_t kFieldLimit = int64_t(1) << 20;
// Caps the texture list table at 65536 slots of 8 bytes each.
constexpr int64_t kListSlotLimit = int64_t(1) << 16;

class Checker {
public:
    // why may be null or whySize 0; reasons are then dropped but the result is the same.
    Checker(const uint8_t* b, size_t n, char* why, size_t whySize)
        : b_(b), n_(static_cast<int64_t>(n)), why_(why), whySize_(whySize) {}

    bool run(WorldCheck* out);

private:
    // Always returns false, so callers can write return fail(...).
    bool fail(const char* format, ...) {
        if (why_ && whySize_) {
            va_list args;
            va_start(args, format);
            std::vsnprintf(why_, whySize_, format, args);
            va_end(args);
        }
        return false;
    }
    // Written as len <= n_ - at so no sum can overflow; at == n_ with len 0 still counts as
    // inside.
    bool inside(int64_t at, int64_t len) const { return at >= 0 && len >= 0 && at <= n_ && len <= n_ - at; }
    int32_t i32(int64_t at) const { return world::i32(b_ + at); }
    int16_t i16(int64_t at) const { return world::i16(b_ + at); }
    int32_t h(int32_t field) const { return i32(field); }
    // Claims a region; false (with the reason) when it leaves the block.
    bool claim(int64_t at, int64_t len, RegionKind kind, const char* what) {
        if (!inside(at, len)) return fail("%s at %lld (%lld bytes) lies outside the %lld-byte entry", what,
                                          static_cast<long long>(at), static_cast<long long>(len),
                                          static_cast<long long>(n_));
        // Empty ranges are not recorded, so they can never overlap anything.
        if (len > 0) regions_.push_back({at, at + len, kind});
        return true;
    }

    bool checkTiles();
    bool checkCells();
    bool checkCellList(int64_t at);
    bool checkObjects();
    bool checkMesh(int64_t at);
    bool checkTree();
    bool checkOverlaps();

    const uint8_t* b_;
    int64_t n_;
    char* why_;
    size_t whySize_;
    std::vector<Region> regions_;
    PackedTable listState_; // per byte: 0 unknown, 1 a sound list starts here, 2 a bad one
    int32_t objects_ = 0, tiles_ = 0;
};

bool Checker::run(WorldCheck* out) {
    // The header must fit before any header field is read.
    if (n_ < WorldHeader::Size) return fail("entry of %lld bytes is shorter than its header", static_cast<long long>(n_));
    // Cannot fail here, as the size was just checked.
    claim(0, WorldHeader::Size, kHeader, "header");
    objects_ = h(WorldHeader::ObjectCount);
    tiles_ = h(WorldHeader::TileCount);
    if (objects_ < 0) return fail("negative object count %d", objects_);
    if (tiles_ < 0) return fail("negative floor tile count %d", tiles_);
    // Counts are rejected when negative first so the byte lengths below are non-negative; the
    // products are formed in 64 bits.
    if (!claim(h(WorldHeader::Objects), int64_t(objects_) * WorldObjectRecord::Size, kObjects,
               "world objects"))
        return false;
    if (!claim(h(WorldHeader::Tiles), int64_t(tiles_) * FloorTile::Size, kTiles, "floor tiles")) return false;
    // Room for the regions most worlds claim (a height field per tile; a record, an image and
    // a mesh's two data blocks per object) at once: every block here comes zero-filled, so
    // growing the list by doubling cleared and copied it again and again. Both counts fit in
    // the entry, as their tables were just claimed inside it.
    regions_.reserve(size_t(16 + tiles_ + 4 * int64_t(objects_)));
    // Tiles come before cells because the cell lists are checked against tiles_.
    if (!checkTiles() || !checkCells()) return false;

    const int32_t navW = h(WorldHeader::NavWidth), navH = h(WorldHeader::NavHeight);
    if (navW < 0 || navH < 0) return fail("navigation grid %d x %d", navW, navH);
    // Every grid origin must lie within plus or minus 2^24.
    for (int32_t f : {WorldHeader::NavOriginX, WorldHeader::NavOriginY, WorldHeader::ShadowOriginX,
                      WorldHeader::ShadowOriginY, WorldHeader::GridOriginX, WorldHeader::GridOriginY})
        if (h(f) < -kOriginLimit || h(f) > kOriginLimit) return fail("grid origin %d out of range", h(f));
    // Two bytes per navigation cell.
    if (!claim(h(WorldHeader::NavCells), int64_t(navW) * navH * 2, kNav, "navigation cells")) return false;

    const int32_t shW = h(WorldHeader::ShadowWidth), shH = h(WorldHeader::ShadowHeight);
    // The shadow grid is stored as 16 x 16 blocks of 32 bytes (256 bits) each: a 64 x 32 grid
    // takes 4 * 2 * 32 = 256 bytes.
    if (shW < 0 || shH < 0 || shW % 16 || shH % 16) return fail("shadow grid %d x %d is not made of 16 x 16 blocks", shW, shH);
    if (!claim(h(WorldHeader::ShadowBits), int64_t(shW / 16) * (shH / 16) * 32, kShadow, "shadow bits")) return false;

    const int32_t parts = h(WorldHeader::PartCount);
    if (parts < 0) return fail("negative world part count %d", parts);
    const int64_t partsAt = h(WorldHeader::Parts);
    if (!claim(partsAt, int64_t(parts) * WorldPartRecord::Size, kParts, "world parts")) return false;
    // Each part's object range must lie inside the objects and its tile must exist: first 10 with
    // count 5 over 12 objects fails, as 15 > 12.
    for (int32_t i = 0; i < parts; ++i) {
        const int64_t p = partsAt + int64_t(i) * WorldPartRecord::Size;
        const int32_t first = i32(p + WorldPartRecord::FirstObject);
        const int32_t count = i16(p + WorldPartRecord::ObjectCount);
        const int32_t tile = i16(p + WorldPartRecord::Tile);
        if (first < 0 || count < 0 || int64_t(first) + count > objects_)
            return fail("world part %d names objects %d..%lld of %d", i, first, static_cast<long long>(first) + count - 1, objects_);
        if (tile < 0 || tile >= tiles_) return fail("world part %d names floor tile %d of %d", i, tile, tiles_);
    }

    // Formed in 64 bits so the difference cannot overflow; FirstList 3 with LastList 2 gives 0
    // slots and passes, LastList 1 gives -1 and fails.
    const int64_t slots = int64_t(h(WorldHeader::LastList)) - h(WorldHeader::FirstList) + 1;
    if (slots < 0 || slots > kListSlotLimit) return fail("texture lists %d to %d", h(WorldHeader::FirstList), h(WorldHeader::LastList));
    if (!claim(h(WorldHeader::ListTable), slots * kListSlotSize, kListTable, "texture list table")) return false;

    // An automap offset of 0 means no automap, as automapOf reads it.
    if (const int32_t automap = h(WorldHeader::Automap))
        if (!claim(automap, kWorldImageHeaderSize, kImage, "automap image")) return false;

    // checkOverlaps runs last because it needs every region claimed.
    if (!checkObjects() || !checkTree() || !checkOverlaps()) return false;

    int64_t end = 0;
    for (const Region& r : regions_)
        if (r.kind != kVertexData && r.kind != kIndexData) end = std::max(end, r.end);
    if (out) out->readEnd = end;
    return true;
}

bool Checker::checkTiles() {
    const int64_t at = h(WorldHeader::Tiles);
    for (int32_t i = 0; i < tiles_; ++i) {
        const int64_t t = at + int64_t(i) * FloorTile::Size;
        // Cos and sin are stored as int16 scaled by 32767.
        const int64_t c = i16(t + FloorTile::Cos), s = i16(t + FloorTile::Sin);
        // A tile's frame must be a rotation: the marches step one sample per sample of travel.
        const int64_t lengthSq = c * c + s * s;
        // The squared length must lie between 31000^2 and 34500^2, about 0.95 to 1.05 of 32767^2.
        if (lengthSq < int64_t(31000) * 31000 || lengthSq > int64_t(34500) * 34500)
            return fail("floor tile %d has rotation (%lld, %lld)", i, static_cast<long long>(c), static_cast<long long>(s));
        const int64_t field = i32(t + FloorTile::HeightField);
        // The 20-byte field header must lie inside the entry before its fields are read.
        if (!inside(field, HeightField::Samples)) return fail("floor tile %d: height field at %lld outside the entry", i, static_cast<long long>(field));
        const int32_t first = i32(field + HeightField::FirstColumn), firstRow = i32(field + HeightField::FirstRow);
        const int32_t cols = i32(field + HeightField::Columns), rows = i32(field + HeightField::Rows);
        if (cols < 0 || rows < 0 || cols > kFieldLimit || rows > kFieldLimit || first < -kFieldLimit ||
            first > kFieldLimit || firstRow < -kFieldLimit || firstRow > kFieldLimit)
            return fail("floor tile %d: height field %d x %d at (%d, %d)", i, cols, rows, first, firstRow);
        // Two bytes per sample; with the limits above the product still fits in 64 bits, and claim
        // rejects a field that runs past the entry.
        if (!claim(field, HeightField::Samples + int64_t(cols) * rows * 2, kHeightField, "height field")) return false;
    }
    return true;
}

bool Checker::checkCells() {
    const int32_t w = h(WorldHeader::GridWidth), hh = h(WorldHeader::GridHeight);
    if (w < 0 || hh < 0) return fail("collision grid %d x %d", w, hh);
    const int64_t table = h(WorldHeader::CellTable);
    const int64_t cells = int64_t(w) * hh;
    // Up to 2^62 cells: bounded by the entry before the byte count is formed.
    if (cells > n_ / 4) return fail("collision grid %d x %d is larger than the entry", w, hh);
    if (!claim(table, cells * 4, kCellTable, "collision cell table")) return false;
    // Lists only run forward from their starts: the table begins at the first start.
    int64_t first = n_;
    for (int64_t i = 0; i < cells; ++i) {
        const int64_t at = i32(table + i * 4);
        if (at >= 0 && at < first) first = at;
    }
    // A 2-bit state per byte, starting at the lowest list start and allowed to grow up to the
    // entry's end.
    if (!listState_.make(first, 0, n_, 2)) return fail("no memory to check the collision cell lists");
    for (int64_t i = 0; i < cells; ++i)
        if (!checkCellList(i32(table + i * 4))) return false;
    // Freed here, as no later check uses the list states.
    listState_.release();
    return true;
}

// A list of tile indexes ended by -1. Lists may share their tails; each byte is judged once.
bool Checker::checkCellList(int64_t at) {
    // A list starting on a byte already judged bad fails at once.
    if (at < 0 || at >= n_ || (at < n_ && listState_.get(at) == 2))
        return fail("collision cell list at %lld is not a sound list", static_cast<long long>(at));
    int64_t p = at;
    bool ok = true;
    while (true) {
        // A list that runs off the end of the entry is unsound.
        if (!inside(p, 2)) { ok = false; break; }
        // Reaching a byte already judged sound means the rest is a checked tail shared with
        // another list, so the walk stops there.
        if (listState_.get(p) == 1) break;
        if (listState_.get(p) == 2) { ok = false; break; }
        const int16_t v = i16(p);
        if (v == -1) {
            // The terminator is claimed separately because the claim below covers only [at, p),
            // which excludes the -1 at p.
            claim(p, 2, kCellList, "cell list");
            if (!listState_.set(p, 1)) return fail("no memory to check the collision cell lists");
            break;
        }
        // Each entry must name an existing tile.
        if (v < 0 || v >= tiles_) { ok = false; break; }
        p += 2;
    }
    // Every 2-byte entry walked is marked sound or bad, so a later list reaching any of them stops
    // at once.
    for (int64_t q = at; q < p && q < n_; q += 2)
        if (!listState_.set(q, ok ? 1 : 2)) return fail("no memory to check the collision cell lists");
    if (!ok) return fail("collision cell list at %lld: unterminated or names a tile beyond %d", static_cast<long long>(at), tiles_);
    // Tails shared between lists may overlap here, since cell lists are read-only regions.
    if (p > at) claim(at, p - at, kCellList, "cell list");
    return true;
}

bool Checker::checkObjects() {
    const int64_t at = h(WorldHeader::Objects);
    const int32_t firstList = h(WorldHeader::FirstList), lastList = h(WorldHeader::LastList);
    std::vector<int64_t> meshes;
    meshes.reserve(size_t(objects_));
    for (int32_t i = 0; i < objects_; ++i) {
        const int64_t o = at + int64_t(i) * WorldObjectRecord::Size;
        const uint16_t flags = world::u16(b_ + o + WorldObjectRecord::Flags);
        const int64_t data = i32(o + WorldObjectRecord::Data);
        // One data offset cannot be both a water record and a model record.
        if ((flags & (WorldObjectRecord::Water | WorldObjectRecord::Model)) ==
            (WorldObjectRecord::Water | WorldObjectRecord::Model))
            return fail("world object %d is both water and a model", i);
        if (flags & WorldObjectRecord::Water) {
            if (!claim(data, WaterRecord::Size, kWater, "water record")) return false;
            // The water record starts with four 16-bit neighbour indexes; -1 means none, any other
            // value must name a water object.
            for (int32_t side = 0; side < 4; ++side) {
                const int32_t n = i16(data + side * 2);
                if (n == -1) continue;
                if (n < 0 || n >= objects_ ||
                    !(world::u16(b_ + at + int64_t(n) * WorldObjectRecord::Size +
                                 WorldObjectRecord::Flags) &
                      WorldObjectRecord::Water))
                    return fail("water object %d: neighbour %d is not a water object", i, n);
            }
        } else if (flags & WorldObjectRecord::Model) {
            if (!claim(data, WorldModelRecord::Size, kModel, "model record")) return false;
            // Both names must hold a zero byte inside their fields so they can be read as C
            // strings.
            if (!std::memchr(b_ + data + WorldModelRecord::LumpName, 0,
                             WorldModelRecord::kLumpNameSize) ||
                !std::memchr(b_ + data + WorldModelRecord::ItemName, 0,
                             WorldModelRecord::kItemNameSize))
                return fail("world object %d: model names run past their fields", i);
        } else {
            if (!claim(data, WorldMeshRecord::Size, kMesh, "mesh record")) return false;
            // Meshes are gathered and checked once each after sorting and removing duplicates, as
            // several objects may share a record.
            meshes.push_back(data);
        }
        // An image offset of 0 means the object has no image.
        if (const int32_t image = i32(o + WorldObjectRecord::Image))
            if (!claim(image, kWorldImageHeaderSize, kImage, "object image")) return false;
        const int32_t list = i16(o + WorldObjectRecord::ListNumber);
        if (list != 0) {
            const int32_t record = i32(o + WorldObjectRecord::ListRecord);
            if (list < firstList || list > lastList) return fail("world object %d uses texture list %d outside %d..%d", i, list, firstList, lastList);
            // The record offset must land on a record boundary, 64 + k * 56: 120 passes, 100
            // fails.
            if (record < TextureList::Records || (record - TextureList::Records) % TextureList::RecordSize)
                return fail("world object %d: texture record offset %d", i, record);
        }
    }
    std::sort(meshes.begin(), meshes.end());
    meshes.erase(std::unique(meshes.begin(), meshes.end()), meshes.end());
    for (int64_t m : meshes)
        if (!checkMesh(m)) return false;
    return true;
}

bool Checker::checkMesh(int64_t m) {
    // A mesh's marker must be positive.
    if (i32(m + WorldMeshRecord::Marker) <= 0)
        return fail("mesh at %lld has marker %d", static_cast<long long>(m),
                    i32(m + WorldMeshRecord::Marker));
    const int64_t vertices = i32(m + WorldMeshRecord::Vertices);
    // Vertex data starts with a 4-byte byte count.
    if (!inside(vertices, 4)) return fail("mesh at %lld: vertex data outside the entry", static_cast<long long>(m));
    const int32_t bytes = i32(vertices);
    // The byte count must be whole 16-byte vertices: 48 bytes give 3 vertices.
    if (bytes < 0 || bytes % WorldMeshRecord::kVertexSize)
        return fail("mesh at %lld: %d vertex bytes", static_cast<long long>(m), bytes);
    if (!claim(vertices, 4 + int64_t(bytes), kVertexData, "vertex data")) return false;
    const int64_t indices = i32(m + WorldMeshRecord::Indices);
    const int32_t count = i32(m + WorldMeshRecord::IndexCount);
    if (count < 0) return fail("mesh at %lld: %d indices", static_cast<long long>(m), count);
    if (!claim(indices, int64_t(count) * 2, kIndexData, "index data")) return false;
    const int32_t vertexCount = bytes / WorldMeshRecord::kVertexSize;
    // Every index must name a vertex: with 3 vertices, only 0 to 2 pass.
    for (int32_t k = 0; k < count; ++k)
        if (world::u16(b_ + indices + int64_t(k) * 2) >= vertexCount)
            return fail("mesh at %lld: index %d names vertex %d of %d", static_cast<long long>(m), k,
                        world::u16(b_ + indices + int64_t(k) * 2), vertexCount);
    return true;
}

// Every node inside the entry, every step forward and each node reached once, so that any
// walk of the tree ends and visits each node once.
bool Checker::checkTree() {
    // Depth-first walk with an explicit stack, starting at the root offset.
    std::vector<int64_t> pending{h(WorldHeader::TreeRoot)};
    PackedTable seen;
    // One seen bit per 2-byte position of the entry, indexed by node / 2.
    if (!seen.make(0, n_ / 2 + 1, n_ / 2 + 1, 1)) return fail("no memory to check the bounding tree");
    while (!pending.empty()) {
        const int64_t node = pending.back();
        pending.pop_back();
        if (!inside(node, 2)) return fail("bounding tree node at %lld outside the entry", static_cast<long long>(node));
        // A node reached twice means shared subtrees or a cycle; both are refused.
        if (seen.get(node / 2)) return fail("bounding tree node at %lld reached twice", static_cast<long long>(node));
        seen.set(node / 2, 1);
        const int16_t head = i16(node);
        // A non-negative head marks a leaf: head 16-bit object indexes follow it.
        if (head >= 0) {
            if (!claim(node, 2 + int64_t(head) * 2, kTreeNode, "bounding tree leaf")) return false;
            for (int32_t k = 0; k < head; ++k)
                if (world::u16(b_ + node + 2 + k * 2) >= objects_)
                    return fail("bounding tree leaf at %lld names object %d of %d", static_cast<long long>(node),
                                world::u16(b_ + node + 2 + k * 2), objects_);
            continue;
        }
        // A split has its top two bits set and a value of at most 2 in its low 12 bits; it takes
        // 12 bytes.
        if ((head & 0xC000) != 0xC000 || (head & 0xFFF) > 2)
            return fail("bounding tree node at %lld has head 0x%04x", static_cast<long long>(node), head & 0xFFFF);
        if (!claim(node, 12, kTreeNode, "bounding tree split")) return false;
        // The high child lies at a 16-bit-unit offset from node + 10: a value of 2 gives node +
        // 14, while 1 gives node + 12, the low child, which then fails as reached twice.
        const int64_t high = node + 10 + 2 * int64_t(i16(node + 10));
        if (high < node + 12) return fail("bounding tree node at %lld steps back to %lld", static_cast<long long>(node), static_cast<long long>(high));
        pending.push_back(high);
        // The low child directly follows the split; it is pushed last so it is walked first.
        pending.push_back(node + 12);
    }
    return true;
}

bool Checker::checkOverlaps() {
    std::vector<Region> written, read;
    written.reserve(regions_.size());
    read.reserve(regions_.size());
    // Regions are split by kind at kFirstReadOnly.
    for (const Region& r : regions_) (r.kind < kFirstReadOnly ? written : read).push_back(r);
    auto order = [](const Region& a, const Region& b) {
        return a.start != b.start ? a.start < b.start : a.end != b.end ? a.end < b.end : a.kind < b.kind;
    };
    std::sort(written.begin(), written.end(), order);
    // Identical written regions (same start, end and kind) merge into one: a mesh or image record
    // claimed by several objects.
    written.erase(std::unique(written.begin(), written.end(),
                              [](const Region& a, const Region& b) {
                                  return a.start == b.start && a.end == b.end && a.kind == b.kind;
                              }),
                  written.end());
    // Once merged, comparing neighbours is enough; the same range with two different kinds still
    // fails here.
    for (size_t i = 1; i < written.size(); ++i)
        if (written[i].start < written[i - 1].end)
            return fail("regions at %lld and %lld overlap", static_cast<long long>(written[i - 1].start),
                        static_cast<long long>(written[i].start));
    for (const Region& r : read) {
        // The first written region ending after r starts is the only one that can meet it.
        auto it = std::upper_bound(written.begin(), written.end(), r.start,
                                   [](int64_t v, const Region& w) { return v < w.end; });
        // This works because the written regions are disjoint and sorted, so their ends rise too.
        if (it != written.end() && it->start < r.end)
            return fail("data at %lld overlaps a rewritten region at %lld", static_cast<long long>(r.start),
                        static_cast<long long>(it->start));
    }
    return true;
}

} // namespace

bool checkWorldBlock(const uint8_t* block, size_t size, WorldCheck* out, char* why, size_t whySize) {
    // Cleared first so a successful check leaves an empty reason.
    if (why && whySize) why[0] = '\0';
    // A null block fails without a reason.
    if (!block) return false;
    Checker checker(block, size, why, whySize);
    return checker.run(out);
}
