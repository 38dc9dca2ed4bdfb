/*
 * Keeps one process-wide toolkit object, created on first use by Get. Windows it owns are never
 * deleted while the busy count is above zero: Retire moves them to a waiting list and Flush
 * deletes that list once the count returns to zero through Leave. ID numbers come first from the
 * resource table, then from a map of numbers handed out on demand. Start opens COM for the thread
 * and Shutdown closes it after closing every window and resetting resources, fonts and IDs.
 */
#include "core/toolkit_state.h"

#include "skin/resource_table.h"
#include "window/window.h"

#include <objbase.h>

#include <algorithm>

namespace kit {

Toolkit& Toolkit::Get()
{
    static Toolkit toolkit;
    return toolkit;
}

Toolkit::Toolkit() : m_resources(std::make_shared<ResourceTable>()) {}

void Toolkit::SetResources(std::shared_ptr<ResourceTable> resources)
{
    m_resources = std::move(resources);
}

int Toolkit::IdValue(const std::wstring& name) const
{
    if (name.empty())
        return 0;
    const int declared = m_resources->IdValue(name);
    if (declared != 0)
        return declared;
    auto it = m_assignedIds.find(name);
    return it == m_assignedIds.end() ? 0 : it->second;
}

// Numbers the resource table already declares are skipped: if it declares 100000, the first
// undeclared name gets 100001 and the counter moves to 100002. Asking again for a name returns its
// stored number.
int Toolkit::AssignId(const std::wstring& name)
{
    const int known = IdValue(name);
    if (known != 0)
        return known;
    while (m_resources->HasIdValue(m_nextAssignedId))
        ++m_nextAssignedId;
    m_assignedIds[name] = m_nextAssignedId;
    return m_nextAssignedId++;
}

void Toolkit::AddWindow(std::unique_ptr<Window> window) { m_windows.push_back(std::move(window)); }

void Toolkit::Retire(Window* window)
{
    auto it = std::find_if(m_windows.begin(), m_windows.end(),
                           [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
    if (it == m_windows.end())
        return;
    m_retired.push_back(std::move(*it));
    m_windows.erase(it);
    if (m_busy == 0)
        Flush();
}

std::vector<Window*> Toolkit::LiveWindows() const
{
    std::vector<Window*> live;
    for (const auto& window : m_windows)
        live.push_back(window.get());
    return live;
}

void Toolkit::Leave()
{
    if (--m_busy == 0)
        Flush();
}

// The list is swapped out before deleting, so windows retired by destructors during the clear land
// in a fresh m_retired and wait for the next flush instead of being deleted in the middle of this
// one.
void Toolkit::Flush()
{
    // Deleting a window releases its binders, whose destructors are the
    // programs' code: keep them from flushing again underneath.
    ++m_busy;
    std::vector<std::unique_ptr<Window>> retired;
    retired.swap(m_retired);
    retired.clear();
    --m_busy;
}

bool Toolkit::Start()
{
    if (!m_com)
        m_com.emplace();
    return true;
}

void Toolkit::Shutdown()
{
    {
        BusyScope busy;
        for (Window* window : LiveWindows())
            window->Destroy();
    }
    m_fonts.Clear();
    m_resources = std::make_shared<ResourceTable>();
    m_assignedIds.clear();
    m_nextAssignedId = 100000;
    m_com.reset();
}

}  // namespace kit
