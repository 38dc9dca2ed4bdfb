#pragma once
// A program's version resource (its fixed file version).
#include <cstdint>
#include <optional>
#include <string>

// The four parts a.b.c.d packed most significant first, so that versions
// compare as numbers; none when the file carries no version resource.
std::optional<uint64_t> FileVersionNumber(const std::wstring& path);

// "a.b.c.d" of a file's version resource; empty when it has none.
std::wstring FileVersionOf(const std::wstring& path);

// True only when both files carry a version resource and the first one's is
// lower.
bool IsOlderVersion(const std::wstring& path, const std::wstring& than);
