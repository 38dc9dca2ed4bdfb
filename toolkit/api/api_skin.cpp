// Skin loading and lookups.
#include "common/file_names.h"
#include "core/toolkit_state.h"
#include "skin/layout_builder.h"
#include "skin/resource_table.h"
#include "toolkit/xcgui.h"

#include <memory>

using kit::Toolkit;

namespace {

// A bare file name lies in the current folder.
std::wstring SkinFolderOf(const std::wstring& file)
{
    // A bare name such as "main.res" has an empty folder, which becomes "." so lookups resolve
    // against the current folder.
    const std::wstring folder = FolderOf(file);
    return folder.empty() ? std::wstring(L".") : folder;
}

void ReportLoadError(const std::wstring& error)
{
    Toolkit::Get().SetLastLoadError(error);
    OutputDebugStringW((L"toolkit: " + error + L"\n").c_str());
}

}  // namespace

// The new table replaces the toolkit's resources only when it loads; on failure the previous table
// stays in use and the error is recorded. When skinFolder is null it defaults to the resource
// file's folder.
BOOL XC_LoadResource(const wchar_t* resourceFile, const wchar_t* skinFolder)
{
    if (resourceFile == nullptr) {
        ReportLoadError(L"no resource file given");
        return FALSE;
    }
    const std::wstring file = resourceFile;
    const std::wstring folder = skinFolder != nullptr ? skinFolder : SkinFolderOf(file);
    auto table = std::make_shared<kit::ResourceTable>();
    std::wstring error;
    if (!table->Load(file, folder, error)) {
        ReportLoadError(error);
        return FALSE;
    }
    Toolkit::Get().SetResources(table);
    Toolkit::Get().SetLastLoadError(L"");
    return TRUE;
}

// The layout is built against whatever resources are current. The handle is read before ownership
// moves to the toolkit, which keeps the window alive; the second argument is ignored.
HWINDOW XC_LoadLayout(const wchar_t* layoutFile, HXCGUI)
{
    if (layoutFile == nullptr) {
        ReportLoadError(L"no layout file given");
        return nullptr;
    }
    std::wstring error;
    std::unique_ptr<kit::Window> window =
        kit::BuildWindow(layoutFile, Toolkit::Get().Resources(), error);
    if (!window) {
        ReportLoadError(error);
        return nullptr;
    }
    if (!window->Create()) {
        ReportLoadError(std::wstring(layoutFile) + L": the native window could not be created");
        return nullptr;
    }
    const HWINDOW handle = window->Handle();
    Toolkit::Get().AddWindow(std::move(window));
    Toolkit::Get().SetLastLoadError(L"");
    return handle;
}

int XC_GetResIDValue(const wchar_t* idName)
{
    return idName != nullptr ? Toolkit::Get().IdValue(idName) : 0;
}

HXCGUI XC_GetObjectByID(HWINDOW window, int id)
{
    const kit::Window* w = Toolkit::Get().Handles().FindWindow(window);
    const kit::Element* element = w != nullptr ? w->FindById(id) : nullptr;
    return element != nullptr ? element->Handle() : nullptr;
}

// Points into the toolkit's stored string, so it stays valid only until the next load call
// replaces that string.
const wchar_t* XC_GetLastLoadError()
{
    return Toolkit::Get().LastLoadError().c_str();
}
