#pragma once
// Whether the product reached the route whole, checked once the copy has
// ended: its files are compared with the kit's, so a copy stopped by a
// running product or a full disk is never taken for an installation.
#include <string>

// Every file below kitProduct lies at the same place below installedProduct
// with the same size. False when the kit's folder cannot be read.
bool ProductCopiedWhole(const std::wstring& kitProduct, const std::wstring& installedProduct);
