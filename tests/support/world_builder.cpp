/*
 * Assembles world entries from the tiles, meshes, objects, images and parts gathered by
 * WorldBuilder's add methods and setters. build() reserves a 120-byte header and writes the
 * sections in a fixed order: early automap, collision cells and their tile lists, tile records and
 * height fields, object records, meshes, images, model and water data, parts, bounding tree,
 * navigation, shadow bits, list table, late automap and late waters. It records each section's
 * offset in WorldLayout and then patches the header. Free helpers build quads, flat and rolling
 * ground and a sample world, which damagedSampleWorld corrupts in one field per WorldDamage value.
 */
#include "tests/support/world_builder.h"

#include "tests/support/byte_writer.h"
#include "tests/support/layout_automap.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace testsupport {

namespace {

// Quantises a value in [-1, 1] to int16 by scaling by 32767 and rounding, so 0.5 becomes 16384;
// tile cos and sin use this scale.
int16_t scaled(float v) { return static_cast<int16_t>(std::lround(v * 32767.0f)); }

struct Rect {
    float minX, minY, maxX, maxY;
};

// The tile's field in level coordinates (the inverse of the tile frame).
Rect tileRect(const WorldTile& t) {
    // cos and sin go through the same int16 quantisation as the tile record, so the rectangle uses
    // exactly the rotation a reader rebuilds from the stored values.
    const float c = scaled(std::cos(t.angle)) / 32767.0f, s = scaled(std::sin(t.angle)) / 32767.0f;
    // Starts inverted so the first corner sets every bound.
    Rect r{1e30f, 1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 4; ++corner) {
        // Corner bit 0 picks the first or one-past-last column and bit 1 the first or
        // one-past-last row, so the four corners span the whole sample grid.
        const float u = float(t.firstColumn + ((corner & 1) ? t.columns : 0));
        float v = float(t.firstRow + ((corner & 2) ? t.rows : 0));
        // flipRows mirrors the row axis before rotating, so rows run toward -y from the origin;
        // the sample wall tile uses origin y 320 to cover 160..320.
        if (t.flipRows) v = -v;
        // Each column or row step is 4 level units, rotated by the angle and offset by the origin:
        // angle 0, origin (0, 0) and columns 0..40 give x from 0 to 160.
        const float x = t.originX + 4 * (u * c - v * s), y = t.originY + 4 * (u * s + v * c);
        r.minX = std::min(r.minX, x);
        r.minY = std::min(r.minY, y);
        r.maxX = std::max(r.maxX, x);
        r.maxY = std::max(r.maxY, y);
    }
    return r;
}

// Maps a coordinate to a 160-unit collision cell (0.00625 = 1/160), flooring so negatives go down:
// -1 gives -1, 159 gives 0, 160 gives 1.
int cellOf(float v) { return static_cast<int>(std::floor(v * 0.00625f)); }

float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// Bounding tree over object boxes: leaves of up to two objects, split along the longest
// spread of box centres.
void writeTree(ByteWriter& w, const std::vector<WorldObjectDesc>& objects, std::vector<int> ids, bool chain) {
    // A leaf is an i16 object count followed by each u16 object id. Chain mode stops at one object
    // and otherwise at two, and no objects gives a leaf of count 0.
    if (ids.size() <= (chain ? 1u : 2u)) {
        w.i16(static_cast<int16_t>(ids.size()));
        for (int id : ids) w.u16(static_cast<uint16_t>(id));
        return;
    }
    // A box corner that is not a number (written for the reader's tests) counts as 0 here.
    auto low = [&](int id, int axis) { return finiteOr0(objects[id].boxMin[axis]); };
    auto high = [&](int id, int axis) { return finiteOr0(objects[id].boxMax[axis]); };
    auto centre = [&](int id, int axis) { return (low(id, axis) + high(id, axis)) * 0.5f; };
    // Chooses the axis with the widest spread of box centres. The strict > keeps the earlier axis
    // on ties, and because spread starts at -1, axis 0 wins when all centres coincide.
    int axis = 0;
    float spread = -1;
    for (int a = 0; a < 3; ++a) {
        float lo = 1e30f, hi = -1e30f;
        for (int id : ids) lo = std::min(lo, centre(id, a)), hi = std::max(hi, centre(id, a));
        if (hi - lo > spread) spread = hi - lo, axis = a;
    }
    std::sort(ids.begin(), ids.end(), [&](int a, int b) { return centre(a, axis) < centre(b, axis); });
    // Chain mode peels one object off the low end, so each low child is a single-object leaf and
    // the tree descends through high children. Otherwise the sorted ids are halved, and an odd
    // extra goes high.
    const size_t half = chain ? 1 : ids.size() / 2;
    std::vector<int> lowIds(ids.begin(), ids.begin() + long(half)), highIds(ids.begin() + long(half), ids.end());
    float lowMax = -1e30f, highMin = 1e30f, zMin = 1e30f, zMax = -1e30f;
    // The node stores how far the low group reaches and where the high group starts along the axis
    // (they may overlap), plus the z span of all its objects whatever the axis.
    for (int id : lowIds) lowMax = std::max(lowMax, high(id, axis));
    for (int id : highIds) highMin = std::min(highMin, low(id, axis));
    for (int id : ids) zMin = std::min(zMin, low(id, 2)), zMax = std::max(zMax, high(id, 2));
    const size_t node = w.size();
    // The head's top two bits mark a split node and its low bits give the axis. damagedSampleWorld
    // walks past nodes by testing 0x80 in the high byte; each node is six 16-bit fields, 12 bytes.
    w.u16(static_cast<uint16_t>(0xC000 | axis));
    // Bounds are stored in quarter units rounded outward: a low maximum of 30 becomes ceil(7.5) =
    // 8, and a high minimum of 41 becomes floor(10.25) = 10.
    w.i16(static_cast<int16_t>(std::ceil(lowMax / 4))).i16(static_cast<int16_t>(std::floor(highMin / 4)));
    w.i16(static_cast<int16_t>(std::floor(zMin / 4))).i16(static_cast<int16_t>(std::ceil(zMax / 4)));
    w.i16(0); // high child offset, patched below
    writeTree(w, objects, lowIds, chain);
    const size_t highAt = w.size();
    // The low child starts right after the 12-byte node, so only the high child needs a link: a
    // forward distance in 16-bit words from the link field. After a two-object leaf (6 bytes at
    // node + 12) the high child sits at node + 18, so the link is (18 - 10) / 2 = 4.
    w.patchU16(node + 10, static_cast<uint16_t>((highAt - (node + 10)) / 2));
    writeTree(w, objects, highIds, chain);
}

} // namespace

WorldMeshDesc quadMesh(const float a[3], const float b[3], const float c[3], const float d[3]) {
    // The face normal is the cross product of a→b and a→c; collinear corners give zero length and
    // fall back to +z below.
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    WorldMeshDesc m;
    m.vertexCount = 4;
    m.indices = {0, 1, 2, 3};
    const float* corners[4] = {a, b, c, d};
    // Positions are stored ×4 and rounded, and the unit normal ×32767. The corners form one strip
    // 0..3, with uv a (0, 0), b (1, 0), c (0, 1) and d (1, 1) in 32767 units.
    for (int k = 0; k < 4; ++k) {
        WorldVertex vx;
        for (int i = 0; i < 3; ++i) {
            vx.position[i] = int16_t(std::lround(corners[k][i] * 4));
            vx.normal[i] = int16_t(length > 0 ? std::lround(n[i] / length * 32767) : (i == 2 ? 32767 : 0));
        }
        vx.uv[0] = int16_t((k & 1) * 32767);
        vx.uv[1] = int16_t((k >> 1) * 32767);
        m.vertices.push_back(vx);
    }
    return m;
}

// Columns and rows are the spans divided by 4 and truncated, so 0..160 gives 40 × 40 = 1600
// samples, all at `height`; any remainder of a span is dropped.
WorldTile flatTile(float x0, float y0, float x1, float y1, int height, int baseHeight) {
    WorldTile t;
    t.originX = x0;
    t.originY = y0;
    t.baseHeight = baseHeight;
    t.columns = static_cast<int>((x1 - x0) / 4);
    t.rows = static_cast<int>((y1 - y0) / 4);
    t.samples.assign(static_cast<size_t>(t.columns * t.rows), heightSample(height));
    return t;
}

void addRollingGround(WorldBuilder& builder, const RollingGround& g) {
    // Lays out g.tiles × g.tiles adjacent 160-unit tiles of 40 × 40 samples, whose heights cycle
    // modulo `period` along columns, rows and tile columns.
    for (int ty = 0; ty < g.tiles; ++ty)
        for (int tx = 0; tx < g.tiles; ++tx) {
            WorldTile t = flatTile(tx * 160.0f, ty * 160.0f, tx * 160.0f + 160, ty * 160.0f + 160, 0);
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c)
                    t.at(c, r) = heightSample((c * g.columnStep + r * g.rowStep + tx * g.tileStep) % g.period);
            // Each tile whose tx + ty is a multiple of wallEvery gets wall samples down column 20
            // of its 40, plus the 0x4 flag used for tiles holding walls.
            if (g.wallEvery > 0 && (tx + ty) % g.wallEvery == 0) {
                for (int r = 0; r < t.rows; ++r) t.at(20, r) = heightSample(0, 1);
                t.flags = 0x4; // holds walls
            }
            builder.addTile(t);
        }
}

// Each add method appends and returns the new index, which objects, parts and the cell lists use
// to refer to the item.
int WorldBuilder::addTile(const WorldTile& tile) {
    tiles_.push_back(tile);
    return int(tiles_.size()) - 1;
}
int WorldBuilder::addMesh(const WorldMeshDesc& mesh) {
    meshes_.push_back(mesh);
    return int(meshes_.size()) - 1;
}
int WorldBuilder::addObject(const WorldObjectDesc& object) {
    objects_.push_back(object);
    return int(objects_.size()) - 1;
}
int WorldBuilder::addImage(const std::vector<uint8_t>& image) {
    images_.push_back(image);
    return int(images_.size()) - 1;
}
int WorldBuilder::addPart(const WorldPartDesc& part) {
    parts_.push_back(part);
    return int(parts_.size()) - 1;
}

int WorldBuilder::addPartAt(float x, float y, uint16_t objectFlags, int height, int wallBits) {
    // The object below uses a mesh, so a default mesh is added when there is none.
    if (meshes_.empty()) addMesh();
    WorldPartDesc part;
    // Builds a 96-unit tile (24 × 24 samples) centred on the point and a 120-unit object box from
    // z -60 to 48; the part rests at the point and covers only that object.
    WorldTile tile = flatTile(x - 48, y - 48, x + 48, y + 48, 0);
    for (int16_t& sample : tile.samples) sample = heightSample(height, wallBits);
    if (wallBits) tile.flags = 0x4;
    part.tile = addTile(tile);
    WorldObjectDesc o;
    o.boxMin[0] = x - 60, o.boxMin[1] = y - 60, o.boxMin[2] = -60;
    o.boxMax[0] = x + 60, o.boxMax[1] = y + 60, o.boxMax[2] = 48;
    o.position[0] = static_cast<int16_t>(x), o.position[1] = static_cast<int16_t>(y);
    o.flags = objectFlags;
    part.firstObject = addObject(o);
    part.objectCount = 1;
    part.rest[0] = static_cast<int16_t>(x), part.rest[1] = static_cast<int16_t>(y);
    return addPart(part);
}

int WorldBuilder::addPartGrid(float originX, float originY, int columns, int rows, float spacing) {
    // Returns the first new part index; parts are row-major, so the part at column c and row r is
    // first + r × columns + c.
    const int first = int(parts_.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) addPartAt(originX + c * spacing, originY + r * spacing);
    return first;
}

WorldBuilder& WorldBuilder::grid(int originX, int originY, int width, int height) {
    // A given grid replaces the one build() would otherwise derive from the tile rectangles.
    gridGiven_ = true;
    gridX_ = originX, gridY_ = originY, gridW_ = width, gridH_ = height;
    return *this;
}

WorldBuilder& WorldBuilder::navigation(int originX, int originY, const std::vector<std::string>& map) {
    const int h = int(map.size()), w = h ? int(map[0].size()) : 0;
    // Cells outside the map or marked '#' are blocked; the width comes from the first row.
    auto open = [&](int c, int r) { return c >= 0 && r >= 0 && c < w && r < h && map[r][c] != '#'; };
    // Direction d steps by (dc[d], dr[d]) and sets bit d; even values of d are the diagonals,
    // starting up-left at (-1, -1) and going clockwise.
    static const int dc[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dr[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    std::vector<uint16_t> cells(static_cast<size_t>(w * h), 0);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (!open(c, r)) continue;
            uint16_t bits = 0;
            for (int d = 0; d < 8; ++d) {
                if (!open(c + dc[d], r + dr[d])) continue;
                // A diagonal counts only when both orthogonal cells beside it are open, so moves
                // never cut a blocked corner: a '#' to the right clears bits 2, 3 and 4.
                if ((d & 1) == 0 && !(open(c + dc[d], r) && open(c, r + dr[d]))) continue;
                bits |= uint16_t(1u << d);
            }
            // Blocked cells keep 0; cells are row-major, at r × width + c.
            cells[r * w + c] = bits;
        }
    return navigationCells(originX, originY, w, h, cells);
}

WorldBuilder& WorldBuilder::navigationCells(int originX, int originY, int width, int height,
                                            const std::vector<uint16_t>& cells) {
    navX_ = originX, navY_ = originY, navW_ = width, navH_ = height;
    nav_ = cells;
    // Pads with 0 or drops extras so the grid holds exactly width × height cells.
    nav_.resize(static_cast<size_t>(width * height), 0);
    return *this;
}

WorldBuilder& WorldBuilder::shadow(int originX, int originY, int width, int height, bool allLit) {
    shX_ = originX, shY_ = originY, shW_ = width, shH_ = height;
    // Shadow bits come in 16 × 16-cell blocks of 32 bytes, row-major, with sizes truncated to
    // whole blocks; 32 × 16 gives 2 blocks and 64 bytes.
    shadowBits_.assign(static_cast<size_t>((width / 16) * (height / 16) * 32), allLit ? 0xFF : 0);
    return *this;
}

WorldBuilder& WorldBuilder::shadowLit(int cx, int cy, bool lit) {
    // Uses the width set by shadow(), so that must come first. Cell (17, 9) at width 32 is block
    // 1, bit 9 × 16 + 1 = 145, which is byte 32 + 18 = 50, bit 1; at() throws for cells outside
    // the blocks.
    const size_t block = static_cast<size_t>((cy / 16) * (shW_ / 16) + cx / 16);
    const int bit = (cy % 16) * 16 + cx % 16;
    // Bit b is bit b mod 32 of little-endian word b / 32: byte b / 8, bit b mod 8.
    uint8_t& byte = shadowBits_.at(block * 32 + bit / 8);
    byte = static_cast<uint8_t>(lit ? byte | (1 << (bit % 8)) : byte & ~(1 << (bit % 8)));
    return *this;
}

WorldBuilder& WorldBuilder::textureLists(int first, const std::vector<WorldListSlot>& slots) {
    // The header stores first and first + count - 1, so with no slots the range ends one below
    // first.
    firstList_ = first;
    lists_ = slots;
    return *this;
}

WorldBuilder& WorldBuilder::automap(const std::vector<uint8_t>& image, bool afterListTable) {
    automap_ = image;
    automapLate_ = afterListTable;
    return *this;
}

BuiltWorld WorldBuilder::build() const {
    BuiltWorld out;
    WorldLayout& L = out.layout;
    ByteWriter w;
    // The 120-byte header is reserved here and patched at the end, once every section offset is
    // known.
    w.zeros(120);
    // Aligns to 4 before each section, so every offset recorded in the layout is a multiple of 4.
    auto here = [&] { w.alignTo(4); return w.size(); };
    const std::vector<uint8_t> automap = layoutAutomap_ ? layoutAutomapImage(tiles_, objects_) : automap_;
    // A generated automap always goes after the list table; a given one goes right after the
    // header unless afterListTable was set.
    const bool automapLate = layoutAutomap_ || automapLate_;
    auto writeAutomap = [&] {
        L.automap = here();
        w.bytes(automap);
    };
    if (!automap.empty() && !automapLate) writeAutomap();

    // Collision grid from the tile rectangles.
    std::vector<Rect> rects;
    for (const WorldTile& t : tiles_) rects.push_back(tileRect(t));
    int gx = gridX_, gy = gridY_, gw = gridW_, gh = gridH_;
    // Without an explicit grid, the grid spans every cell any tile rectangle reaches; with no
    // tiles it is 1 × 1 at cell (0, 0).
    if (!gridGiven_) {
        if (rects.empty()) {
            gx = gy = 0, gw = gh = 1;
        } else {
            int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
            for (const Rect& r : rects)
                x0 = std::min(x0, cellOf(r.minX)), y0 = std::min(y0, cellOf(r.minY)),
                x1 = std::max(x1, cellOf(r.maxX)), y1 = std::max(y1, cellOf(r.maxY));
            // Bounds are inclusive: one tile on 0..160 in x and y reaches cell 1 through its edge
            // at 160, giving a 2 × 2 grid at (0, 0).
            gx = x0, gy = y0, gw = x1 - x0 + 1, gh = y1 - y0 + 1;
        }
    }
    L.cellTable = here();
    // Holds one u32 per cell, row-major, giving that cell's tile-list offset; each is patched in
    // as its list is written.
    w.zeros(static_cast<size_t>(gw * gh * 4));
    for (int row = 0; row < gh; ++row)
        for (int col = 0; col < gw; ++col) {
            const float cx0 = float(gx + col) * 160, cy0 = float(gy + row) * 160;
            const size_t list = here();
            L.cellLists.push_back(list);
            w.patchU32(L.cellTable + static_cast<size_t>(row * gw + col) * 4, static_cast<uint32_t>(list));
            for (size_t i = 0; i < rects.size(); ++i) {
                // Integer rectangles as stored, against the cell's span.
                const Rect& r = rects[i];
                // Tests against the rectangle rounded outward as stored, inclusively, so a tile
                // that only touches a cell edge is listed there too; each list is i16 tile indices
                // ended by -1.
                if (std::floor(r.minX) <= cx0 + 160 && std::ceil(r.maxX) >= cx0 && std::floor(r.minY) <= cy0 + 160 &&
                    std::ceil(r.maxY) >= cy0)
                    w.i16(static_cast<int16_t>(i));
            }
            w.i16(-1);
        }

    L.tiles = here();
    std::vector<size_t> tileFieldRefs;
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const WorldTile& t = tiles_[i];
        const Rect& r = rects[i];
        // The tile record holds the rounded-out rectangle, an i32 0, the i32 height-field offset
        // patched in the next loop, flags with bit 0 for flipped rows, the rounded origin, the
        // base height, cos and sin: 28 bytes.
        w.i16(static_cast<int16_t>(std::floor(r.minX))).i16(static_cast<int16_t>(std::floor(r.minY)));
        w.i16(static_cast<int16_t>(std::ceil(r.maxX))).i16(static_cast<int16_t>(std::ceil(r.maxY)));
        w.i32(0);
        tileFieldRefs.push_back(w.size());
        w.i32(0);
        w.u16(static_cast<uint16_t>(t.flags | (t.flipRows ? 1 : 0)));
        w.i16(static_cast<int16_t>(std::lround(t.originX))).i16(static_cast<int16_t>(std::lround(t.originY)));
        w.i16(static_cast<int16_t>(t.baseHeight));
        w.i16(scaled(std::cos(t.angle))).i16(scaled(std::sin(t.angle)));
    }
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const WorldTile& t = tiles_[i];
        const size_t at = here();
        L.heightFields.push_back(at);
        w.patchU32(tileFieldRefs[i], static_cast<uint32_t>(at));
        int16_t lo = 32767, hi = -32768;
        // The range is of the samples shifted right by 4; with no samples both values are 0. The
        // field header stores the first column, first row, columns and rows as i32, then these two
        // i16.
        for (int16_t s : t.samples) lo = std::min<int16_t>(lo, int16_t(s >> 4)), hi = std::max<int16_t>(hi, int16_t(s >> 4));
        if (t.samples.empty()) lo = hi = 0;
        w.i32(t.firstColumn).i32(t.firstRow).i32(t.columns).i32(t.rows).i16(lo).i16(hi);
        for (int16_t s : t.samples) w.i16(s);
    }

    L.objects = here();
    // Reserves 56 bytes per object now and fills them after the loop below, because each record
    // holds offsets of data written later.
    w.zeros(objects_.size() * 56);
    for (const WorldMeshDesc& m : meshes_) {
        const size_t at = here();
        L.meshes.push_back(at);
        // The mesh header is four u32 fields (vertex block, marker, index block, index count),
        // patched once both blocks are placed.
        w.zeros(16);
        const size_t vertices = here();
        L.vertexData.push_back(vertices);
        if (!m.vertices.empty()) {
            // The vertex block starts with its byte size at 16 bytes per vertex: position, normal
            // and uv as eight i16.
            w.i32(int32_t(m.vertices.size()) * 16);
            for (const WorldVertex& v : m.vertices)
                w.i16(v.position[0]).i16(v.position[1]).i16(v.position[2])
                    .i16(v.normal[0]).i16(v.normal[1]).i16(v.normal[2]).i16(v.uv[0]).i16(v.uv[1]);
        } else {
            // A mesh given only a count gets synthetic vertices: position (4v, 8v, 0), normal +z
            // and u = 100v.
            w.i32(m.vertexCount * 16);
            for (int v = 0; v < m.vertexCount; ++v)
                w.i16(int16_t(v * 4)).i16(int16_t(v * 8)).i16(0).i16(0).i16(0).i16(32767).i16(int16_t(v * 100)).i16(0);
        }
        const size_t indices = here();
        L.indexData.push_back(indices);
        for (uint16_t ix : m.indices) w.u16(ix);
        w.patchU32(at + 0, static_cast<uint32_t>(vertices));
        w.patchU32(at + 4, static_cast<uint32_t>(m.marker));
        w.patchU32(at + 8, static_cast<uint32_t>(indices));
        w.patchU32(at + 12, static_cast<uint32_t>(m.indices.size()));
    }
    for (const std::vector<uint8_t>& image : images_) {
        L.images.push_back(here());
        w.bytes(image);
    }
    std::vector<size_t> lateWaters;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const WorldObjectDesc& o = objects_[i];
        size_t data = 0;
        uint16_t flags = o.flags;
        // Mesh objects point at their mesh header; at() throws for a mesh index that was never
        // added.
        if (o.kind == WorldObjectDesc::Mesh) {
            data = L.meshes.at(static_cast<size_t>(o.mesh));
        } else if (o.kind == WorldObjectDesc::Model) {
            data = here();
            L.models.push_back(data);
            // Model data is an 80-byte lump name, a 64-byte item name and 24 zero bytes, flagged
            // 0x800; water data is the neighbour list and 8 zero bytes, flagged 0x80.
            w.fixedText(o.lumpName, 80).fixedText(o.itemName, 64).zeros(24);
            flags |= 0x800;
        } else {
            if (watersLast_) {
                lateWaters.push_back(i); // written at the end, data patched then
            } else {
                data = here();
                L.waters.push_back(data);
                for (int16_t n : o.neighbours) w.i16(n);
                w.zeros(8);
            }
            flags |= 0x80;
        }
        ByteWriter rec;
        // The record holds the data offset, the image offset or 0, a zero u32, box min and max as
        // floats, the list record and number, position, flags, cos, sin and a zero i16.
        rec.u32(static_cast<uint32_t>(data)).u32(o.image >= 0 ? static_cast<uint32_t>(L.images.at(o.image)) : 0).u32(0);
        for (float f : o.boxMin) rec.f32(f);
        for (float f : o.boxMax) rec.f32(f);
        rec.i32(o.listRecord).i16(o.listNumber);
        for (int16_t p : o.position) rec.i16(p);
        rec.u16(flags).i16(o.cos).i16(o.sin).i16(0);
        const std::vector<uint8_t>& bytes = rec.data();
        // Copies the record into the reserved slot two bytes at a time, little-endian, through the
        // writer's 16-bit patch.
        for (size_t k = 0; k + 1 < bytes.size(); k += 2)
            w.patchU16(L.objects + i * 56 + k, static_cast<uint16_t>(bytes[k] | (bytes[k + 1] << 8)));
    }

    L.parts = here();
    for (const WorldPartDesc& p : parts_) {
        // The part record holds the first object (i32), the object count, flags, the rest
        // position, cos, sin, the tile index and 4 zero bytes.
        w.i32(p.firstObject).i16(static_cast<int16_t>(p.objectCount)).u16(p.flags);
        for (int16_t r : p.rest) w.i16(r);
        w.i16(p.cos).i16(p.sin).i16(static_cast<int16_t>(p.tile)).zeros(4);
    }

    L.tree = here();
    std::vector<int> ids(objects_.size());
    std::iota(ids.begin(), ids.end(), 0);
    // The tree covers every object id 0..n-1; chain_ selects single-object leaves.
    writeTree(w, objects_, ids, chain_);

    L.nav = here();
    for (uint16_t c : nav_) w.u16(c);
    L.shadow = here();
    w.bytes(shadowBits_);
    L.listTable = here();
    // Each slot is an i32 file offset followed by an i32 presence value.
    for (const WorldListSlot& s : lists_) w.i32(s.fileOffset).i32(s.present);
    if (!automap.empty() && automapLate) writeAutomap();
    w.alignTo(4);
    // Late water data goes last, and its offset replaces the 0 left in the object record's first
    // field.
    for (size_t i : lateWaters) {
        const size_t data = here();
        L.waters.push_back(data);
        for (int16_t n : objects_[i].neighbours) w.i16(n);
        w.zeros(8);
        w.patchU32(L.objects + i * 56, static_cast<uint32_t>(data));
    }
    // Taken before the header patches, which overwrite bytes without changing the length.
    L.size = w.size();

    // Header fields are u32 at fixed offsets, so negative grid or navigation values are stored as
    // their two's-complement patterns; offsets 96, 104 and 116 stay zero.
    auto put = [&](size_t field, int64_t v) { w.patchU32(field, static_cast<uint32_t>(v)); };
    put(0, int64_t(objects_.size()));
    put(4, int64_t(L.tree));
    put(8, gx), put(12, gy), put(16, gw), put(20, gh), put(24, int64_t(L.cellTable));
    put(28, int64_t(tiles_.size())), put(32, int64_t(L.tiles)), put(36, int64_t(L.objects));
    put(40, navX_), put(44, navY_), put(48, navW_), put(52, navH_), put(56, int64_t(L.nav));
    put(60, shX_), put(64, shY_), put(68, shW_), put(72, shH_), put(76, int64_t(L.shadow));
    put(80, int64_t(parts_.size())), put(84, int64_t(L.parts));
    // Stores the first and last list numbers; the sample's two slots from 3 give 3 and 4.
    put(88, firstList_), put(92, firstList_ + int64_t(lists_.size()) - 1);
    put(100, int64_t(L.listTable));
    put(108, automap.empty() ? 0 : int64_t(L.automap));
    put(112, streamed_);
    out.bytes = w.take();
    return out;
}

// Puts the size in the first two fields; the record is 8 bytes of 16-bit fields, four i32 and 32
// zero bytes, 56 in all.
std::vector<uint8_t> plainImageRecord(int width, int height) {
    ByteWriter w;
    w.i16(static_cast<int16_t>(width)).i16(static_cast<int16_t>(height)).u16(0).i16(0);
    w.i32(56).i32(0).i32(0).i32(0).zeros(32);
    return w.take();
}

WorldBuilder sampleWorldBuilder() {
    WorldBuilder b;
    // Tile 0 is flat on 0..160. Tile 1 covers 160..320 with one raised sample. Tile 2 is 64 units
    // turned 0.5 rad. Tile 3 is flipped with origin y 320, so it covers 160..320, with walls down
    // column 10.
    b.addTile(flatTile(0, 0, 160, 160, 0));
    WorldTile raised = flatTile(160, 0, 320, 160, 8, 4);
    raised.at(5, 5) = heightSample(20);
    b.addTile(raised);
    WorldTile turned = flatTile(0, 160, 64, 224, 2);
    turned.angle = 0.5f;
    turned.originX = 32;
    b.addTile(turned);
    WorldTile walls = flatTile(160, 160, 320, 320, 0);
    walls.flipRows = true;
    walls.originY = 320;
    walls.flags = 0x4;
    for (int r = 0; r < walls.rows; ++r) walls.at(10, r) = heightSample(0, 1);
    b.addTile(walls);

    const int mesh = b.addMesh();
    const int other = b.addMesh({6, {0, 1, 2, 3, 4, 5}, 7});
    const int image = b.addImage(plainImageRecord(8, 8));
    // Objects 0..2 are mesh objects spread along x, with object 1 using the image. Object 3 uses
    // the second mesh and texture list 3, object 4 is a model, and objects 5 and 6 are waters
    // naming each other.
    for (int i = 0; i < 3; ++i) {
        WorldObjectDesc o;
        o.mesh = mesh;
        o.boxMin[0] = float(i * 40), o.boxMax[0] = float(i * 40 + 30);
        o.position[0] = int16_t(i * 160);
        if (i == 1) o.image = image;
        b.addObject(o);
    }
    WorldObjectDesc lone;
    lone.mesh = other;
    lone.listNumber = 3;
    lone.listRecord = 64 + 56;
    b.addObject(lone);
    WorldObjectDesc model;
    model.kind = WorldObjectDesc::Model;
    model.boxMin[1] = 100, model.boxMax[1] = 140;
    b.addObject(model);
    WorldObjectDesc water;
    water.kind = WorldObjectDesc::Water;
    water.neighbours[1] = 6;
    b.addObject(water);
    water.neighbours[1] = -1;
    water.neighbours[0] = 5;
    b.addObject(water);

    // One part covers objects 0 and 1 and rests on tile 1.
    WorldPartDesc part;
    part.firstObject = 0;
    part.objectCount = 2;
    part.rest[0] = 400, part.rest[1] = 80, part.rest[2] = 16;
    part.tile = 1;
    b.addPart(part);

    b.navigation(0, 0, {"........",
                        ".######.",
                        "........",
                        "###.###.",
                        "........"});
    // 32 × 16 cells make two shadow blocks, with cells (3, 3) and (17, 9) lit.
    b.shadow(0, 0, 32, 16);
    b.shadowLit(3, 3).shadowLit(17, 9);
    b.textureLists(3, {{1000, 1}, {0, 0}});
    b.automap(plainImageRecord(64, 64), true);
    return b;
}

const char* worldDamageName(WorldDamage d) {
    // Indexed by the enum's integer value, so entries follow the enumerators' order.
    static const char* const names[kWorldDamageCount] = {
        "ObjectCountPastEntry", "TileOffsetPastEntry", "UnterminatedCellList", "CellTileIndexOutOfRange",
        "HeightFieldPastEntry", "TreeLeafObjectOutOfRange", "TreeNodeBackwards", "TreeNodeOutside",
        "MeshIndexPastVertices", "MeshBytesPastEntry", "ModelNameUnterminated", "WaterNeighbourOutOfRange",
        "PartObjectsOutOfRange", "PartTileOutOfRange", "ShadowWidthNotMultiple", "NavigationPastEntry",
        "ListTablePastEntry", "AutomapPastEntry", "CellTableOverTiles", "ShortHeader", "PartFirstObjectMinimum", "CellGridHuge"};
    return names[static_cast<int>(d)];
}

std::vector<uint8_t> damagedSampleWorld(WorldDamage d) {
    BuiltWorld world = sampleWorldBuilder().build();
    std::vector<uint8_t>& b = world.bytes;
    const WorldLayout& L = world.layout;
    // Little-endian writers; at() throws if a damage would write past the entry.
    auto put32 = [&](size_t at, int64_t v) {
        for (int k = 0; k < 4; ++k) b.at(at + k) = static_cast<uint8_t>(uint64_t(v) >> (8 * k));
    };
    auto put16 = [&](size_t at, int v) {
        b.at(at) = static_cast<uint8_t>(v);
        b.at(at + 1) = static_cast<uint8_t>(v >> 8);
    };
    const int64_t size = int64_t(b.size());
    switch (d) {
    // Counts far more objects than 56-byte records fit in the entry.
    case WorldDamage::ObjectCountPastEntry: put32(0, 100000); break;
    // The tile table now starts 20 bytes before the end, less than one 28-byte tile record.
    case WorldDamage::TileOffsetPastEntry: put32(32, size - 20); break;
    case WorldDamage::UnterminatedCellList:
        // The last cell's list becomes a run of tile 0 to the end of the entry.
        put32(L.cellTable, size - 8);
        // Those last 8 bytes become four zero tile indices with no -1 before the end; the cell
        // table's first entry is the one redirected there.
        put16(size_t(size - 8), 0), put16(size_t(size - 6), 0), put16(size_t(size - 4), 0), put16(size_t(size - 2), 0);
        break;
    // The sample has tiles 0..3, so 4 in the first cell list is one past the last.
    case WorldDamage::CellTileIndexOutOfRange: put16(L.cellLists.at(0), 4); break;
    // Offset 12 of a height field is its row count; 100000 rows run far past the entry.
    case WorldDamage::HeightFieldPastEntry: put32(L.heightFields.at(1) + 12, 100000); break;
    case WorldDamage::TreeLeafObjectOutOfRange: {
        // The tree's first leaf follows a chain of split heads.
        size_t node = L.tree;
        while (b[node + 1] & 0x80) node += 12;
        // node + 2 is the leaf's first object id; the sample has objects 0..6, so 7 is one past.
        put16(node + 2, 7);
        break;
    }
    // tree + 10 is the root node's high-child link; -8 words points back before the node.
    case WorldDamage::TreeNodeBackwards: put16(L.tree + 10, -8); break;
    // 30000 words forward points past the entry.
    case WorldDamage::TreeNodeOutside: put16(L.tree + 10, 30000); break;
    case WorldDamage::MeshIndexPastVertices: put16(L.indexData.at(0) + 2, 4); break;
    // The second mesh's vertex block size becomes 16 MiB.
    case WorldDamage::MeshBytesPastEntry: put32(L.vertexData.at(1), 1 << 24); break;
    case WorldDamage::ModelNameUnterminated:
        // Fills the 80-byte lump name with no terminating zero.
        for (size_t k = 0; k < 80; ++k) b.at(L.models.at(0) + k) = 'a';
        break;
    case WorldDamage::WaterNeighbourOutOfRange: put16(L.waters.at(0) + 2, 4); break;
    // parts + 4 is the object count; 8 objects from 0 exceed the sample's 7.
    case WorldDamage::PartObjectsOutOfRange: put16(L.parts + 4, 8); break;
    case WorldDamage::PartTileOutOfRange: put16(L.parts + 18, 4); break;
    // Width 24 is not a multiple of the 16-cell shadow block.
    case WorldDamage::ShadowWidthNotMultiple: put32(68, 24); break;
    // Navigation height becomes 4000 rows of 8 u16 cells.
    case WorldDamage::NavigationPastEntry: put32(52, 4000); break;
    // Last list 1003 with first 3 asks for 1001 eight-byte slots.
    case WorldDamage::ListTablePastEntry: put32(92, 3 + 1000); break;
    // Leaves 40 bytes after the automap offset, fewer than its 56-byte image record.
    case WorldDamage::AutomapPastEntry: put32(108, size - 40); break;
    // The cell table offset now points at the tile records.
    case WorldDamage::CellTableOverTiles: put32(24, int64_t(L.tiles)); break;
    // Cut below the 120-byte header.
    case WorldDamage::ShortHeader: b.resize(100); break;
    // The first object becomes the INT32_MIN bit pattern.
    case WorldDamage::PartFirstObjectMinimum: put32(L.parts + 0, 0x80000000u); break;
    // Grid width and height both become INT32_MAX, so width × height overflows 32 bits.
    case WorldDamage::CellGridHuge: put32(16, 0x7FFFFFFF); put32(20, 0x7FFFFFFF); break;
    }
    return b;
}

} // namespace testsupport
