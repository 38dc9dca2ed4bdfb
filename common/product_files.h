#pragma once
// The files of a product folder with their sizes: what the free-space check
// adds up and the copy check compares.
#include <cstdint>
#include <string>
#include <vector>

struct ProductFile {
    std::wstring relativePath;  // "data\\deep\\a.ini"
    uint64_t size;
};

// Every file below folder, hidden and system ones included, with its size.
// False when the folder or one of its subfolders cannot be read.
bool ListProductFiles(const std::wstring& folder, std::vector<ProductFile>& files);

uint64_t TotalSize(const std::vector<ProductFile>& files);
