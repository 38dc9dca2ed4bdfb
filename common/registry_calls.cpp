/*
 * Made on first use, holding the platform's own registry functions.
 */
#include "registry_calls.h"

ReplaceableCalls<RegistryCalls>& Registry()
{
    static ReplaceableCalls<RegistryCalls> table({&::RegCreateKeyExW, &::RegOpenKeyExW, &::RegSetValueExW});
    return table;
}
