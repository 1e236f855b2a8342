// Saves on the disk, each against plain file calls on the same bytes in the same folder and
// run: building and committing one save (header, level-state snapshot, checksums, the
// temporary file written and flushed, read back, renamed, folders flushed) against one plain
// write + fsync of the 237,516 bytes; and scanning 64 saves (each file read whole and
// checked) against plain reads of the 64 files.
#include "bench/support/bench_timing.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "save/save_flows.h"
#include "save/save_format.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "port/save/save_container.h"
#include "port/userfolder.h"
#include "render/floor_sprites.h"
#include "tests/support/files.h"
#include "tests/support/savedata_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        root = fs::temp_directory_path() / ("krux_saves_bench_" + std::to_string(::getpid()));
        fs::create_directories(root / "install");
        fs::create_directories(root / "user");
        fs::current_path(root / "install");
        setUserFolder((root / "user").c_str());
        initObjectPools();
        initLinkPool();
        initObjectManager();
        initFloorSprites();
        resetLoadSaveTask();
        initLevelStates();
        currentAct = 0;
        std::snprintf(currentLevelName, kLevelNameBytes, "town");
        buildStorageDeviceListFor(kListHardDisk, 1);
        selectedDevice = storageDevices[0];
    }
    ~Folder() {
        freeStorageDeviceList();
        setUserFolder("");
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

Folder& folder() {
    static Folder f;
    return f;
}

void writeAndSync(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
        ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

void BM_BuildAndCommitOneSave(benchmark::State& state) {
    Folder& f = folder();
    char path[260];
    if (!WINEMU::saveGameExists(u"save0000") &&
        WINEMU::createSaveGame(nullptr, u"save0000", 0, 0, path, sizeof path) != 0)
        std::abort();
    const std::vector<uint8_t> bytes(size_t(kSaveFileBytes), 0x5A);
    const fs::path plain = f.root / "user" / "savedata" / "save0000" / "plain.bin";
    double ours = 0, reference = 0;
    for (auto _ : state) {
        ours += benchSeconds([] {
            buildSaveImage();
            if (!commitSaveImage("U:\\savedata\\save0000\\krux.sav")) std::abort();
        });
        reference += benchSeconds([&] { writeAndSync(plain, bytes); });
    }
    // Three flushes (the file and two folders), a read-back and a rename against one write and
    // flush.
    reportRatio(state, double(state.iterations()), PerUnit::Milliseconds, "saveCommit", ours,
                "writeFsync", reference, 6.0);
}
BENCHMARK(BM_BuildAndCommitOneSave)->Unit(benchmark::kMillisecond);

void BM_ScanSixtyFourSaves(benchmark::State& state) {
    Folder& f = folder();
    const fs::path saves = f.root / "user" / "savedata";
    fs::remove_all(saves);
    testsupport::SavedataFolder savedata(f.root / "user");
    savedata.numberedSaves(0, 63, 1709632800);
    std::vector<uint8_t> buffer(static_cast<size_t>(kSaveFileBytes), 0);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        ours += benchSeconds([] {
            if (scanSaves() != 0 || saveList.count != 64 || !saveList.valid[63]) std::abort();
        });
        reference += benchSeconds([&] {
            for (int n = 0; n < 64; ++n) {
                char name[32];
                std::snprintf(name, sizeof name, "save%04d/krux.sav", n);
                const int fd = ::open((saves / name).c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::read(fd, buffer.data(), buffer.size()) != ssize_t(buffer.size()))
                    std::abort();
                ::close(fd);
            }
        });
    }
    // The listing, the find calls and every file's checks against the bare reads.
    reportRatio(state, double(state.iterations()), PerUnit::Milliseconds, "scanSaves", ours,
                "plainReads", reference, 3.0);
}
BENCHMARK(BM_ScanSixtyFourSaves)->Unit(benchmark::kMillisecond);

} // namespace
