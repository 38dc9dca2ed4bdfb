#pragma once
// The staging folder "skin" must start empty: a file an earlier unpack left
// (one held open, say) would otherwise be copied over the product with the
// new package.
#include <string>

// Removes the folder with everything in it. False when something is left,
// with the reason naming it ("staging folder in use: <name>").
bool EmptyStagingFolder(const std::wstring& folder, std::string& reason);
