// The file side of the file loaders.
#ifndef ZOL_ASSET_FILE_HPP
#define ZOL_ASSET_FILE_HPP

#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

// Opens a host's file for a loader; a relative name is resolved against the executable's
// folder. 0 with the file open and its real size; -200 when no full path can be formed or the
// file cannot be opened; -300 for a folder or anything else that is not a regular file.
int zolOpenAssetFile(const wchar_t* path, FILE** file, uint64_t* size);

#endif
