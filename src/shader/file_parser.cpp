// The line reader of shader scripts, over the script's bytes in memory (read
// by the caller). Lines are read into fixed buffers with
// script::GetLine, which never writes past the count it is given and fails
// the stream on a line that does not fit; the tokens (script::LineLexer,
// which also drops the comments) are copied out of the buffer before the
// next read.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/err_msg.h"
#include "core/job_log.h"
#include "core/log.h"
#include "shader/script_lexer.h"
#include "shader/script_lines.h"
#include "shader/script_text.h"
#include "shader/shader.h"

bool Shader::FileParser::Open(std::string_view text, const char* path, int line, int64_t lineOffset) {
    bytes_.clear();
    return Start(text.data(), text.size(), true, path, line, lineOffset);
}

void Shader::FileParser::AddStep(ShaderStep step) {
    if (!steps_) return;
    step.log = LogSize();
    steps_->push_back(step);
}

size_t Shader::FileParser::LogSize() const { return held_ ? held_->Text().size() : 0; }

bool Shader::FileParser::Start(const char* data, size_t size, bool readable, const char* path, int line,
                               int64_t lineOffset) {
    try {
        if (file_.is_open()) file_.close();
        file_.clear();
        tokens_.clear();
        pos_ = end_ = 0;
        lexer_.Reset();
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
            if (!script::GetLine(file_, skipped, sizeof skipped))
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
    pos_ = end_ = 0;
    if (!file_.is_open()) throw ErrMsg("shader file not opened to be parsed");
    if (file_.fail()) throw ErrMsg("Error while loading shading file");
    ++line_;

    char text[kLineSize];
    if (!script::GetLine(file_, text, sizeof text)) return nullptr;
    // A zero byte ends what is seen of the line.
    size_t len = std::strlen(text);
    const char* begin = text;
    if (line_ == 1) {
        const size_t mark = script::ByteOrderMarkLength(text, len);
        begin += mark;
        len -= mark;
    }
    lexer_.Split(begin, len, [this](const char* token, size_t length) { tokens_.emplace_back(token, length); });

    end_ = tokens_.size();
    return Current();
}

const char* Shader::FileParser::NextToken() {
    if (pos_ < end_) ++pos_;
    return pos_ < end_ ? tokens_[pos_].c_str() : nullptr;
}

namespace {

bool IsBrace(const std::string& token) { return token.size() == 1 && (token[0] == '{' || token[0] == '}'); }

}  // namespace

void Shader::FileParser::SkipToBrace() {
    while (pos_ < tokens_.size() && !IsBrace(tokens_[pos_])) ++pos_;
}

void Shader::FileParser::BeginDirective(bool (*isKeyword)(const char* token)) {
    end_ = pos_ < tokens_.size() ? pos_ + 1 : pos_;
    while (end_ < tokens_.size() && !IsBrace(tokens_[end_]) && !(isKeyword && isKeyword(tokens_[end_].c_str()))) ++end_;
}

void Shader::FileParser::EndDirective() {
    if (end_ > pos_) pos_ = end_;
    end_ = tokens_.size();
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

bool Shader::FileParser::ComputeSkyBoxFilenames(const char* base, char (*names)[kCubeNameSize]) {
    if (!base || !names) return LogFail("World::Shader::FileParser::ComputeSkyBoxFilenames", "invalid parameter");
    for (int i = 0; i < 6; ++i) {
        int n = std::snprintf(names[i], kCubeNameSize, "%s_%s.tga", base, kSkyBoxSuffixes[i]);
        if (n < 0 || n >= kCubeNameSize)
            return LogFail("World::Shader::FileParser::ComputeSkyBoxFilenames", "invalid parameter");
    }
    return true;
}
