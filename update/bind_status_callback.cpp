#include "bind_status_callback.h"

int ProgressPosition(ULONG transferred, ULONG total)
{
    if (total == 0)
        return 0;  // no size from the server yet
    double percent = static_cast<double>(transferred) * 100.0 / static_cast<double>(total);
    if (percent > 100.0)
        return 100;
    return static_cast<int>(percent);
}

STDMETHODIMP CBindStatusBack::QueryInterface(REFIID, void** ppvObject)
{
    if (ppvObject != nullptr)
        *ppvObject = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP_(ULONG) CBindStatusBack::AddRef()
{
    return 0;
}

STDMETHODIMP_(ULONG) CBindStatusBack::Release()
{
    return 0;
}

STDMETHODIMP CBindStatusBack::OnStartBinding(DWORD, IBinding* pib)
{
    m_monitor.BindingStarted(pib);
    return S_OK;
}

STDMETHODIMP CBindStatusBack::GetPriority(LONG*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBindStatusBack::OnLowResource(DWORD)
{
    return E_NOTIMPL;
}

// E_ABORT for endless redirections and whenever the transfer is to stop;
// otherwise the transfer goes on, whatever the bar shows.
STDMETHODIMP CBindStatusBack::OnProgress(ULONG ulProgress, ULONG ulProgressMax,
                                         ULONG ulStatusCode, LPCWSTR szStatusText)
{
    // A server that redirects to itself would keep the transfer going for
    // ever. Each redirection shows as another request sent (Wine) or as a
    // redirection (Windows); one transfer needs one request.
    if ((ulStatusCode == BINDSTATUS_SENDINGREQUEST || ulStatusCode == BINDSTATUS_REDIRECTING) &&
        ++m_nRequests > kMostRequests)
        return E_ABORT;
    if (ulStatusCode == BINDSTATUS_CACHEFILENAMEAVAILABLE && szStatusText != nullptr)
        m_monitor.CacheFileNamed(szStatusText);
    if (!m_monitor.Progressed(ulProgress, ulProgressMax))
        return E_ABORT;
    return ProgressPosition(ulProgress, ulProgressMax) == 100 ? S_OK : E_NOTIMPL;
}

STDMETHODIMP CBindStatusBack::OnStopBinding(HRESULT, LPCWSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBindStatusBack::GetBindInfo(DWORD*, BINDINFO*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBindStatusBack::OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBindStatusBack::OnObjectAvailable(REFIID, IUnknown*)
{
    return E_NOTIMPL;
}
