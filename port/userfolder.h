#pragma once
// The per-user folder (configuration, saves, shader cache). Empty until start-up fills it.
#include <cstddef>

constexpr size_t kUserFolderSize = 260;

const char* userFolder();
// Copies at most kUserFolderSize - 1 bytes; returns false (folder unchanged) when longer.
bool setUserFolder(const char* path);
