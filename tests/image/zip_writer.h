// A small ZIP writer for the archive tests: stored entries, entries labelled
// with another method, entries with data given as written (deflated ones), MS-DOS-made and Unix-made attributes, directory
// entries and an archive comment. It records where each record starts so
// that tests can damage or cut an archive at an exact place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

constexpr uint16_t kHostDos = 0;
constexpr uint16_t kHostUnix = 3;
constexpr uint32_t kDosArchive = 0x20;
constexpr uint32_t kDosDirectory = 0x10;
constexpr uint32_t UnixMode(uint32_t mode) { return mode << 16; }
constexpr uint32_t kUnixFile = UnixMode(0100644);
constexpr uint32_t kUnixDir = UnixMode(040755) | kDosDirectory;

struct Item {
    std::string name;
    std::string data;
    uint16_t method = 0;       // 0 stored; 8 makes data a real deflate stream
    uint16_t host = kHostDos;  // high byte of "version made by"
    uint32_t external = kDosArchive;
    uint16_t internal = 0;  // bit 0: text file
    std::string extra;      // local and central extra field
    std::string comment;    // central file comment
    // When set, the bytes written as the entry's data (a real deflate
    // stream, say) in place of data or its stored-block stream; the sizes
    // and CRC-32 still describe data.
    std::string payload;
};

inline Item DosFile(std::string name, std::string data) {
    Item it;
    it.name = std::move(name);
    it.data = std::move(data);
    return it;
}
inline Item UnixFile(std::string name, std::string data) {
    Item it = DosFile(std::move(name), std::move(data));
    it.host = kHostUnix;
    it.external = kUnixFile;
    return it;
}
inline Item UnixDir(std::string name) {
    Item it = DosFile(std::move(name), "");
    it.host = kHostUnix;
    it.external = kUnixDir;
    return it;
}

// Offsets of the records of a written archive.
struct Layout {
    std::vector<uint32_t> local;    // local header of item i
    std::vector<uint32_t> data;     // first data byte of item i
    std::vector<uint32_t> central;  // central record of item i
    uint32_t centralStart = 0;
    uint32_t endRecord = 0;
    uint32_t size = 0;
};

inline uint32_t Crc32(const std::string& s) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : s) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void Set16(std::string& out, size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Set32(std::string& out, size_t at, uint32_t v) {
    Set16(out, at, v & 0xFFFF);
    Set16(out, at + 2, v >> 16);
}

// Deflate stream made of "stored" blocks: valid for any inflater.
inline std::string DeflateStored(const std::string& data) {
    std::string out;
    size_t pos = 0;
    do {
        size_t len = std::min<size_t>(data.size() - pos, 65535);
        bool last = pos + len == data.size();
        out.push_back(last ? 1 : 0);
        Put16(out, static_cast<uint32_t>(len));
        Put16(out, static_cast<uint32_t>(~len & 0xFFFF));
        out.append(data, pos, len);
        pos += len;
    } while (pos < data.size());
    return out;
}

inline std::string Build(const std::vector<Item>& items, const std::string& comment = "", Layout* layout = nullptr) {
    Layout lay;
    std::string out;
    std::vector<std::string> payloads;
    for (const Item& it : items) {
        std::string payload = !it.payload.empty() ? it.payload : it.method == 8 ? DeflateStored(it.data) : it.data;
        lay.local.push_back(static_cast<uint32_t>(out.size()));
        Put32(out, 0x04034B50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, it.method);
        Put32(out, 0x5A210000);  // time and date
        Put32(out, Crc32(it.data));
        Put32(out, static_cast<uint32_t>(payload.size()));
        Put32(out, static_cast<uint32_t>(it.data.size()));
        Put16(out, static_cast<uint32_t>(it.name.size()));
        Put16(out, static_cast<uint32_t>(it.extra.size()));
        out += it.name;
        out += it.extra;
        lay.data.push_back(static_cast<uint32_t>(out.size()));
        out += payload;
        payloads.push_back(std::move(payload));
    }
    lay.centralStart = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        lay.central.push_back(static_cast<uint32_t>(out.size()));
        Put32(out, 0x02014B50);
        Put16(out, static_cast<uint32_t>(it.host) << 8 | 20);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, it.method);
        Put32(out, 0x5A210000);
        Put32(out, Crc32(it.data));
        Put32(out, static_cast<uint32_t>(payloads[i].size()));
        Put32(out, static_cast<uint32_t>(it.data.size()));
        Put16(out, static_cast<uint32_t>(it.name.size()));
        Put16(out, static_cast<uint32_t>(it.extra.size()));
        Put16(out, static_cast<uint32_t>(it.comment.size()));
        Put16(out, 0);
        Put16(out, it.internal);
        Put32(out, it.external);
        Put32(out, lay.local[i]);
        out += it.name;
        out += it.extra;
        out += it.comment;
    }
    lay.endRecord = static_cast<uint32_t>(out.size());
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(items.size()));
    Put16(out, static_cast<uint32_t>(items.size()));
    Put32(out, lay.endRecord - lay.centralStart);
    Put32(out, lay.centralStart);
    Put16(out, static_cast<uint32_t>(comment.size()));
    out += comment;
    lay.size = static_cast<uint32_t>(out.size());
    if (layout) *layout = lay;
    return out;
}

}  // namespace ziptest
