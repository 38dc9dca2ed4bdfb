#include "payload_unpack.h"

#include "update/archive/archive_reader.h"

#include <windows.h>

#include <memory>

namespace {

// The folder's drive refused a file: the archive is not to blame. Every
// other refusal (a header, the data, its CRC-32, a name that would leave the
// folder) means the bytes are not the ones packed.
PayloadOutcome OutcomeOf(int32_t result)
{
    switch (result) {
    case ArcOk:
        return PayloadOutcome::Unpacked;
    case ArcCannotOpen:
    case ArcWriteFailed:
        return PayloadOutcome::CannotWrite;
    case ArcNoSpace:
        return PayloadOutcome::NoSpace;
    default:
        return PayloadOutcome::Damaged;
    }
}

int32_t CheckFreeSpace(uint64_t declared, const std::wstring& folder)
{
    ULARGE_INTEGER available = {};
    if (GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) && declared > available.QuadPart)
        return ArcNoSpace;
    return ArcOk;
}

}  // namespace

PayloadOutcome UnpackPayload(const std::wstring& archive, const std::wstring& folder,
                             const PayloadProgress& progress)
{
    // The setup's own file: the archive reader finds the kit's archive at
    // its end, after the program.
    ScopedArchive reader(OpenArchive(archive.c_str()));
    if (!reader)
        return PayloadOutcome::Damaged;
    ArchiveEntry entry = {};
    uint64_t total = 0;
    int32_t result = SetBaseFolder(reader.get(), folder.c_str());
    if (result == ArcOk)
        result = GetEntry(reader.get(), -1, entry);
    if (result == ArcOk)
        result = GetDeclaredSize(reader.get(), total);
    if (result == ArcOk)
        result = CheckFreeSpace(total, folder);
    // An archive without entries is no kit.
    const int32_t count = entry.index;
    if (result == ArcOk && count == 0)
        return PayloadOutcome::Damaged;
    uint64_t done = 0;
    for (int32_t index = 0; result == ArcOk && index < count; ++index) {
        EntryCheck check = {};
        result = GetEntry(reader.get(), index, entry);
        if (result == ArcOk)
            result = GetEntryCheck(reader.get(), index, check);
        // The reader reads each entry to its declared size and compares its
        // CRC-32 there: a file that is written is the one packed.
        if (result == ArcOk)
            result = ExtractEntry(reader.get(), index, entry.name);
        done += check.size;
        if (result == ArcOk && progress)
            progress(done, total);
    }
    return OutcomeOf(result);
}
