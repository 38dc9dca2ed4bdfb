#include "registry_calls.h"

namespace {

const RegistryCalls kPlatformCalls = {&::RegCreateKeyExW, &::RegOpenKeyExW, &::RegSetValueExW};

RegistryCalls g_calls = kPlatformCalls;

}  // namespace

const RegistryCalls& Registry()
{
    return g_calls;
}

const RegistryCalls& PlatformRegistryCalls()
{
    return kPlatformCalls;
}

RegistryCalls ReplaceRegistryCalls(const RegistryCalls& calls)
{
    RegistryCalls previous = g_calls;
    g_calls = calls;
    return previous;
}
