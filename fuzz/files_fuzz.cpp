// The file system on arbitrary bytes: the input is an archive file in a
// folder beside a loose file. Archive::Open reads it; every entry is looked
// up by its name and extracted; then FileSystem::AddFolder mounts the
// folder, lists everything and reads every listed name.
//
// Checks: a look-up of an entry's name finds an entry of that normalised
// name; an extraction gives exactly the declared size or nothing; all
// extractions of one archive together stay within what deflate can make of
// the file (1032 bytes per byte), so overlapping entries cannot multiply
// it; every listed file reads to its listed size or fails with nothing, and
// is found by FindFirst among other names; the loose file always reads.
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/file_system.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "files";
constexpr const char* kFolder = "fsroot";
constexpr uint64_t kDeflateLimit = 1032;

void CheckArchive(const std::string& path, size_t size) {
    Archive archive;
    if (!archive.Open(path)) {
        FUZZ_CHECK(kTarget, archive.Entries().empty() && !archive.IsOpen(), "a refused archive kept entries");
        fuzz::Note("archive refused");
        return;
    }
    uint64_t total = 0;
    size_t extracted = 0;
    std::vector<uint8_t> out;
    for (const Archive::Entry& entry : archive.Entries()) {
        const Archive::Entry* found = archive.Find(entry.name);
        FUZZ_CHECK(kTarget, found && found->normalized == entry.normalized, "an entry not found by its own name");
        if (archive.Extract(entry, out)) {
            FUZZ_CHECK(kTarget, out.size() == entry.uncompressedSize, "an extraction of another size than declared");
            total += out.size();
            ++extracted;
        } else {
            FUZZ_CHECK(kTarget, out.empty(), "a failed extraction left bytes");
        }
    }
    FUZZ_CHECK(kTarget, total <= kDeflateLimit * size, "the entries inflate to more than the file can hold");
    fuzz::Note(std::to_string(archive.Entries().size()) + " entries, " + std::to_string(extracted) + " extracted, " +
               std::to_string(total) + " bytes");
}

void CheckFileSystem() {
    FileSystem fs;
    FUZZ_CHECK(kTarget, fs.AddFolder(kFolder), "the folder was not mounted");
    std::vector<uint8_t> out;
    for (const FileSystem::Listed& listed : fs.List("", "")) {
        FileSystem::ReadStatus status;
        if (fs.Read(listed.name, out, &status)) {
            FUZZ_CHECK(kTarget, out.size() == listed.size, "a listed file read to another size");
        } else {
            FUZZ_CHECK(kTarget, out.empty() && status == FileSystem::ReadStatus::Failed,
                       "a listed file was missing or refused, or a failed read left bytes");
        }
        FUZZ_CHECK(kTarget, fs.Exists(listed.name), "a listed file does not exist");
        // Asked first among other names: no mount in front of the one that
        // has it can hold the other name (the loose folder has one file).
        FUZZ_CHECK(kTarget, fs.FindFirst({listed.name, listed.name + ".tga"}) == 0, "FindFirst missed a listed file");
    }
    FUZZ_CHECK(kTarget, fs.Read("loose.txt", out) && out.size() == 5, "the loose file was hidden");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::EnterWorkDir();
        fuzz::WriteFile(std::string(kFolder) + "/loose.txt", "loose");
        return true;
    }();
    (void)ready;
    const std::string path = std::string(kFolder) + "/data0.zip";
    fuzz::WriteFile(path, data, size);
    CheckArchive(path, size);
    CheckFileSystem();
    return 0;
}
