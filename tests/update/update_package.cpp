/*
 * Builds the packages the updater tests install: version 2 of the product, the kit's delskin.bat
 * with a recording first line, and a data folder with one file. They come zipped as planned, read
 * ready-made from bin\signed, or with one entry's checksum spoiled.
 */
#include "update_package.h"

#include "test_files.h"
#include "test_paths.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

namespace {

// Puts a line before the kit's script that runs record_command.exe with %0, the name the script
// was started by, only when that program sits beside the script.
std::string RecordingDelskin()
{
    std::string script = ReadFileBytes(std::wstring(KIT_SOURCE_DIR) + L"\\kit\\Vemora\\delskin.bat");
    EXPECT_FALSE(script.empty()) << "kit/Vemora/delskin.bat";
    // record_command.exe (put beside it by the test) appends its command
    // line to KIT_RECORD_FILE, which two runs at once may safely do.
    return "@if exist \"%~dp0record_command.exe\" \"%~dp0record_command.exe\" %0\r\n" + script;
}

}  // namespace

std::vector<ZipEntryPlan> NewVersionEntries()
{
    std::string product = ReadFileBytes(BinFile(L"Morvane_v2.exe"));
    EXPECT_FALSE(product.empty()) << "Morvane_v2.exe";
    ZipEntryPlan exe;
    exe.name = "Morvane.exe";
    exe.data = product;
    exe.deflate = true;
    ZipEntryPlan script;
    script.name = "delskin.bat";
    script.data = RecordingDelskin();
    ZipEntryPlan folder;
    folder.name = "data/";
    // In a zip's external attributes 0x10 is the MS-DOS directory bit, so this entry reads as a
    // folder with no data.
    folder.externalAttributes = 0x10;
    ZipEntryPlan notes;
    notes.name = "data/notes.txt";
    notes.data = "version 2\r\n";
    notes.deflate = true;
    return {folder, notes, script, exe};
}

std::string NewVersionPackage()
{
    return BuildZip(NewVersionEntries());
}

std::string SignedPackage(const std::wstring& name)
{
    std::string bytes = ReadFileBytes(BinFile(L"signed\\" + name));
    EXPECT_FALSE(bytes.empty()) << ToUtf8(name);
    return bytes;
}

std::string CorruptedPackage()
{
    std::vector<ZipEntryPlan> entries = NewVersionEntries();
    // Depends on NewVersionEntries keeping Morvane.exe last.
    entries.back().crcXor = 0x00010000;  // Morvane.exe
    return BuildZip(entries);
}
