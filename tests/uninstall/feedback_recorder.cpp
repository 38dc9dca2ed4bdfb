/*
 * Replaces Kesto::PostFeedback with a recorder: each call appends one formatted line to a
 * function-local static list, which PostedForms reads and ForgetPostedForms clears between tests,
 * and an empty string is returned.
 */
#include "feedback_recorder.h"

#include "feedback_http/feedback_submission.h"

namespace {

std::vector<std::wstring>& Posts()
{
    static std::vector<std::wstring> posts;
    return posts;
}

}  // namespace

const std::vector<std::wstring>& PostedForms()
{
    return Posts();
}

void ForgetPostedForms()
{
    Posts().clear();
}

namespace Kesto {

std::string PostFeedback(std::wstring reason, std::wstring contact, std::wstring sysInfo)
{
    Posts().push_back(L"reason=" + reason + L" contact=" + contact + L" sys_info=" + sysInfo);
    return std::string();
}

}  // namespace Kesto
