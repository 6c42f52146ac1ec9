// Sets the process-wide file system (FileSystem::Get) to a search path of
// folders for one test's lifetime, then back to what every other test
// expects: the working directory read as plain paths.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_system.h"

class GameFiles {
public:
    // folders: the search path, front first; each mounts its loose files,
    // then its archives (FileSystem::AddFolder).
    explicit GameFiles(const std::vector<std::string>& folders) {
        FileSystem& files = FileSystem::Get();
        files.Clear();
        for (const std::string& folder : folders) EXPECT_TRUE(files.AddFolder(folder)) << folder;
    }
    ~GameFiles() {
        FileSystem::Get().Clear();
        FileSystem::Get().AddWorkingDirectory();
    }
    GameFiles(const GameFiles&) = delete;
    GameFiles& operator=(const GameFiles&) = delete;
};
