// The fixture of tests whose code extracts archive entries: a fresh
// temporary working folder with the extraction root "extract" in it, set as
// the archive reader's temporary root for the test and cleared after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/zip_file.h"
#include "support/temp_dir.h"

namespace ziptest {

class ExtractRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.Path() + "/extract";
        std::filesystem::create_directory(root);
        IZipFile::SetTempRoot(root);
    }
    void TearDown() override { IZipFile::SetTempRoot(""); }
    // No extracted copy is left behind.
    bool RootIsEmpty() const { return std::filesystem::is_empty(root); }

    TempDir dir;
    std::string root;
};

}  // namespace ziptest
