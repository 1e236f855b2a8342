#pragma once
// Builds world entries ("world" lump entries) as stored: floor tiles with height fields and
// wall bits in any rotation, the collision grid filled from the tiles' rectangles, mesh, model
// and water objects with shared meshes, world parts, a bounding tree over the object boxes,
// a navigation grid drawn from a character map, shadow bits, texture list slots and the
// automap image before or after the list table (or drawn from the built layout). Offsets
// count from the block start. The layout tells where everything landed, for the damage
// switches and for tests.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A 12.4 height sample: whole units above the tile base, wall bits in the low four bits.
inline int16_t heightSample(int units, int wallBits = 0) {
    return static_cast<int16_t>(units * 16 | (wallBits & 0xF));
}

struct WorldTile {
    float originX = 0, originY = 0;
    int baseHeight = 0;
    float angle = 0; // radians; stored as cos and sin x 32767
    bool flipRows = false; // flag 0x1
    uint16_t flags = 0;    // 0x2 ignored, 0x4 holds walls (0x1 comes from flipRows)
    int firstColumn = 0, firstRow = 0, columns = 0, rows = 0;
    std::vector<int16_t> samples; // rows x columns, row-major
    int16_t& at(int column, int row) { return samples[static_cast<size_t>(row * columns + column)]; }
};

// An unturned tile over [x0, x1) x [y0, y1) (multiples of 4 from its origin) with every
// sample at `height` units above the base.
WorldTile flatTile(float x0, float y0, float x1, float y1, int height, int baseHeight = 0);

// A mesh vertex as the world shader reads it: position in quarter units, a normalised
// normal and texture coordinates (each / 32767).
struct WorldVertex {
    int16_t position[3] = {0, 0, 0};
    int16_t normal[3] = {0, 0, 32767};
    int16_t uv[2] = {0, 0};
};

struct WorldMeshDesc {
    int vertexCount = 4;
    std::vector<uint16_t> indices{0, 1, 2, 3};
    int32_t marker = 1;
    // Vertices that draw; empty: vertexCount placeholder vertices along a line.
    std::vector<WorldVertex> vertices{};
};

// A textured quad (two triangles of one strip) from four corners in world units, in strip
// order (a, b, c, d: triangles abc and bcd), the texture stretched once over it; the normal
// from the corners' cross product.
WorldMeshDesc quadMesh(const float a[3], const float b[3], const float c[3], const float d[3]);

struct WorldObjectDesc {
    enum Kind { Mesh, Model, Water } kind = Mesh;
    int mesh = 0;                               // Mesh: index among the builder's meshes
    std::string lumpName = "scenery", itemName = "tree"; // Model
    int16_t neighbours[4] = {-1, -1, -1, -1};   // Water: low/high column, low/high row
    float boxMin[3] = {0, 0, 0}, boxMax[3] = {16, 16, 16};
    int16_t position[3] = {0, 0, 0}; // quarter units
    uint16_t flags = 0;              // 0x80 and 0x800 come from the kind
    int16_t cos = 32767, sin = 0;
    int16_t listNumber = 0;
    int32_t listRecord = 0;
    int image = -1; // index among the builder's own images, -1 none
};

struct WorldPartDesc {
    int firstObject = 0, objectCount = 1;
    int16_t rest[3] = {0, 0, 0}; // quarter units
    int16_t cos = 32767, sin = 0;
    int tile = 0;
    uint16_t flags = 0;
};

struct WorldListSlot {
    int32_t fileOffset = 0;
    int32_t present = 0;
};

// Where the builder put each part of the block (byte offsets).
struct WorldLayout {
    size_t cellTable = 0, tiles = 0, objects = 0, parts = 0, tree = 0, nav = 0, shadow = 0;
    size_t listTable = 0, automap = 0;
    std::vector<size_t> cellLists, heightFields, meshes, vertexData, indexData, models, waters,
        images;
    size_t size = 0;
};

struct BuiltWorld {
    std::vector<uint8_t> bytes;
    WorldLayout layout;
};

class WorldBuilder {
public:
    int addTile(const WorldTile& tile);
    int addMesh(const WorldMeshDesc& mesh = {});
    int addObject(const WorldObjectDesc& object);
    // A TexImage record (at least 56 bytes) that objects may name as their own image.
    int addImage(const std::vector<uint8_t>& image);
    int addPart(const WorldPartDesc& part);
    // A movable part for a prop standing at (x, y, 0): its own flat floor tile over +-48
    // around the point and one mesh object over +-60 (z -60 to 48), so that the part's
    // bounds (shrunk by 48) are +-12 around the point with their top at 0. The stored rest
    // point is the point itself (x and y as the claim compares them). The tile's samples
    // stand `height` units high with `wallBits` (a tile with wall bits holds walls). Gives the
    // part index.
    int addPartAt(float x, float y, uint16_t objectFlags = 0, int height = 0, int wallBits = 0);
    // Parts of addPartAt in a grid `spacing` apart, row-major from the index returned.
    int addPartGrid(float originX, float originY, int columns, int rows, float spacing = 100);

    // The collision grid; without this call it covers every tile's rectangle.
    WorldBuilder& grid(int originX, int originY, int width, int height);
    // Rows of '.' (open) and '#' (blocked); each open cell gets the bit of every open
    // neighbour inside the map, diagonals only when both straight cells beside them are open.
    WorldBuilder& navigation(int originX, int originY, const std::vector<std::string>& map);
    // Cells as given (the fix-up clips what leaves the grid).
    WorldBuilder& navigationCells(int originX, int originY, int width, int height,
                                  const std::vector<uint16_t>& cells);
    WorldBuilder& shadow(int originX, int originY, int width, int height, bool allLit = false);
    WorldBuilder& shadowLit(int column, int row, bool lit = true);
    WorldBuilder& textureLists(int first, const std::vector<WorldListSlot>& slots);
    WorldBuilder& automap(const std::vector<uint8_t>& image, bool afterListTable);
    // The automap drawn at build from the builder's own tiles and objects (layoutAutomapImage),
    // after the list table: the map of the level as it is built.
    WorldBuilder& layoutAutomap() { layoutAutomap_ = true; return *this; }
    WorldBuilder& streamedDataHandle(int32_t handle) { streamed_ = handle; return *this; }
    // A chain instead of a balanced tree: each split holds one object low and the rest high,
    // so the tree is as deep as there are objects.
    WorldBuilder& chainTree() { chain_ = true; return *this; }
    // Water records after everything else, the last one ending the block.
    WorldBuilder& watersLast() { watersLast_ = true; return *this; }

    BuiltWorld build() const;

    const std::vector<WorldTile>& tiles() const { return tiles_; }

private:
    std::vector<WorldTile> tiles_;
    std::vector<WorldMeshDesc> meshes_;
    std::vector<WorldObjectDesc> objects_;
    std::vector<std::vector<uint8_t>> images_;
    std::vector<WorldPartDesc> parts_;
    bool gridGiven_ = false;
    int gridX_ = 0, gridY_ = 0, gridW_ = 0, gridH_ = 0;
    int navX_ = 0, navY_ = 0, navW_ = 0, navH_ = 0;
    std::vector<uint16_t> nav_;
    int shX_ = 0, shY_ = 0, shW_ = 0, shH_ = 0;
    std::vector<uint8_t> shadowBits_;
    int firstList_ = 1;
    std::vector<WorldListSlot> lists_;
    std::vector<uint8_t> automap_;
    bool automapLate_ = false;
    bool layoutAutomap_ = false;
    int32_t streamed_ = 0;
    bool chain_ = false;
    bool watersLast_ = false;
};

// A square level of floor tiles, 160 units each from the origin, on rolling ground: the sample
// at column c, row r of tile (tx, ty) stands (c * columnStep + r * rowStep + tx * tileStep) %
// period units high. With wallEvery, each tile where (tx + ty) % wallEvery == 0 holds a wall
// line down column 20.
struct RollingGround {
    int tiles = 12; // a side
    int columnStep = 3, rowStep = 1, tileStep = 1, period = 6;
    int wallEvery = 0; // 0: no walls
};
void addRollingGround(WorldBuilder& builder, const RollingGround& ground = {});

// A small world with something of everything: four floor tiles (one turned, one with rows
// flipped, one holding walls), a mesh shared by three objects, a model, two water objects,
// one world part, a maze, shadow bits, two list slots and the automap after the lists.
WorldBuilder sampleWorldBuilder();
// A plain 56-byte image record without a device texture (flag 0x4000 clear).
std::vector<uint8_t> plainImageRecord(int width, int height);

// Damage switches over the sample world: each makes one kind of fault.
enum class WorldDamage {
    ObjectCountPastEntry,
    TileOffsetPastEntry,
    UnterminatedCellList,
    CellTileIndexOutOfRange,
    HeightFieldPastEntry,
    TreeLeafObjectOutOfRange,
    TreeNodeBackwards,
    TreeNodeOutside,
    MeshIndexPastVertices,
    MeshBytesPastEntry,
    ModelNameUnterminated,
    WaterNeighbourOutOfRange,
    PartObjectsOutOfRange,
    PartTileOutOfRange,
    ShadowWidthNotMultiple,
    NavigationPastEntry,
    ListTablePastEntry,
    AutomapPastEntry,
    CellTableOverTiles,
    ShortHeader,
    PartFirstObjectMinimum, // int32 minimum: the refusal's message must not overflow
    CellGridHuge,           // 2^31 - 1 square: the table's byte count must not overflow
};
inline constexpr int kWorldDamageCount = 22;
const char* worldDamageName(WorldDamage damage);
std::vector<uint8_t> damagedSampleWorld(WorldDamage damage);

} // namespace testsupport
