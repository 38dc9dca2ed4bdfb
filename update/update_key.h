#pragma once
// The public key update packages must be signed with, built into the
// updater; none when the kit was built without one, and then packages are
// installed unsigned.
#include "package_signature.h"

#include <optional>

std::optional<UpdatePublicKey> PinnedUpdateKey();
