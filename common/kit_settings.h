#pragma once
// Values the build's settings give the programs (cmake/kit_settings.cmake),
// defined in one generated source so a changed setting rebuilds one file.

// The publisher shown in Windows' list of installed programs (KIT_PUBLISHER).
extern const wchar_t kKitPublisher[];
// The kit's release number, which the installer records (KIT_RELEASE).
extern const unsigned kKitRelease;
