#pragma once
// The storage devices the save browser offers: the hard disk "U:\" and the memory units of
// the controllers. On this platform only the hard disk holds saves; a memory unit is listed
// for each connected controller but can never be opened. Main thread only.
#include <cstdint>

inline constexpr int32_t kStorageBlockBytes = 16384;
// 1,073,741,824 bytes.
inline constexpr int32_t kHardDiskFreeBlocks = 65536;
// One save with room to spare (278,528 bytes).
inline constexpr int32_t kSaveBlocksNeeded = 17;
// buildStorageDeviceList flags.
inline constexpr int32_t kListHardDisk = 2;
inline constexpr int32_t kListMemoryUnits = 4;
inline constexpr int32_t kMaxStorageDevices = 9;

class StorageDevice {
  public:
    StorageDevice();
    virtual ~StorageDevice() = default;
    // 0 when the device is open for use.
    virtual int32_t mount();
    virtual void unmount();
    virtual int32_t isMemoryUnit();
    // Mounts; with success the hard disk's free space, else none.
    virtual void refreshFreeSpace();

    char drive[8];
    char16_t displayName[128];
    int32_t mounted = 0;
    int32_t usable = 1;
    int32_t freeBlocks = kHardDiskFreeBlocks;
};

class MemoryCard : public StorageDevice {
  public:
    // Unit index 0..7: port index / 2, slot index % 2 (0 upper, 1 lower).
    explicit MemoryCard(int32_t unit);
    int32_t mount() override;
    void unmount() override;
    int32_t isMemoryUnit() override { return 1; }

    int32_t portBit;
    int32_t port;
    int32_t slot;
};
inline constexpr int32_t kMemoryUnitMountError = int32_t(0x80004005u);

// The list, rebuilt by buildStorageDeviceList: the hard disk (flag 2), then the memory units
// whose bit is set in the connected-pad mask (flag 4).
extern StorageDevice* storageDevices[kMaxStorageDevices];
extern int32_t storageDeviceCount;
// The device the browser chose (the hard disk by default).
extern StorageDevice* selectedDevice;
void buildStorageDeviceList(int32_t flags);
// The same for a given connected-pad mask (bit 0 always set, bits 1..3 for controllers).
void buildStorageDeviceListFor(int32_t flags, uint32_t connectedPads);
void freeStorageDeviceList();
// Makes the memory unit of a unit index (0..7) for the list: a MemoryCard unless a test
// installs a maker of its own (a memory unit it can open); null makes none.
using MemoryUnitMaker = StorageDevice* (*)(int32_t unit);
extern MemoryUnitMaker memoryUnitMaker;
