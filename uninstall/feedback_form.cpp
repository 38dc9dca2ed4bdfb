// The feedback form's boxes, read as the user left them.
#include "uninstall_window.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kEditBufferUnits = 1024;

// The box's text up to its first NUL, read into a cleared 1024-unit buffer.
std::wstring ReadEditText(HELE edit)
{
    std::vector<wchar_t> buffer(kEditBufferUnits, L'\0');
    XRichEdit_GetText(edit, buffer.data(), kEditBufferUnits);
    return std::wstring(buffer.data(), std::find(buffer.begin(), buffer.end(), L'\0') - buffer.begin());
}

}  // namespace

FeedbackAnswers CMainDlg::ReadForm()
{
    FeedbackAnswers form;
    form.changeError = XBtn_IsCheck(m_hCekChangeError) != FALSE;
    form.repeatMore = XBtn_IsCheck(m_hCekRepeatMore) != FALSE;
    form.unchangedIP = XBtn_IsCheck(m_hCekUnchangedIP) != FALSE;
    form.otherReason = ReadEditText(m_hEditOtherReason);
    form.contact = ReadEditText(m_hEditConectedWay);
    return form;
}
