/*
 * Builds and owns the storage device list. buildStorageDeviceList frees the old list, clearing
 * selectedDevice when it pointed into it, then adds the hard disk and, for each unit whose port
 * bit is set in the connected-pad mask, a memory unit made by memoryUnitMaker when one is
 * installed. The base device always mounts; a MemoryCard mounts only while its mounted field is
 * non-zero, and unmount clears it.
 */
#include "save/storage_devices.h"

#include "engine/text_table.h"
#include "port/input/input_devices.h"

#include <cstring>

StorageDevice* storageDevices[kMaxStorageDevices] = {};
int32_t storageDeviceCount = 0;
StorageDevice* selectedDevice = nullptr;
MemoryUnitMaker memoryUnitMaker = nullptr;

namespace {

constexpr int32_t kMemoryUnits = 8;

void copyText(char16_t (&out)[128], const char* key) {
    const char16_t* text = lookupText(key);
    int32_t n = 0;
    // At most 127 units are copied; a missing text gives an empty name.
    for (; text && text[n] && n < 127; ++n)
        out[n] = text[n];
    out[n] = 0;
}

} // namespace

StorageDevice::StorageDevice() {
    std::memset(drive, 0, sizeof drive);
    std::memcpy(drive, "U:\\", 3);
    copyText(displayName, "XHardDisk");
}

int32_t StorageDevice::mount() {
    return 0;
}
void StorageDevice::unmount() {}
int32_t StorageDevice::isMemoryUnit() {
    return 0;
}

void StorageDevice::refreshFreeSpace() {
    if (mount() == 0) {
        freeBlocks = kHardDiskFreeBlocks;
        unmount();
    } else {
        freeBlocks = 0;
    }
}

MemoryCard::MemoryCard(int32_t unit) : port(unit / 2), slot(unit % 2) {
    // Example: unit 5 is port 2, slot 1, so its bit is 1 << 18 and its drive is "K:\".
    portBit = 1 << (slot * 16 + port);
    std::memset(drive, 0, sizeof drive);
    drive[0] = char('F' + unit);
    drive[1] = ':';
    drive[2] = '\\';
    copyText(displayName, "XUnusable");
    usable = 0;
    freeBlocks = 0;
}

int32_t MemoryCard::mount() {
    return mounted ? 0 : kMemoryUnitMountError;
}
void MemoryCard::unmount() {
    mounted = 0;
}

void freeStorageDeviceList() {
    for (int32_t i = 0; i < storageDeviceCount; ++i) {
        // The selection is dropped before its device is deleted, so it never points at freed
        // memory.
        if (selectedDevice == storageDevices[i]) selectedDevice = nullptr;
        delete storageDevices[i];
        storageDevices[i] = nullptr;
    }
    storageDeviceCount = 0;
}

void buildStorageDeviceList(int32_t flags) {
    buildStorageDeviceListFor(flags, getConnectedPads());
}

void buildStorageDeviceListFor(int32_t flags, uint32_t pads) {
    freeStorageDeviceList();
    if (flags & kListHardDisk) storageDevices[storageDeviceCount++] = new StorageDevice();
    if (!(flags & kListMemoryUnits)) return;
    // The hard disk and all eight units fill the nine slots exactly.
    for (int32_t unit = 0; unit < kMemoryUnits && storageDeviceCount < kMaxStorageDevices; ++unit) {
        // A probe built only to compute the unit's port bit.
        const MemoryCard probe(unit);
        if (!(pads & uint32_t(probe.portBit))) continue;
        // A maker that returns null adds nothing for that unit.
        if (StorageDevice* device = memoryUnitMaker ? memoryUnitMaker(unit) : new MemoryCard(unit))
            storageDevices[storageDeviceCount++] = device;
    }
}
