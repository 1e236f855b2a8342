#pragma once
// The per-user folder: <base>/<program name>, where base is LOCALAPPDATA, else $XDG_DATA_HOME,
// else ~/.local/share, and the program name is the program file's name cut at its first
// ".exe" (case-sensitive: "TOOL.EXE" stays whole).
#include <cstddef>

// The program file's name cut at ".exe". False when it does not fit.
bool programFolderName(const char* programPath, char* out, size_t outSize);
// The folder the per-user folder goes in. False when none can be found or it does not fit.
bool userFolderBase(char* out, size_t outSize);
// Creates the folder and any missing parents (mode 0700); an existing folder is left alone.
bool createFolderWithParents(const char* path);

// Start-up step: builds the path, creates the folder when it is not there yet and fills the
// per-user folder buffer. False (buffer left empty) when the path cannot be built.
bool setupUserFolder();
