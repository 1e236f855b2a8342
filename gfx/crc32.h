#pragma once
// The device's 32-bit keys are CRC-32 registers: reflected polynomial 0xEDB88320, starting at
// 0xFFFFFFFF, no final inversion; 32-bit values are fed least significant byte first.
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kCrcRegisterStart = 0xFFFFFFFFu;

uint32_t crcRegisterBytes(uint32_t reg, const void* data, size_t length);
uint32_t crcRegisterWord(uint32_t reg, uint32_t value);
