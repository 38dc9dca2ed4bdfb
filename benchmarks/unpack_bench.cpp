// Measures the updater's unpacking of a package, and the two limits it
// works between, each in a process that does nothing else:
//   unpack_bench unpack  <update.zip> <folder>   CPackageUnpacker::UnzipPackage
//   unpack_bench inflate <update.zip>            every entry inflated into one
//                                                16 KB buffer, nothing written
//   unpack_bench write   <update.zip> <folder>   the same folders and files
//                                                with as many bytes, written
//                                                in 16 KB pieces, no inflating
//   unpack_bench check   <update.zip> <folder>   the updater's whole check of a
//                                                signed package with the bench's
//                                                pinned key: tail, signature and
//                                                manifest, the unpacking with its
//                                                hashes, the folder against the
//                                                manifest
// Prints "RESULT <name> <value>" lines for benchmarks/run.sh.
#include "common/scoped_handle.h"
#include "update/archive/package_unpacker.h"
#include "update/package_verification.h"
#include "update/staging_check.h"
#include "update/update_key.h"

#include <windows.h>
#include <psapi.h>

#include <unzip.h>
// After unzip.h, which brings the OF macro iowin32.h uses.
#include <iowin32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Used both as the inflate buffer size and as the write piece size, so the two limits move data in
// the same steps; a 40000-byte entry is written as 16384, 16384 and 7232 bytes.
constexpr DWORD kPieceBytes = 16384;

// An archive entry's name, whether its attributes mark a folder, and its uncompressed size cut to
// 32 bits, which WriteOnly reproduces with filler.
struct Entry {
    std::wstring name;
    bool folder;
    uint32_t bytes;
};

// An archive that does not open gives an empty list, which makes WriteOnly fail.
std::vector<Entry> ListEntries(const wchar_t* path)
{
    std::vector<Entry> entries;
    HARCHIVE archive = OpenArchive(path);
    if (archive == nullptr)
        return entries;
    ArchiveEntry entry;
    // Index -1 is asked for first, and its index field is taken as the entry count; if that query
    // fails, the count is 0.
    int32_t count = GetEntry(archive, -1, entry) == ArcOk ? entry.index : 0;
    // Stops at the first entry that cannot be read, so the list can be shorter than the count.
    for (int32_t i = 0; i < count && GetEntry(archive, i, entry) == ArcOk; ++i)
        entries.push_back({entry.name, (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           static_cast<uint32_t>(entry.uncompressedSize)});
    CloseArchive(archive);
    return entries;
}

// Wall time since construction; each reading of Seconds measures from the same start, which
// FullCheck uses for its cumulative marks.
class Stopwatch {
public:
    Stopwatch() { QueryPerformanceCounter(&m_start); }
    double Seconds() const
    {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(now.QuadPart - m_start.QuadPart) /
               static_cast<double>(frequency.QuadPart);
    }

private:
    LARGE_INTEGER m_start;
};

PROCESS_MEMORY_COUNTERS Memory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

// 1048576 bytes give 1.0, and 3145728 give 3.0.
double MiB(SIZE_T bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void Result(const char* name, double value)
{
    std::printf("RESULT %s %.6f\n", name, value);
}

int Unpack(const wchar_t* zip, const wchar_t* folder)
{
    // The footprint of a process that has loaded everything and is about to
    // unpack; the peak afterwards bounds what the unpacking added.
    PROCESS_MEMORY_COUNTERS idle = Memory();
    CPackageUnpacker unpacker;
    Stopwatch watch;
    bool unpacked = unpacker.UnzipPackage(folder, zip);
    double seconds = watch.Seconds();
    PROCESS_MEMORY_COUNTERS after = Memory();
    Result("seconds", seconds);
    Result("idle_mib", MiB(idle.WorkingSetSize));
    Result("peak_mib", MiB(after.PeakWorkingSetSize));
    Result("idle_private_mib", MiB(idle.PagefileUsage));
    Result("peak_private_mib", MiB(after.PeakPagefileUsage));
    // The results are printed even when unpacking fails; the archive code is then shown in hex and
    // the exit code becomes 1.
    if (!unpacked)
        std::fprintf(stderr, "unpack_bench: UnzipPackage failed (0x%X)\n",
                     static_cast<unsigned>(unpacker.m_nArchiveResult));
    return unpacked ? 0 : 1;
}

// Every entry is inflated and thrown away, with no disk writes; the total inflated bytes are
// reported with the time.
int InflateOnly(const wchar_t* zip)
{
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    // Opened through the Win32 wide-name file functions; the stopwatch starts only after the open.
    unzFile archive = unzOpen2_64(zip, &functions);
    if (archive == nullptr)
        return 1;
    std::vector<char> buffer(kPieceBytes);
    unsigned long long bytes = 0;
    bool ok = true;
    Stopwatch watch;
    for (int step = unzGoToFirstFile(archive); ok && step == UNZ_OK; step = unzGoToNextFile(archive)) {
        ok = unzOpenCurrentFile(archive) == UNZ_OK;
        int got = 0;
        // unzReadCurrentFile returns the bytes read, 0 at the entry's end and a negative code on
        // error; only a clean 0 lets the entry pass the next line.
        while (ok && (got = unzReadCurrentFile(archive, buffer.data(), kPieceBytes)) > 0)
            bytes += static_cast<unsigned>(got);
        ok = ok && got == 0 && unzCloseCurrentFile(archive) == UNZ_OK;
    }
    double seconds = watch.Seconds();
    unzClose(archive);
    Result("seconds", seconds);
    Result("bytes", static_cast<double>(bytes));
    return ok ? 0 : 1;
}

// Recreates the archive's tree and sizes with constant filler, so the time covers the disk work
// with no inflating; the listing is done before the stopwatch starts.
int WriteOnly(const wchar_t* zip, const wchar_t* folder)
{
    std::vector<Entry> entries = ListEntries(zip);
    std::wstring base = std::wstring(folder) + L"/";
    std::vector<char> piece(kPieceBytes, 'w');
    bool ok = !entries.empty();
    Stopwatch watch;
    EnsureFolder(base.c_str(), L"");
    for (const Entry& entry : entries) {
        if (entry.folder) {
            EnsureFolder(base.c_str(), entry.name.c_str());
            continue;
        }
        // A file's parent is its name up to and including the last separator: "skin/img/a.png"
        // gives "skin/img/", and "a.png" gives the base alone.
        size_t split = entry.name.find_last_of(L"/\\");
        EnsureFolder(base.c_str(), split == std::wstring::npos ? L"" : entry.name.substr(0, split + 1).c_str());
        ScopedHandle file(CreateFileW((base + entry.name).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE, nullptr));
        // Once any entry fails, ok stays false and no more bytes are written.
        ok = ok && file.IsValid();
        for (uint32_t left = entry.bytes; ok && left > 0;) {
            DWORD size = left < kPieceBytes ? left : kPieceBytes;
            DWORD written = 0;
            ok = WriteFile(file.Get(), piece.data(), size, &written, nullptr) && written == size;
            left -= size;
        }
    }
    Result("seconds", watch.Seconds());
    return ok ? 0 : 1;
}

// Takes three cumulative marks from one stopwatch (checked, unpacked, total) and reports each
// phase as the difference between two marks.
int FullCheck(const wchar_t* zip, const wchar_t* folder)
{
    Stopwatch watch;
    ScopedHandle package = OpenPackageUnchangeable(zip);
    PackageManifest manifest;
    std::string reason;
    // Each later step is skipped once one fails, so the failing phase ends the real work.
    bool valid = package && VerifyPackage(package.Get(), *PinnedUpdateKey(), 0, manifest, reason);
    const double checked = watch.Seconds();
    CPackageUnpacker unpacker;
    valid = valid && unpacker.UnzipPackage(folder, zip, true);
    const double unpacked = watch.Seconds();
    // The folder is compared with the manifest using the files the unpacker reports it wrote.
    valid = valid && StagingMatchesManifest(folder, manifest, unpacker.Written(), reason);
    const double total = watch.Seconds();
    Result("check_seconds", checked);
    Result("unpack_seconds", unpacked - checked);
    Result("staging_seconds", total - unpacked);
    Result("seconds", total);
    Result("valid", valid ? 1 : 0);
    if (!valid)
        std::fprintf(stderr, "%s\n", reason.c_str());
    return valid ? 0 : 1;
}

}  // namespace

// argc counts the program name, so unpack, write and check need 4 and inflate needs 3; anything
// else prints the usage and returns 2.
int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"unpack" && argc == 4)
        return Unpack(argv[2], argv[3]);
    if (mode == L"inflate" && argc == 3)
        return InflateOnly(argv[2]);
    if (mode == L"write" && argc == 4)
        return WriteOnly(argv[2], argv[3]);
    if (mode == L"check" && argc == 4)
        return FullCheck(argv[2], argv[3]);
    std::fprintf(stderr, "usage: unpack_bench unpack|write|check <update.zip> <folder>\n"
                         "       unpack_bench inflate <update.zip>\n");
    return 2;
}
