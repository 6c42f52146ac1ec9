// An open C stream held by a std::unique_ptr, so that every way out of a
// reader (returns and thrown errors alike) closes it.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Null when the open failed.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
