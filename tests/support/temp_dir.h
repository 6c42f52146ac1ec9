// A fresh temporary directory for one test, optionally made the working
// directory for the test's lifetime (the engine opens files relative to it).
#pragma once

#include <string>

class TempDir {
public:
    explicit TempDir(bool enter = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Writes a file (parent folders created) relative to the directory.
    void Write(const std::string& relative, const std::string& bytes) const;

private:
    std::string path_;
    std::string previous_;
    bool entered_;
};
