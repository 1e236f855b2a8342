/*
 * Finds walking paths over a world's nav grid, which has cells 24 units wide. queuePathRequest
 * stores requests in a ring. runPathSearches drains the ring, running each search to its end and
 * reporting through the requester's pathResult. A search spreads cost levels through four rotating
 * buckets. Keeping the direction it last moved straight, in an orthogonal direction, costs 2. Any
 * step that changes direction or goes diagonal costs 3. Each reached cell's mark records the
 * direction that entered it. writePath walks these marks back from the goal to the start to list
 * the waypoints. Marks stay in the world until the next search clears them from the previous
 * start.
 */
#include "objects/path_search.h"

#include "objects/game_object.h"
#include "objects/object_sweeps.h"
#include "world/world_block.h"

#include <cmath>
#include <cstring>

namespace {

using namespace world;

constexpr int kBucketSize = 512;
// After 80 levels every bucket is read as empty, so the search ends five levels later.
constexpr int kLevelLimit = 80;
constexpr int kWalkBackLimit = 256;
constexpr int kWaveSpreadLimit = 496;

// Direction d (the bit number) steps by these columns and rows.
constexpr int kStepColumn[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kStepRow[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// One slot is always left empty to tell full from empty, so the ring holds kPathRingSize-1
// requests.
PathRequest ring[kPathRingSize];
int readIndex = 0, writeIndex = 0;

// There is a single shared search state. Searches run one at a time.
struct Search {
    bool busy = false;
    int32_t previousStart = -1; // -1: no search has left marks
    uint8_t* previousWorld = nullptr;
    int32_t buckets[4][kBucketSize];
    int32_t counts[4];
    int32_t level = 0, examined = 0;
    // The goal test of the running request.
    int32_t mode = 0;
    Vec3 goal{0, 0, 0};
    float radiusSq = 0;
    GameObject* requester = nullptr;
    float startZ = 0;
    uint8_t* world = nullptr;
    int32_t waveA[kBucketSize], waveB[kBucketSize];
} S;

struct NavGrid {
    uint8_t* cells;
    int32_t width, height, count, originX, originY;
    explicit NavGrid(uint8_t* w)
        : cells(navCells(w)), width(header(w, WorldHeader::NavWidth)),
          height(header(w, WorldHeader::NavHeight)), count(navCellCount(w)),
          originX(header(w, WorldHeader::NavOriginX)), originY(header(w, WorldHeader::NavOriginY)) {
    }
    // Each cell takes two bytes. The first holds the bits of the directions that can be walked,
    // the second holds the search mark.
    uint8_t bits(int32_t i) const { return cells[i * 2]; }
    uint8_t mark(int32_t i) const { return cells[i * 2 + 1]; }
    void setMark(int32_t i, uint8_t m) { cells[i * 2 + 1] = m; }
    int32_t offset(int d) const { return kStepRow[d] * width + kStepColumn[d]; }
    // The neighbour across a set bit; -1 off the grid (the fix-up clipped such bits).
    int32_t neighbour(int32_t i, int d) const {
        const int32_t n = i + offset(d);
        return n >= 0 && n < count ? n : -1;
    }
    Vec3 centre(int32_t i, float z) const {
        // For example, with origin (10,5) the cell i=width+2 is at ((2+10)*24, (1+5)*24) =
        // (288,144).
        return Vec3{float((i % width + originX) * 24), float((i / width + originY) * 24), z};
    }
    void clearAllMarks() {
        for (int32_t i = 0; i < count; ++i) setMark(i, 0);
    }
};

// Cell coordinate of a position, false outside the grid (or for NaN).
bool navCellOf(float v, int32_t origin, int32_t size, int32_t& cell) {
    // The +0.5 centres each cell on a multiple of 24. With v=30 and origin 0, t=1.75 gives cell 1,
    // whose centre is 24.
    const double t = double(v) / 24 - origin + 0.5;
    if (!(t > -1 && t < size)) return false;
    cell = static_cast<int32_t>(t); // toward zero: a little below 0 still is column 0
    return true;
}

// Clears what the previous search marked: waves spread from its start through set bits
// into marked cells. Cells it cannot reach by then are cleared all at once.
void clearPreviousMarks(NavGrid& g, uint8_t* w) {
    if (S.previousStart < 0) return;
    // The marks may lie in another world, or the start no longer fits the grid, so all marks are
    // wiped.
    if (S.previousWorld != w || S.previousStart >= g.count) {
        g.clearAllMarks();
        return;
    }
    g.setMark(S.previousStart, 0);
    int32_t* wave = S.waveA;
    int32_t* next = S.waveB;
    int32_t waveCount = 1;
    wave[0] = S.previousStart;
    while (waveCount > 0) {
        int32_t nextCount = 0;
        for (int32_t k = 0; k < waveCount; ++k) {
            if (nextCount > kWaveSpreadLimit) {
                // The waves would stop here and leave marks that block later searches.
                g.clearAllMarks();
                return;
            }
            const int32_t cell = wave[k];
            for (int d = 0; d < 8; ++d) {
                if (!(g.bits(cell) & (1 << d))) continue;
                const int32_t n = g.neighbour(cell, d);
                // The wave only goes through marked cells, so it covers what the last search
                // reached and clears it.
                if (n < 0 || g.mark(n) == 0) continue;
                g.setMark(n, 0);
                next[nextCount++] = n;
            }
        }
        int32_t* t = wave;
        wave = next;
        next = t;
        waveCount = nextCount;
    }
}

bool goalTest(const NavGrid& g, int32_t cell) {
    const Vec3 at = g.centre(cell, S.startZ);
    const float dx = S.goal.x - at.x, dy = S.goal.y - at.y;
    const float distSq = dx * dx + dy * dy;
    if (S.mode == 0) return distSq < S.radiusSq; // goalWithinRadius
    // goalInClearView: near enough, and the first thing on the way lies at the goal.
    if (!(distSq <= S.radiusSq)) return false;
    Vec3 from = at, dir{dx, dy, 0};
    // requester is passed as the object to ignore, with a wall mask of 0. Nothing hit gives -1 and
    // fails the test.
    return sweepWorldAndObjects(S.world, &from, &dir, 1200, S.requester, nullptr, 0) > 0.98f;
}

void addToBucket(int b, int32_t cell, bool& joined) {
    // A full bucket drops the cell. It keeps its mark but is never expanded or tested as a goal.
    joined = S.counts[b] < kBucketSize;
    if (joined) S.buckets[b][S.counts[b]++] = cell;
}

// capacity counts (x,y) pairs, including the closing kPathEnd pair. With capacity 4 and a path of
// 6 cells, the first 3 cells from the start are written. The return value is the number of points,
// or -1 for broken marks.
int32_t writePath(NavGrid& g, int32_t goal, int16_t* out, int32_t capacity) {
    int32_t path[kWalkBackLimit];
    int32_t n = 0;
    int32_t cell = goal;
    while (true) {
        if (n == kWalkBackLimit) return -1; // marks that loop: no path
        path[n++] = cell;
        const uint8_t m = g.mark(cell);
        if (m == kNavMarkStart) break;
        if (m < 1 || m > 8) return -1;
        // Mark m means the cell was entered by direction m-1, so stepping back by that offset
        // reaches its parent.
        cell -= g.offset(m - 1);
        if (cell < 0 || cell >= g.count) return -1;
    }
    int32_t written = 0;
    for (int32_t k = n - 1; k >= 0 && written < capacity - 1; --k, ++written) {
        const Vec3 c = g.centre(path[k], 0);
        // The coordinate wraps to 16 bits.
        out[written * 2] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(c.x)));
        out[written * 2 + 1] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(c.y)));
    }
    if (capacity > 0) out[written * 2] = out[written * 2 + 1] = kPathEnd;
    return written;
}

int32_t continuePathSearch(uint8_t* w, int16_t* waypoints, int32_t capacity) {
    NavGrid g(w);
    int32_t current[kBucketSize];
    int emptyRun = 0;
    while (true) {
        // Costs 2 and 3 land in the buckets at level+2 and level+3 mod 4, never in the bucket
        // being emptied.
        const int b = S.level & 3;
        int32_t n = S.counts[b];
        std::memcpy(current, S.buckets[b], sizeof(int32_t) * size_t(n));
        S.counts[b] = 0;
        if (++S.examined > kLevelLimit) n = 0;
        if (n == 0) {
            // Steps cost at most 3, so five empty levels in a row leave nothing pending.
            if (++emptyRun >= 5) break;
            ++S.level;
            continue;
        }
        emptyRun = 0;
        int32_t goal = -1;
        for (int32_t i = 0; i < n && goal < 0; ++i) { // straight on: cost 2
            const int32_t cell = current[i];
            const int d = g.mark(cell) - 1;
            // Only a cell entered orthogonally, whose same way is open, can go straight on.
            if (d < 0 || d > 7 || !(d & 1) || !(g.bits(cell) & (1 << d))) continue;
            const int32_t nb = g.neighbour(cell, d);
            if (nb < 0 || g.mark(nb) != 0) continue;
            g.setMark(nb, uint8_t(d + 1));
            bool joined;
            addToBucket((S.level + 2) & 3, nb, joined);
            // Cells are tested as goals when they are queued, and the first goal ends this loop.
            if (joined && goalTest(g, nb)) goal = nb;
        }
        for (int32_t i = 0; i < n; ++i) { // every way: cost 3
            const int32_t cell = current[i];
            for (int d = 0; d < 8; ++d) {
                if (!(g.bits(cell) & (1 << d))) continue;
                const int32_t nb = g.neighbour(cell, d);
                if (nb < 0 || g.mark(nb) != 0) continue;
                g.setMark(nb, uint8_t(d + 1));
                bool joined;
                addToBucket((S.level + 3) & 3, nb, joined);
                if (joined && goalTest(g, nb)) {
                    goal = nb; // the last one met wins
                    break;
                }
            }
        }
        ++S.level;
        if (goal >= 0) {
            // Broken marks end the search with no path.
            if (writePath(g, goal, waypoints, capacity) < 0) break;
            return 1;
        }
    }
    if (capacity > 0) waypoints[0] = waypoints[1] = kPathEnd;
    return 0;
}

} // namespace

bool queuePathRequest(GameObject* requester, const Vec3& start, const Vec3& goal, float radius, int16_t* waypoints,
                      int32_t capacity, int32_t mode) {
    // When the ring is full, the requester gets result 0 at once and the call returns false.
    const int next = (writeIndex + 1) % kPathRingSize;
    if (next == readIndex) {
        requester->pathResult(0);
        return false;
    }
    PathRequest& r = ring[writeIndex];
    // The world is the current one at queue time, not at search time.
    r.world = currentWorld;
    r.start = start;
    r.goal = goal;
    r.radius = radius;
    r.waypoints = waypoints;
    r.capacity = capacity;
    r.requester.set(requester);
    r.mode = mode;
    writeIndex = next;
    return true;
}

void runPathSearches() {
    while (readIndex != writeIndex) {
        PathRequest& r = ring[readIndex];
        GameObject* requester = r.requester.get();
        if (!requester) { // deleted while it waited
            readIndex = (readIndex + 1) % kPathRingSize;
            continue;
        }
        uint8_t* w = r.world;
        int32_t column = 0, row = 0;
        // The world must be fixed up, and the start must lie on its nav grid. Otherwise the result
        // is 0.
        bool inside = w && worldFixedUp(w);
        if (inside) {
            NavGrid g(w);
            inside = navCellOf(r.start.x, g.originX, g.width, column) && navCellOf(r.start.y, g.originY, g.height, row);
        }
        if (!inside) {
            r.requester.clear();
            requester->pathResult(0);
            readIndex = (readIndex + 1) % kPathRingSize;
            continue;
        }
        NavGrid g(w);
        clearPreviousMarks(g, w);
        const int32_t start = row * g.width + column;
        S.counts[0] = 1, S.counts[1] = S.counts[2] = S.counts[3] = 0;
        S.buckets[0][0] = start;
        S.level = S.examined = 0;
        S.busy = true;
        S.previousStart = start;
        S.previousWorld = w;
        // The start flag is where writePath stops walking back.
        g.setMark(start, uint8_t(g.mark(start) | kNavMarkStart));
        S.mode = r.mode;
        S.goal = r.goal;
        S.radiusSq = r.radius * r.radius;
        S.requester = requester;
        S.startZ = r.start.z;
        S.world = w;
        const int32_t result = continuePathSearch(w, r.waypoints, r.capacity);
        // The handle is cleared before the callback, so the slot no longer refers to the
        // requester.
        r.requester.clear();
        requester->pathResult(result);
        S.busy = false;
        readIndex = (readIndex + 1) % kPathRingSize;
    }
}

void resetPathSearches() {
    for (PathRequest& r : ring) r.requester.clear();
    readIndex = writeIndex = 0;
    // The next search does not clear old marks, because -1 is stored here.
    S.previousStart = -1;
    S.previousWorld = nullptr;
    S.busy = false;
}

// For example, with write 2 and read 5, the count is kPathRingSize - 3.
int32_t pendingPathRequests() { return (writeIndex - readIndex + kPathRingSize) % kPathRingSize; }
