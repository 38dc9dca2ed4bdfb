#pragma once
// The public key update packages must be signed with, built into the
// updater; none only in a kit built with KIT_UPDATE_UNSIGNED=ON, whose
// updater installs any package (cmake/update_key_choice.cmake).
#include "package_signature.h"

#include <optional>

std::optional<UpdatePublicKey> PinnedUpdateKey();
