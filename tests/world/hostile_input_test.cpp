// Hostile game data, one row of a table each: every input is made here by
// a small generator (a deflate stream of zeros is a few bytes per
// mebibyte, so a 4 GiB entry is 4 MB), handed to the reader it targets in a
// process of its own, and judged by what that process reports: whether the
// read or load gave the result it should, the log entry it wrote, its peak
// memory growth (getrusage) and the bytes the file system inflated. The
// rows' times are printed, never compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "files/deflate_bytes.h"
#include "files/file_system.h"
#include "files/read_limits.h"
#include "files/zip_file.h"
#include "image/decode_image.h"
#include "image/image.h"
#include "image/zip_writer.h"
#include "shader/shader.h"
#include "support/effects_map.h"
#include "support/gl_context.h"
#include "support/hostile_bytes.h"
#include "support/temp_dir.h"
#include "render/face.h"
#include "world/world.h"

#include "small_map.h"

using namespace ziptest;
using namespace hostile;

namespace {

// What a process may grow by beyond the budget a row names: the reader's
// own buffers, the log text, the allocator's slack.
// Under the address sanitizer freed blocks wait in its quarantine (256 MiB
// by default), resident with the rest: a read that frees much grows by that
// much more.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kQuarantine = 256 * kMiB;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits inside its own #if because a compiler without __has_feature could not
// parse the call, even behind a defined() on the same line.
constexpr uint64_t kQuarantine = 256 * kMiB;
#else
constexpr uint64_t kQuarantine = 0;
#endif
#else
constexpr uint64_t kQuarantine = 0;
#endif
// Comes to 48 MiB in an ordinary build and to 304 MiB under the address sanitizer. It is added to
// each row's budget, so a row with a budget of 0 may still grow by this much.
constexpr uint64_t kMargin = 48 * kMiB + kQuarantine;

// An output stream does not create folders, so the parents are made first. Writing by size keeps
// zero bytes inside the data, and the temporary stream closes at the end of the statement, so the
// file is complete on return.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Lines(const std::string& head, const std::string& line, size_t count, const std::string& tail) {
    std::string s = head;
    // Room is made once, as a row may ask for a million copies of a 13-byte line, and growing step
    // by step would copy the text again and again.
    s.reserve(head.size() + line.size() * count + tail.size());
    for (size_t i = 0; i < count; ++i) s += line;
    return s + tail;
}

struct Outcome {
    bool ok = false;
    std::string log;
};

// The defaults stand for a child that reported nothing: RunInChild() returns them when the pipe
// cannot be made or when the child's text lacks its first line.
struct Report {
    bool ok = false;
    uint64_t growth = 0;    // peak resident bytes beyond those at the start
    uint64_t inflated = 0;  // by the file system
    std::string log;
    // Wall time from just before the fork until the child has been waited for, so it includes
    // making an OpenGL context where a row asks for one.
    double seconds = 0;
};

// One case of the table. The test calls make in its own process and then RunInChild(), which calls
// read in the child, so anything read changes (limits, the shared file system, the heap) ends with
// that child. The members with defaults come last so that most rows can stop at the budget.
struct Row {
    const char* input;
    // Makes the input in dir (in this process).
    std::function<void(const std::string& dir)> make;
    // Reads it (in the child), with fs mounted on dir when mount is set.
    std::function<bool(const std::string& dir, FileSystem& fs)> read;
    bool ok;            // what the read should give
    // Searched for as plain text anywhere in the log. A row that starts it with a newline also
    // demands that the message begins a line.
    std::string entry;  // a piece of the log it should write
    uint64_t budget;    // what the child may grow by and inflate, beyond kMargin
    // Cleared by rows that read no archive through fs: they decode bytes directly, open a path
    // themselves or mount the folder on the shared file system.
    bool mount = true;
    std::string absent{};    // what the log must not hold
    rlim_t descriptors = 0;  // the child's limit of open files, when set
    bool gl = false;         // the child makes an OpenGL context before it measures
};

uint64_t PeakBytes() {
    // Linux gives ru_maxrss in KiB, hence the factor of 1024. It is a high-water mark that does
    // not fall when memory is freed, so a buffer allocated and released during a read still
    // counts.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<uint64_t>(u.ru_maxrss) * 1024;
}

// Runs the row's read in a child process and collects its report.
Report RunInChild(const Row& row, const std::string& dir) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    // The child inherits the row with its functions and the folder's path, so only the report has
    // to travel, and it goes back through the pipe.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The software rasterizer's own memory is no part of the read's.
        if (row.gl && !EnsureGlContext()) _exit(1);
        // The baseline is taken after the OpenGL context exists and before the file system does,
        // so mounting the archives counts as part of the read.
        const uint64_t before = PeakBytes();
        std::string log;
        bool ok = false;
        uint64_t inflated = 0;
        {
            LogCapture capture;
            // Set before the folder is mounted, so opening the archives has to respect the limit
            // as well. It lowers only the child's limit.
            if (row.descriptors) {
                rlimit limit{row.descriptors, row.descriptors};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            FileSystem fs;
            fs.Clear();
            // When the folder cannot be mounted, read is not called and ok stays false.
            if (!row.mount || fs.AddFolder(dir)) ok = row.read(dir, fs);
            inflated = fs.InflatedBytes();
            // Taken while the capture is alive; the block then ends and destroys both the file
            // system and the capture, but the peak read after it still includes them.
            log = capture.Text();
        }
        const uint64_t growth = PeakBytes() - before;
        std::string out =
            std::to_string(ok) + " " + std::to_string(growth) + " " + std::to_string(inflated) + "\n" + log;
        // A write to a pipe may take only part of the data, so the loop goes on from where the
        // last one stopped. The text is one line such as "1 5242880 0", for the result, the growth
        // and the inflated bytes, followed by the log.
        for (size_t at = 0; at < out.size();) {
            const ssize_t n = write(fds[1], out.data() + at, out.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        // Leaves without running exit handlers or flushing the output buffers copied from the
        // parent, which would otherwise print the parent's pending text twice.
        _exit(0);
    }
    // The parent's copy of the write end has to go, or the read loop below would never see the end
    // of the data.
    close(fds[1]);
    std::string text;
    char buf[65536];
    // The pipe is drained before waitpid(). The other way round, a report larger than the pipe can
    // hold would leave the child blocked in write and the parent waiting for it.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Report r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A crash, a kill by a signal or a failed OpenGL context shows up here, apart from the checks
    // on the report itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.input << ": the child did not end cleanly";
    // Only the first newline separates the numbers from the log; the log has newlines of its own.
    const size_t eol = text.find('\n');
    if (eol == std::string::npos) return r;
    int ok = 0;
    unsigned long long growth = 0, inflated = 0;
    std::sscanf(text.c_str(), "%d %llu %llu", &ok, &growth, &inflated);
    r.ok = ok != 0;
    r.growth = growth;
    r.inflated = inflated;
    r.log = text.substr(eol + 1);
    return r;
}

bool ReadName(FileSystem& fs, const char* name) {
    // The bytes are dropped on return, since most rows only ask whether the read succeeded.
    std::vector<uint8_t> out;
    return fs.Read(name, out);
}

size_t OpenDescriptors() {
    size_t n = 0;
    // The iterator's own descriptor is counted too. That cancels out, because the result is only
    // compared with another call's.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Builds the effects scene in dir, spoils one vertex and writes the map beside the scene's other
// files. The returned path is relative to dir, for a load through a mounted folder. The row that
// uses it spells the same path out again, so the two have to change together.
std::string FogMapWithNaN(const std::string& dir) {
    auto write = [&dir](const std::string& path, const std::string& bytes) { WriteFile(dir + "/" + path, bytes); };
    mapc::BspFile file = effects::Scene(write);
    // A vertex of the first face that uses the fog's texture.
    int32_t fog = -1;
    for (int32_t i = 0; i < file.Count<bsp::TexInfo>(bsp::kTextures); ++i)
        if (std::string(file.Get<bsp::TexInfo>(bsp::kTextures, i).name) == "fx/fog") fog = i;
    // Stops at the first face that uses the fog's texture, because one bad vertex is enough.
    int32_t vertex = 0;
    for (int32_t f = 0; f < file.Count<bsp::FaceRecord>(bsp::kFaces); ++f)
        if (file.Get<bsp::FaceRecord>(bsp::kFaces, f).texture == fog) {
            vertex = file.Get<bsp::FaceRecord>(bsp::kFaces, f).vertex;
            break;
        }
    const float nan = std::nanf("");
    // Overwrites the first float of that vertex record directly in the lump's bytes. It has to
    // happen before Serialize(), which produces the bytes that are written.
    std::memcpy(file.lumps[bsp::kVertices].data() + size_t(vertex) * sizeof(bsp::Vertex), &nan, sizeof nan);
    const mapc::BspFile::Bytes bytes = file.Serialize();
    write("maps/fog.bsp", std::string(bytes.begin(), bytes.end()));
    return "maps/fog.bsp";
}

// The small map with its first face's normal and a light-map vector not
// finite, and a brush model (face 1, the brush) whose bounds are NaN.
std::string OddNumbersMap(const std::string& dir) {
    mapc::BspFile map = maptest::SmallMap();
    // The record is fetched as a copy, so the changes count only once Set() has stored it again.
    bsp::FaceRecord face = map.Get<bsp::FaceRecord>(bsp::kFaces, 0);
    face.normal[1] = std::nanf("");
    face.lightmapVecs[0][2] = INFINITY;
    map.Set(bsp::kFaces, 0, face);
    // Value initialization zeroes both models, so every bound not set below is 0. The order of
    // appending matters: the world has to be model 0 for the door to be model 1, the one the
    // entity names as "*1".
    bsp::Model world{}, door{};
    world.faceCount = 2;
    world.brushCount = 1;
    door.face = 1;
    door.faceCount = 1;
    door.brushCount = 1;
    // One bound is NaN and another infinite, so a check that caught only one of the two kinds
    // would still let the other through.
    door.mins[0] = std::nanf("");
    door.maxs[2] = -INFINITY;
    map.Append(bsp::kModels, world);
    map.Append(bsp::kModels, door);
    map.SetEntities(map.Entities() + "{\n\"classname\" \"func_door\"\n\"model\" \"*1\"\n}\n");
    map.WriteFile(dir + "/odd.bsp");
    return dir + "/odd.bsp";
}

// The small map with a billboard of no vertices whose origin is NaN.
void BillboardMap(const std::string& dir) {
    mapc::BspFile map = maptest::SmallMap();
    // For a billboard the light-map origin holds the place where it stands, so this is the field
    // the load refuses with "Invalid billboard origin".
    bsp::FaceRecord face = maptest::FaceRec(4, 0, 0);
    face.lightmapOrigin[0] = std::nanf("");
    map.AddFace(face);
    map.WriteFile(dir + "/billboard.bsp");
}

bool AllFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A texture archive of one stored entry of size bytes whose data are a hole
// of the file: the file says it holds them, the disk holds nothing.
void SparseTextureArchive(const std::string& path, const std::string& name, uint32_t size) {
    Layout lay;
    // Starts from a well-formed archive whose entry is one byte, then cuts it into the part before
    // the data and the part from the central directory on. The byte itself is dropped, and only
    // the headers are patched.
    const std::string zip = Build({DosFile(name, "x")}, "", &lay);
    std::string head = zip.substr(0, lay.data[0]);
    std::string tail = zip.substr(lay.centralStart);
    // The entry is stored, so its compressed and plain sizes are the same number. They are written
    // at 18 and 22 of the local header, which begins the file, and at 20 and 24 of the central
    // record, so that both headers agree.
    Set32(head, 18, size);
    Set32(head, 22, size);
    Set32(tail, 20, size);
    Set32(tail, 24, size);
    // The central directory moves to where the enlarged data end, and the end record has to point
    // there, or the archive could not be opened at all.
    Set32(tail, lay.endRecord - lay.centralStart + 16, lay.data[0] + size);
    std::ofstream out(path, std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    // Seeking past the end and writing there leaves the gap as a hole, which reads as zeros.
    out.seekp(static_cast<std::streamoff>(lay.data[0]) + size);
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

// Opens the texture archive and extracts its entries under dir, as the
// volume, cube and animated loaders do; true when every entry came out.
bool ExtractTextureArchive(const std::string& dir, const std::string& name) {
    // Set before the archive is opened, so that extracted files land in the row's own folder and
    // go away with it.
    IZipFile::SetTempRoot(dir);
    IZipFile zip;
    if (!zip.Open((dir + "/" + name).c_str())) return false;
    bool all = true;
    char temp[4096];
    // The &= does not short-circuit, so extraction goes on to the remaining entries after one has
    // failed.
    for (int32_t i = 0; i < zip.GetFileCount(); ++i) all &= zip.UncompressFile(zip.GetFilename(i), temp, sizeof temp);
    zip.RemoveAllTempFile();
    return all;
}

// The text of a genuine success message. One row hides it in an entry's name after a newline, and
// then requires that it never starts a line of the log.
const std::string kForged = "[World::Load] map \"maps/evil.bsp\" successfully loaded";

std::vector<Row> Rows() {
    const std::string at = "\" of \"";
    std::vector<Row> rows;
    // The declared 0xFFFFFFFE is the largest size a plain ZIP header can state, as 0xFFFFFFFF
    // marks ZIP64. It is far over the 64 MiB allowed for an image, so the entry has to be refused
    // before anything is inflated.
    rows.push_back({"a 4 GiB entry",
                    [](const std::string& d) {
                        WriteFile(d + "/big.pk3",
                                  LyingArchive({Bomb("textures/big.tga", ZeroStream(4096))}, {0xFFFFFFFEu}));
                    },
                    [](const std::string&, FileSystem& fs) { return ReadName(fs, "textures/big.tga"); }, false,
                    "its declared size of 4294967294 bytes is over the limit of 67108864 bytes for an image", 0});
    // The same stream, but the declared size of 1,000 passes the limit check. The refusal
    // therefore has to come while inflating, as soon as the output exceeds what the header said.
    rows.push_back({"a 4 GiB entry under a header that says 1,000 bytes",
                    [](const std::string& d) {
                        WriteFile(d + "/liar.pk3", LyingArchive({Bomb("textures/big.tga", ZeroStream(4096))}, {1000}));
                    },
                    [](const std::string&, FileSystem& fs) { return ReadName(fs, "textures/big.tga"); }, false,
                    "inflates past its declared size of 1000 bytes", 0});
    rows.push_back({"nine 1 GiB entries",
                    [](const std::string& d) {
                        std::vector<Item> items;
                        const std::string stream = ZeroStream(1024);
                        for (int i = 0; i < 9; ++i)
                            items.push_back(Bomb("maps/m" + std::to_string(i) + ".bsp", stream));
                        WriteFile(d + "/nine.pk3", LyingArchive(items, std::vector<uint32_t>(9, 1u << 30)));
                    },
                    [](const std::string&, FileSystem& fs) {
                        // Each of the nine is tried, because |= does not stop at the first result.
                        // One success would make the row's answer true, where false is expected.
                        bool any = false;
                        for (int i = 0; i < 9; ++i)
                            any |= ReadName(fs, ("maps/m" + std::to_string(i) + ".bsp").c_str());
                        return any;
                    },
                    false, "its declared size of 1073741824 bytes is over the limit of 67108864 bytes for a map", 0});
    rows.push_back({"nine 1 GiB entries, each said to be 60 MiB, against a load budget of 256 MiB",
                    [](const std::string& d) {
                        std::vector<Item> items;
                        const std::string stream = ZeroStream(1024);
                        for (int i = 0; i < 9; ++i)
                            items.push_back(Bomb("maps/m" + std::to_string(i) + ".bsp", stream));
                        WriteFile(d + "/nine.pk3", LyingArchive(items, std::vector<uint32_t>(9, 60 << 20)));
                    },
                    [](const std::string&, FileSystem& fs) {
                        // At 60 MiB each entry is under the 64 MiB limit for a map, so only the
                        // sum can be refused: four entries come to 240 MiB, and a fifth would make
                        // 300 MiB against the 256 MiB set here.
                        fs.StartLoad(256 * kMiB);
                        bool any = false;
                        for (int i = 0; i < 9; ++i)
                            any |= ReadName(fs, ("maps/m" + std::to_string(i) + ".bsp").c_str());
                        return any;
                    },
                    false, "bytes would pass the load's budget of 268435456 inflated bytes", 256 * kMiB});
    rows.push_back({"a PNG whose text chunk says 2 GB", [](const std::string&) {},
                    [](const std::string&, FileSystem&) {
                        const std::string png = PngWithHugeChunk();
                        uint32_t w = 0, h = 0, f = 0;
                        uint8_t* pixels = nullptr;
                        const uint32_t n = DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                                       "textures/chunk.png", w, h, f, pixels);
                        // The pointer starts as null, so freeing it is harmless when the decoder
                        // refused the picture and gave no pixels.
                        std::free(pixels);
                        return n != 0;
                    },
                    false, "[PngImage::Decode] image \"textures/chunk.png\" : ", 0, false});
    rows.push_back({"a progressive JPEG of 2,090 scans", [](const std::string&) {},
                    [](const std::string&, FileSystem&) {
                        const std::string jpeg = JpegWithManyScans();
                        uint32_t w = 0, h = 0, f = 0;
                        uint8_t* pixels = nullptr;
                        const uint32_t n = DecodeImage(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(),
                                                       "textures/scans.jpg", w, h, f, pixels);
                        std::free(pixels);
                        return n != 0;
                    },
                    false, "[JpegImage::Decode] image \"textures/scans.jpg\" : too many scans (more than 256)", 0,
                    false});
    // Loaded as a texture is: read through the file system, decoded by
    // Image::Load; the refusal names the archive beside the picture.
    auto picture = [](const std::string& name) {
        return [name](const std::string& d, FileSystem&) {
            // Image::Load() takes no file system argument and reads through the shared one, so the
            // folder is mounted there. This runs in the child, so the parent's shared file system
            // stays as it was.
            FileSystem::Get().Clear();
            FileSystem::Get().AddFolder(d);
            uint32_t w = 0, h = 0, f = 0;
            uint8_t* pixels = nullptr;
            const uint32_t n = Image::Load(name.c_str(), w, h, f, pixels, true);
            std::free(pixels);
            return n != 0;
        };
    };
    rows.push_back({"the 2 GB PNG chunk and the 2,090-scan JPEG in an archive, loaded as textures",
                    [](const std::string& d) {
                        WriteFile(d + "/pics.pk3", Build({DosFile("textures/chunk.png", PngWithHugeChunk()),
                                                          DosFile("textures/scans.jpg", JpegWithManyScans())}));
                    },
                    [picture](const std::string& d, FileSystem& fs) {
                        // The row can name only one log entry, so the PNG's is checked inside the
                        // read, where returning true signals failure. This capture is still alive
                        // when the JPEG loads, so the row counts on the child's outer capture
                        // receiving that entry too.
                        LogCapture png;
                        if (picture("textures/chunk.png")(d, fs)) return true;
                        // The PNG's entry, checked here: the row's is the JPEG's.
                        if (png.Text().find("[PngImage::Decode] image \"textures/chunk.png\" of \"" + d +
                                            "/pics.pk3\" : ") == std::string::npos)
                            return true;
                        return picture("textures/scans.jpg")(d, fs);
                    },
                    false, "/pics.pk3\" : too many scans (more than 256)", 0, false});
    rows.push_back({"5,000 archives under a limit of 256 descriptors",
                    [](const std::string& d) {
                        // Counting from 10000 keeps the names equally long, so their alphabetical
                        // order is also their numeric order. Each archive holds a different entry,
                        // so a read that succeeds shows that this very archive was mounted.
                        for (int i = 0; i < 5000; ++i)
                            WriteFile(d + "/p" + std::to_string(10000 + i) + ".pk3",
                                      Build({DosFile("textures/f" + std::to_string(i) + ".txt", "x")}));
                    },
                    [](const std::string&, FileSystem& fs) {
                        const size_t open = OpenDescriptors();
                        bool ok = true;
                        // Steps of 97 give 52 reads spread from the first archive to number 4947,
                        // which is enough to notice descriptors that are kept open.
                        for (int i = 0; i < 5000; i += 97)
                            ok &= ReadName(fs, ("textures/f" + std::to_string(i) + ".txt").c_str());
                        if (OpenDescriptors() != open) ok = !LogFail("test", "descriptors left open");
                        // The 5,000 archives plus the folder itself make 5001.
                        if (fs.SearchPath().size() != 5001) ok = !LogFail("test", "archives left out");
                        // No descriptor left at all (a new one would have to be
                        // below 3): the read says why it failed.
                        rlimit none{3, 3};
                        // This comes last, as an ordinary process cannot raise a hard limit again.
                        // Descriptors that are already open stay usable, so the child can still
                        // send its report through the pipe.
                        setrlimit(RLIMIT_NOFILE, &none);
                        // Entry 1 is not a multiple of 97, so no earlier read in this row has
                        // fetched it.
                        const bool again = ReadName(fs, "textures/f1.txt");
                        if (again) ok = false;
                        return ok;
                    },
                    true, "the system refuses another open file", 0, true, "", 256});
    // Mounting the folder already writes the entry, so the read itself has nothing to do. The log
    // has to show the newline and the escape character as \x0A and \x1B. The padding alone is
    // longer than the 64 KiB a row's log may reach, so the name cannot be logged whole.
    rows.push_back(
        {"an entry whose name forges a log line",
         [](const std::string& d) {
             WriteFile(d + "/evil.pk3",
                       Build({DosFile("x\n" + kForged + "\x1b[2J" + std::string(70000 - 100, 'a') + ".tga", "x")}));
         },
         [](const std::string&, FileSystem&) { return true; }, true, "\"x\\x0A" + kForged + "\\x1B[2J", 0, true,
         "\n" + kForged});
    // A line is 13 bytes, so a million of them make 13 MB, over the 8,388,608 bytes allowed for a
    // script. The text is deflated, so the archive itself stays small.
    rows.push_back({"a script of a million tcMod lines",
                    [](const std::string& d) {
                        Item it = DosFile("scripts/flood.shader", Lines("fx/flood\n{\n{\nmap $whiteimage\n",
                                                                        "tcMod rotate\n", 1000000, "}\n}\n"));
                        it.method = 8;
                        it.payload = ziptest::RawDeflate(it.data);
                        WriteFile(d + "/flood.pk3", Build({it}));
                    },
                    [](const std::string&, FileSystem& fs) { return ReadName(fs, "scripts/flood.shader"); }, false,
                    "is over the limit of 8388608 bytes for a script", 0});
    // Half as many lines make 6.5 MB, which is within the limit. The parse succeeds in spite of
    // the 500,000 bad lines, and the log has to sum up the repeated warnings instead of writing
    // each one.
    rows.push_back({"a script of 500,000 bad tcMod lines within the limit", [](const std::string&) {},
                    [](const std::string&, FileSystem&) {
                        const std::string text =
                            Lines("fx/flood\n{\n{\nmap $whiteimage\n", "tcMod rotate\n", 500000, "}\n}\n");
                        Shader shader;
                        return shader.Parse(text, "scripts/flood.shader", "fx/flood", 0, 0);
                    },
                    true, "more entries like", 0, false});
    // Opening a FIFO for reading normally blocks until someone writes to it, which would hang the
    // child and, with it, the parent's read loop. The plain file next to the loose FIFO shows that
    // the rest of the folder can still be read.
    rows.push_back({"a FIFO named like an archive, and a loose FIFO",
                    [](const std::string& d) {
                        mkfifo((d + "/pak9.pk3").c_str(), 0600);
                        std::filesystem::create_directories(d + "/textures");
                        mkfifo((d + "/textures/pipe.tga").c_str(), 0600);
                        WriteFile(d + "/textures/ok.tga", "x");
                    },
                    [](const std::string&, FileSystem& fs) {
                        return ReadName(fs, "textures/ok.tga") && !ReadName(fs, "textures/pipe.tga");
                    },
                    true, "/pak9.pk3\" is no regular file, not read as an archive", 0});
    rows.push_back({"a damaged entry in the front archive",
                    [](const std::string& d) {
                        Layout lay;
                        std::string front = Build({DosFile("textures/a.tga", "newer")}, "", &lay);
                        // Replaces the checksum in the central record, so the data "newer" no
                        // longer match it. The archive named b.pk3 is searched before a.pk3, so
                        // the read meets the damaged copy first and has to fall back to "older".
                        Set32(front, lay.central[0] + 16, 0);
                        WriteFile(d + "/b.pk3", front);
                        WriteFile(d + "/a.pk3", Build({DosFile("textures/a.tga", "older")}));
                    },
                    [](const std::string&, FileSystem& fs) {
                        std::vector<uint8_t> out;
                        return fs.Read("textures/a.tga", out) && std::string(out.begin(), out.end()) == "older";
                    },
                    true, "/b.pk3\" cannot be read : the copy of \"", 0});
    // World::Load() takes only a name and looks it up in the shared file system, so the row mounts
    // the folder there itself. A vertex that is not finite fails the whole load, unlike the face
    // numbers of the next row, which are replaced.
    rows.push_back({"a fog face with a NaN vertex", [](const std::string& d) { FogMapWithNaN(d); },
                    [](const std::string& d, FileSystem&) {
                        FileSystem::Get().Clear();
                        FileSystem::Get().AddFolder(d);
                        World world;
                        return world.Load("maps/fog.bsp");
                    },
                    false, "Invalid vertex : a number is not finite or out of range in vertex", 0, false});
    rows.push_back({"face records with a NaN normal and an infinite light-map vector",
                    [](const std::string& d) { OddNumbersMap(d); },
                    [](const std::string& d, FileSystem&) {
                        World world;
                        if (!world.Load((d + "/odd.bsp").c_str())) return false;
                        // The load has to succeed with the bad numbers taken as 0. The log says 1
                        // face although two of its fields were bad, because it counts faces and
                        // not numbers.
                        bool finite = true;
                        for (int32_t i = 0; i < world.renderer().faceCount; ++i)
                            finite &= AllFinite(world.renderer().faces[i]->normal) &&
                                      AllFinite(world.renderer().faces[i]->lightmapS) &&
                                      AllFinite(world.renderer().faces[i]->lightmapT) &&
                                      AllFinite(world.renderer().faces[i]->lightmapOrigin);
                        return finite;
                    },
                    true,
                    "\n[World::LoadFaces] 1 faces hold a number that is not finite (the first: face 0), taken as 0", 0,
                    false, "", 0, true});
    rows.push_back(
        {"a brush model whose bounds are NaN and infinite", [](const std::string& d) { OddNumbersMap(d); },
         [](const std::string& d, FileSystem&) {
             World world;
             // The world's own model is not kept in brushModels, so the door is its only member
             // and sits at index 0.
             if (!world.Load((d + "/odd.bsp").c_str()) || world.level().brushModels.size() != 1) return false;
             return AllFinite(world.level().brushModels[0].mins) && AllFinite(world.level().brushModels[0].maxs);
         },
         true, "\n[World::LoadModels] model *1 : its bounds are not finite or out of range, taken as everywhere", 0,
         false, "", 0, true});
    rows.push_back({"a billboard of no vertices standing at a NaN origin",
                    [](const std::string& d) { BillboardMap(d); },
                    [](const std::string& d, FileSystem&) {
                        World world;
                        return world.Load((d + "/billboard.bsp").c_str());
                    },
                    false, "\n[World::LoadFaces] Invalid billboard origin\n", 0, false, "", 0, true});
    // The same trap for the other archive reader, IZipFile, which opens the file by its path and
    // not through a mounted folder.
    rows.push_back({"a FIFO named like a texture archive",
                    [](const std::string& d) { mkfifo((d + "/volume.zip").c_str(), 0600); },
                    [](const std::string& d, FileSystem&) { return ExtractTextureArchive(d, "volume.zip"); }, false,
                    "volume.zip\" : it is no regular file, not read as an archive", 0, false});
    // 70 << 20 is 73,400,320, just over the 67,108,864 bytes allowed for an image, so the archive
    // opens and the entry inside it is what gets refused.
    rows.push_back(
        {"a texture archive holding a stored picture of 70 MiB",
         [](const std::string& d) { SparseTextureArchive(d + "/volume.zip", "big.tga", 70 << 20); },
         [](const std::string& d, FileSystem&) { return ExtractTextureArchive(d, "volume.zip"); }, false,
         "volume.zip\" : its declared size of 73400320 bytes is over the limit of 67108864 bytes for an image", 0,
         false});
    // 1100 << 20 is 1,153,433,600, which is over the 1 GiB allowed for a texture archive, so the
    // file as a whole is refused before the size of its entry matters.
    rows.push_back({"a texture archive of 1.1 GiB",
                    [](const std::string& d) { SparseTextureArchive(d + "/volume.zip", "big.tga", 1100u << 20); },
                    [](const std::string& d, FileSystem&) { return ExtractTextureArchive(d, "volume.zip"); }, false,
                    "bytes is over the limit of 1073741824 bytes for a texture archive", 0, false});
    // The largest float is about 3.4e38, so 1e39 and the other big arguments would turn into
    // infinity if they were simply converted. The parse has to go on, log them and leave finite
    // values in the cloud height and in each texture matrix.
    rows.push_back({"shader arguments out of a float's range", [](const std::string&) {},
                    [](const std::string&, FileSystem&) {
                        const std::string text =
                            "fx/odd\n{\nskyParms - 1e39 -\ndeformVertexes wave 1e40 sin 0 1 0 1\n{\nmap $whiteimage\n"
                            "tcMod scroll 1e39 -1e39\ntcMod turb 0 1 0 1e99\nrgbGen wave sin 0 1 1e45 1\n}\n}\n";
                        Shader shader;
                        if (!shader.Parse(text, "scripts/odd.shader", "fx/odd", 0, 0)) return false;
                        bool finite = std::isfinite(shader.cloudHeight);
                        for (const auto& stage : shader.stages)
                            for (const auto& step : stage->tcMods)
                                for (float m : step.matrix) finite &= std::isfinite(m);
                        return finite;
                    },
                    true, "number \"1e39\" is out of range", 0, false});
    return rows;
}

TEST(HostileInput, EachIsRefusedOrReadWithinItsBudgetAndLogged) {
    for (const Row& row : Rows()) {
        // Adds the row's name to each failure below, since all the rows share the same checks.
        SCOPED_TRACE(row.input);
        TempDir dir(false);
        row.make(dir.Path());
        const Report r = RunInChild(row, dir.Path());
        EXPECT_EQ(r.ok, row.ok) << r.log.substr(0, 4000);
        EXPECT_NE(r.log.find(row.entry), std::string::npos) << r.log.substr(0, 4000);
        if (!row.absent.empty()) {
            EXPECT_EQ(r.log.find(row.absent), std::string::npos) << r.log.substr(0, 4000);
        }
        EXPECT_LE(r.growth, row.budget + kMargin);
        // A budget of 0 still lets the file system inflate up to the limit for a map. The extra
        // byte is the one that shows a stream to be longer than it may be.
        EXPECT_LE(r.inflated, row.budget == 0 ? read_limits::kMapBytes + 1 : row.budget + 1);
        // The log of a row stays short whatever its input held.
        EXPECT_LT(r.log.size(), 64u * 1024);
        std::printf("[ hostile  ] %-80s %6.2f s, peak +%4llu MiB, inflated %llu bytes\n", row.input, r.seconds,
                    static_cast<unsigned long long>(r.growth / kMiB), static_cast<unsigned long long>(r.inflated));
    }
}

// One script defines every texture of the map, each definition with a few
// warnings of one kind: the load writes the script's quota of them, not a
// quota per definition, and then says how many it left out.
class ScriptQuota : public maptest::MapTest {};

TEST_F(ScriptQuota, HoldsForTheWholeScriptAcrossItsDefinitions) {
    constexpr int kDefinitions = 150, kWarningsEach = 3;
    // The 150 definitions of 3 warnings make 450. That has to be well past the quota, or nothing
    // would be left out and the test would show nothing.
    static_assert(kDefinitions * kWarningsEach > int(LogQuota::kPerKind) * 2);
    mapc::BspFile map = maptest::SmallMap();
    std::string script;
    for (int i = 0; i < kDefinitions; ++i) {
        const std::string name = "fx/d" + std::to_string(i);
        // The small map already has "test/plain", which the first definition takes, so only the
        // other 149 names are added. Each texture then gets its definition from the same script.
        if (i > 0) map.AddTexture(name, 0, 1);
        script += (i == 0 ? std::string("test/plain") : name) + "\n{\n{\nmap $whiteimage\n";
        for (int w = 0; w < kWarningsEach; ++w) script += "tcMod rotate\n";
        script += "}\n}\n";
    }
    dir.Write("scripts/many.shader", script);
    std::string log;
    ASSERT_TRUE(Load(map, &log));
    const std::string warning = "- WARNING - error at line ";
    size_t warnings = 0;
    // The newline in the search pattern keeps the count to lines that begin with the warning. The
    // summary also quotes the warning's text, but after a quotation mark, so it is not counted.
    for (size_t at = log.find("\n" + warning); at != std::string::npos; at = log.find("\n" + warning, at + 1))
        ++warnings;
    EXPECT_EQ(warnings, LogQuota::kPerKind);
    const std::string left =
        std::to_string(kDefinitions * kWarningsEach - int(LogQuota::kPerKind)) + " more entries like \"" + warning;
    EXPECT_NE(log.find("\n[Log] " + left), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("of \"scripts/many.shader\" left out"), std::string::npos);
    // The first and the last match being the same place means there is a single summary, not one
    // for each definition.
    EXPECT_EQ(log.find("[Log]"), log.rfind("[Log]")) << "one entry of what was left out";
    // Each load has a quota of its own.
    std::string again;
    // Loads the same map again in the same process. Had the first load's count carried over, the
    // number left out would be a different one.
    ASSERT_TRUE(Load(map, &again));
    EXPECT_NE(again.find("\n[Log] " + left), std::string::npos);
}

}  // namespace
