#pragma once
// What is checked when an install button is clicked, before anything is
// copied: that the route's drive has room for the product.
#include <cstdint>
#include <string>

struct SpaceCheck {
    bool enough;           // also true when the drive's space cannot be told
    uint64_t neededBytes;  // the kit's product folder plus 10 %
    uint64_t freeBytes;    // what the user may still use on the route's drive
};

// The room the product takes on the drive: its files plus 10 %.
uint64_t BytesNeededFor(uint64_t productBytes);

// The route's drive against the size of the kit's product folder.
SpaceCheck CheckSpaceFor(const std::wstring& kitProduct, const std::wstring& route);

// Whole MiB for the message: the need rounded up, the free space cut down,
// so a refusal never reads as if the space sufficed.
uint64_t MegabytesUp(uint64_t bytes);
uint64_t MegabytesDown(uint64_t bytes);
