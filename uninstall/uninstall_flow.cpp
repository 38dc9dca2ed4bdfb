/*
 * Turns button clicks and timer ticks into page changes, bar positions and removal, all shown
 * through the given UninstallView. GoOn starts the ticks, and Tick moves the bar and then opens
 * the form page. Whether that page has been reached decides if Close removes anything.
 */
#include "uninstall_flow.h"

#include "day_count.h"
#include "feedback_reasons.h"
#include "system_description.h"
#include "uninstall_job.h"

#include "feedback_http/feedback_submission.h"

#include <utility>

namespace {

constexpr int kProgressStep = 5;

}  // namespace

UninstallFlow::UninstallFlow(std::string programFolder, UninstallView& view)
    : m_programFolder(std::move(programFolder)), m_view(view), m_nProgress(kFirstProgressPosition)
{
}

void UninstallFlow::Start()
{
    // This value is only used when the record was valid, so the 0 never reaches the day count.
    int32_t installTime = 0;
    if (ReadRecordedInstallTime(m_programFolder, installTime))
        m_view.ShowDays(FormatDayCount(installTime, CurrentTime32()));
}

void UninstallFlow::GoOn()
{
    m_page = 2;
    m_view.ShowPage(2);
    m_view.StartTicks();
}

void UninstallFlow::Tick()
{
    // From 5, the ticks show 5, 10, ... 100. The 21st tick finds 105, switches to the form page
    // and resets the position for any later run.
    if (m_nProgress <= 100) {
        m_view.ShowProgress(m_nProgress);
        m_nProgress += kProgressStep;
        return;
    }
    m_page = 3;
    m_view.ShowPage(3);
    m_view.StopTicks();
    m_nProgress = kFirstProgressPosition;
}

// The answer, success or failure, is not looked at.
void UninstallFlow::SayGoodbye()
{
    RunUninstallScript(m_programFolder);
    const FeedbackAnswers form = m_view.ReadForm();
    Kesto::PostFeedback(JoinReasons(form.changeError, form.repeatMore, form.unchangedIP, form.otherReason),
                        form.contact, SystemDescription());
    m_view.Close();
}

void UninstallFlow::Close()
{
    // Only the form page has gone far enough to remove anything.
    if (m_page == 3)
        RunUninstallScript(m_programFolder);
    m_view.Close();
}

void UninstallFlow::Keep()
{
    m_view.Close();
}
