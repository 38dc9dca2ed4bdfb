/*
 * Answers whether a handler's parameter description fits an event code or window message, and
 * whether any registered binder listens for a code.
 */
#include "events/event_binders.h"

#include <cstring>

namespace kit {

namespace {

bool SameDescription(const unsigned char a[4], const unsigned char (&b)[4])
{
    // A null description never matches; otherwise all four bytes must equal the expected ones.
    return a != nullptr && std::memcmp(a, b, 4) == 0;
}

}  // namespace

bool ElementEventAccepts(int eventCode, const unsigned char paramDesc[4])
{
    switch (eventCode) {
    case XE_BNCLICK:
    case XE_RICHEDIT_CHANGE:
        return SameDescription(paramDesc, xcgui_detail::kNoParams);
    case XE_BUTTON_CHECK:
    case XE_PROGRESSBAR_CHANGE:
        return SameDescription(paramDesc, xcgui_detail::kOneInt);
    default:
        return false;
    }
}

bool WindowMessageAccepts(int message, const unsigned char paramDesc[4])
{
    // Only codes from 0 to 0xFFFF count as window messages; anything outside is refused whatever
    // its description.
    return message >= 0 && message <= 0xFFFF &&
           SameDescription(paramDesc, xcgui_detail::kMessageParams);
}

bool EventBinders::Has(int eventCode) const
{
    // Linear scan in registration order; the first binder with the code answers.
    for (const Owned& binder : m_binders)
        if (binder->m_nEventCode == eventCode)
            return true;
    return false;
}

}  // namespace kit
