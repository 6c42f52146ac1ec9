// The line reader and tokenizer of shader scripts, over the script's bytes
// in memory (read through the file system). Lines are read into fixed
// buffers with istream::getline, which never writes past the count it is
// given and fails the stream on a line that does not fit; the tokens are
// copied out of the buffer before the next read.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "files/file_system.h"
#include "shader/script_text.h"
#include "shader/shader.h"

namespace {

// Splits text at the given separators and appends every token to out.
void Tokenize(const char* text, const char* separators, std::deque<std::string>& out) {
    const char* p = text;
    for (;;) {
        p += std::strspn(p, separators);
        if (*p == '\0') return;
        size_t len = std::strcspn(p, separators);
        out.emplace_back(p, len);
        p += len;
    }
}

}  // namespace

bool Shader::FileParser::Open(const char* path, int line, int64_t lineOffset) {
    bytes_.clear();
    const bool read = path && FileSystem::Get().Read(path, bytes_);
    return Start(reinterpret_cast<const char*>(bytes_.data()), bytes_.size(), read, path, line, lineOffset);
}

bool Shader::FileParser::Open(std::string_view text, const char* path, int line, int64_t lineOffset) {
    bytes_.clear();
    return Start(text.data(), text.size(), true, path, line, lineOffset);
}

bool Shader::FileParser::Start(const char* data, size_t size, bool readable, const char* path, int line,
                               int64_t lineOffset) {
    try {
        if (file_.is_open()) file_.close();
        file_.clear();
        tokens_.clear();
        line_ = 0;
        const std::string where = path ? path : "";
        if (readable) file_.open(data, size);
        if (!file_.is_open() || file_.fail()) throw ErrMsg("failed to open file " + where);

        if (line > 1 && lineOffset >= 0) {
            // Every line before this one was read before: none is too long.
            if (file_.seekg(lineOffset, std::ios::beg)) {
                line_ = line - 1;
                return true;
            }
            file_.clear();
            file_.seekg(0, std::ios::beg);
        }
        char skipped[kSkipLineSize];
        int discarded = 0;
        for (int n = 1; n < line; ++n) {
            if (!file_.getline(skipped, sizeof skipped))
                throw ErrMsg("Error while reading string at line " + std::to_string(n) + " in file : " + where);
            ++discarded;
        }
        line_ = discarded;
        return true;
    } catch (const ErrMsg& e) {
        return LogFail("World::Shader::FileParser::Open", e.Message());
    }
}

const char* Shader::FileParser::ReadLine() {
    tokens_.clear();
    if (!file_.is_open()) throw ErrMsg("shader file not opened to be parsed");
    if (file_.fail()) throw ErrMsg("Error while loading shading file");
    ++line_;

    char text[kLineSize];
    if (!file_.getline(text, sizeof text)) return nullptr;
    // A CR LF line end counts as a plain line end; any other carriage
    // return is part of a token.
    size_t len = std::strlen(text);
    if (len > 0 && text[len - 1] == '\r') text[len - 1] = '\0';
    Tokenize(text, " \t\n", tokens_);

    if (tokens_.empty()) return nullptr;
    const char* first = tokens_.front().c_str();
    if (script::StartsWithComment(first)) return nullptr;
    return first;
}

const char* Shader::FileParser::NextToken() {
    if (tokens_.empty()) return nullptr;
    tokens_.pop_front();
    if (tokens_.empty()) return nullptr;
    const char* token = tokens_.front().c_str();
    if (script::StartsWithComment(token)) return nullptr;
    return token;
}

bool Shader::FileParser::ComputeTexCubeFilenames(const char* base, char (*names)[kCubeNameSize]) {
    static const char* const kSuffixes[6] = {"lt", "rt", "up", "dn", "ft", "bk"};
    if (!base || !names) return LogFail("World::Shader::FileParser::ComputeTexCubeFilenames", "invalid parameter");
    for (int i = 0; i < 6; ++i) {
        int n = std::snprintf(names[i], kCubeNameSize, "%s_%s", base, kSuffixes[i]);
        // A truncated name would name some other file: refuse it.
        if (n < 0 || n >= kCubeNameSize)
            return LogFail("World::Shader::FileParser::ComputeTexCubeFilenames", "invalid parameter");
    }
    return true;
}
