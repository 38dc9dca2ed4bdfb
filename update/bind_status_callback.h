#pragma once
// The status callback of one download: hands what the platform reports to
// the transfer that owns it, and stops the transfer when that one says so.
// It lives on the transfer thread's stack for exactly the transfer, so it
// counts no references and never deletes itself. It touches no window: the
// bar moves on the window's thread, from what the transfer posts.
#include <windows.h>

#include <urlmon.h>

// The bar position for transferred of total bytes: truncated percent, 0
// while the server has given no total, never above 100.
int ProgressPosition(ULONG transferred, ULONG total);

// What the callback tells the transfer, on the transfer's thread.
class TransferMonitor {
public:
    // The binding, which another thread may abort while the transfer waits.
    virtual void BindingStarted(IBinding* binding) = 0;
    // transferred of total bytes so far (total 0: not announced); false when
    // the transfer is to stop.
    virtual bool Progressed(ULONG transferred, ULONG total) = 0;
    // Where the platform keeps its own copy of the bytes.
    virtual void CacheFileNamed(const wchar_t* path) = 0;

protected:
    ~TransferMonitor() = default;
};

class CBindStatusBack : public IBindStatusCallback {
public:
    explicit CBindStatusBack(TransferMonitor& monitor) : m_monitor(monitor) {}

    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(OnStartBinding)(DWORD dwReserved, IBinding* pib) override;
    STDMETHOD(GetPriority)(LONG* pnPriority) override;
    STDMETHOD(OnLowResource)(DWORD reserved) override;
    STDMETHOD(OnProgress)(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode,
                          LPCWSTR szStatusText) override;
    STDMETHOD(OnStopBinding)(HRESULT hresult, LPCWSTR szError) override;
    STDMETHOD(GetBindInfo)(DWORD* grfBINDF, BINDINFO* pbindinfo) override;
    STDMETHOD(OnDataAvailable)(DWORD grfBSCF, DWORD dwSize, FORMATETC* pformatetc,
                               STGMEDIUM* pstgmed) override;
    STDMETHOD(OnObjectAvailable)(REFIID riid, IUnknown* punk) override;

    static constexpr int kMostRequests = 20;

private:
    TransferMonitor& m_monitor;
    int m_nRequests = 0;  // requests sent and redirections reported so far
};
