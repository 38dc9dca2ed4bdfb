#pragma once
// Unpacking the kit that is appended to the setup program into its folder.
// Every entry is read whole and checked against the size and CRC-32 the
// archive declares for it: a download that was cut or changed on its way is
// refused, never half run.
#include <cstdint>
#include <functional>
#include <string>

enum class PayloadOutcome {
    Unpacked,   // every entry is in the folder, checked
    Damaged,    // no readable archive, or an entry that fails its checks
    NoSpace,    // the entries do not fit the folder's drive
    CannotWrite // the folder refused a file (the archive itself read well)
};

// Called after each entry with the bytes unpacked so far and the total the
// archive declares.
using PayloadProgress = std::function<void(uint64_t done, uint64_t total)>;

PayloadOutcome UnpackPayload(const std::wstring& archive, const std::wstring& folder,
                             const PayloadProgress& progress);
