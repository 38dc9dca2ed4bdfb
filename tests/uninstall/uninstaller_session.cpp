/*
 * Prepares and drives a real uninstaller run for tests. A temporary route folder gets a product
 * folder copied from the built kit, with uninstall_loopback.exe copied in as uninstall.exe.
 * Helpers can add an install record, or swap Uninstall.bat for a script that logs each run to
 * ScriptLog(). Start launches uninstall.exe with the product folder as its working folder, and the
 * window lookups find its top window by process id and title. FormEncode and
 * ExpectedSystemDescription build the values tests compare posted forms against.
 */
#include "uninstaller_session.h"

#include "kit_fixture.h"
#include "msaa_client.h"
#include "system_description.h"

namespace {

// The caption the window lookups match, together with the process id.
const wchar_t kWindowTitle[] = L"卸载程序";

}  // namespace

// m_product is built from m_route, so m_route must be declared before m_product.
UninstallerSession::UninstallerSession(const std::wstring& routeName)
    : m_route(m_temp / routeName), m_product(m_route + L"\\Vemora")
{
    CreateFolders(m_product);
    CopyTree(BuiltKitFolder() + L"\\Vemora", m_product);
    // The test binary runs under the name the session starts and the product uses.
    CopyFileTo(BinFile(L"uninstall_loopback.exe"), m_product + L"\\uninstall.exe");
}

void UninstallerSession::WriteInstallRecord(int32_t seconds)
{
    // Writes the record as "installtime <seconds>" followed by CRLF.
    WriteFileBytes(m_product + L"\\InstallTime.txt",
                   "installtime " + std::to_string(seconds) + "\r\n");
}

void UninstallerSession::UseRecordingScript()
{
    // Each run of the script appends its own %0 as one line of the log, and ScriptRuns reads those
    // lines back.
    WriteFileBytes(m_product + L"\\Uninstall.bat",
                   "@echo off\r\necho %0>> \"" + ToUtf8(ScriptLog()) + "\"\r\n");
}

std::vector<std::wstring> UninstallerSession::ScriptRuns() const
{
    return LogLines(ScriptLog());
}

bool UninstallerSession::Start()
{
    ChildProcess::Options options;
    options.workingFolder = m_product;
    // Started with no arguments, from inside the product folder.
    return m_uninstaller.Start(m_product + L"\\uninstall.exe", L"", options);
}

HWND UninstallerSession::WaitForWindow(DWORD timeoutMs) const
{
    return WaitForUninstallerWindow(m_uninstaller.Id(), timeoutMs);
}

bool UninstallerSession::HasWindow() const
{
    // Checks once without waiting, unlike WaitForWindow.
    return msaa::FindTopWindow({m_uninstaller.Id(), kWindowTitle}) != nullptr;
}

HWND WaitForUninstallerWindow(DWORD processId, DWORD timeoutMs)
{
    return msaa::WaitForTopWindow({processId, kWindowTitle}, timeoutMs);
}

// Percent-encodes the UTF-8 bytes of the text. ASCII letters and digits stay as they are, a space
// becomes '+', and every other byte, including '-', '.' and '_', becomes %XX in upper-case hex.
// For example, "a é" gives "a+%C3%A9".
std::string FormEncode(const std::wstring& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char byte : ToUtf8(text)) {
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9')) {
            encoded += static_cast<char>(byte);
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            // The high nibble first, then the low one: '/' (0x2F) gives '2' then 'F'.
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

std::wstring ExpectedSystemDescription()
{
    // Only the size field is set, so if RtlGetVersion is not found the version stays zero apart
    // from that field.
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    // RtlGetVersion is looked up in ntdll at run time rather than linked.
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (rtlGetVersion != nullptr)
        rtlGetVersion(&version);
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    return DescribeSystem(version, system);
}
