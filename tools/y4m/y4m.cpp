#include "tools/y4m/y4m.h"

#include <algorithm>
#include <cstring>

#include "tools/y4m/yc_convert.h"

namespace {
constexpr std::size_t kMaxLine = 4096;

// Reads up to and without the next '\n'. 1: a line; 0: end of file before
// any byte; -1: end of file inside the line or a line longer than kMaxLine.
int ReadLine(std::FILE* in, std::string& line) {
    line.clear();
    for (;;) {
        const int c = std::fgetc(in);
        if (c == EOF) return line.empty() ? 0 : -1;
        if (c == '\n') return 1;
        if (line.size() == kMaxLine) return -1;
        line.push_back(char(c));
    }
}

// Reads up to and with the next '\n', keeping nothing: as long as it is, the
// line costs no memory. false: end of file first.
bool SkipLine(std::FILE* in) {
    for (;;) {
        const int c = std::getc(in);
        if (c == EOF) return false;
        if (c == '\n') return true;
    }
}

// A positive decimal number no larger than `limit`; -1 otherwise.
long ParseSize(const std::string& text, long limit) {
    if (text.empty() || text.size() > 9) return -1;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= limit ? value : -1;
}

// The colour tags that FFmpeg writes and reads: at 8 bits the chroma siting
// variants of 4:2:0, then 9 to 16 bits (there is no 11-, 13- or 15-bit tag,
// nor a 14-bit mono one).
struct ColourTag {
    const char* tag;
    Chroma chroma;
    int bits;
};
constexpr ColourTag kColourTags[] = {
    {"420jpeg", Chroma::k420, 8}, {"420mpeg2", Chroma::k420, 8}, {"420paldv", Chroma::k420, 8},
    {"420", Chroma::k420, 8},     {"422", Chroma::k422, 8},      {"444", Chroma::k444, 8},
    {"mono", Chroma::kMono, 8},   {"420p9", Chroma::k420, 9},    {"420p10", Chroma::k420, 10},
    {"420p12", Chroma::k420, 12}, {"420p14", Chroma::k420, 14},  {"420p16", Chroma::k420, 16},
    {"422p9", Chroma::k422, 9},   {"422p10", Chroma::k422, 10},  {"422p12", Chroma::k422, 12},
    {"422p14", Chroma::k422, 14}, {"422p16", Chroma::k422, 16},  {"444p9", Chroma::k444, 9},
    {"444p10", Chroma::k444, 10}, {"444p12", Chroma::k444, 12},  {"444p14", Chroma::k444, 14},
    {"444p16", Chroma::k444, 16}, {"mono9", Chroma::kMono, 9},   {"mono10", Chroma::kMono, 10},
    {"mono12", Chroma::kMono, 12}, {"mono16", Chroma::kMono, 16},
};

bool ParseColour(const std::string& tag, Y4mFormat& format) {
    for (const ColourTag& known : kColourTags)
        if (tag == known.tag) {
            format.chroma = known.chroma;
            format.bits = known.bits;
            return true;
        }
    return false;
}
}  // namespace

const char* Y4mFormat::ChromaName() const {
    switch (chroma) {
    case Chroma::k420: return "4:2:0";
    case Chroma::k422: return "4:2:2";
    case Chroma::k444: return "4:4:4";
    case Chroma::kMono: return "mono";
    }
    return "?";
}

std::string Y4mFormat::Name() const {
    return bits == 8 ? ChromaName() : std::string(ChromaName()) + " " + std::to_string(bits) + "-bit";
}

std::string ParseY4mHeader(const std::string& line, Y4mFormat& format) {
    static constexpr char kMagic[] = "YUV4MPEG2";
    if (line.compare(0, sizeof(kMagic) - 1, kMagic) != 0) return "not a YUV4MPEG2 clip (no YUV4MPEG2 signature)";
    format = Y4mFormat{};
    format.header = line;
    std::size_t pos = sizeof(kMagic) - 1;
    while (pos < line.size()) {
        if (line[pos] != ' ') return "malformed header";
        const std::size_t end = std::min(line.find(' ', pos + 1), line.size());
        const std::string field = line.substr(pos + 1, end - pos - 1);
        pos = end;
        if (field.empty()) continue;
        const std::string value = field.substr(1);
        switch (field[0]) {
        case 'W':
            format.width = int(ParseSize(value, kMaxClipWidth));
            if (format.width < 0) return "width '" + value + "' is not a number from 1 to 4096";
            break;
        case 'H':
            format.height = int(ParseSize(value, kMaxClipHeight));
            if (format.height < 0) return "height '" + value + "' is not a number from 1 to 4096";
            break;
        case 'C':
            if (!ParseColour(value, format))
                return "colour format C" + value +
                       " is not supported (420jpeg, 420mpeg2, 420paldv, 420, 422, 444 or mono at 8 bits;"
                       " 420, 422 or 444 with p9, p10, p12, p14 or p16; mono9, mono10, mono12 or mono16)";
            break;
        default:  // frame rate, interlacing, aspect and extensions: kept in the header
            break;
        }
    }
    if (format.width <= 0 || format.height <= 0) return "header gives no width or height";
    return "";
}

std::string ReadY4mHeader(std::FILE* in, Y4mFormat& format) {
    std::string line;
    const int got = ReadLine(in, line);
    if (got == 0) return "empty input, no YUV4MPEG2 header";
    if (got < 0 && line.size() == kMaxLine) return "header line too long";
    if (got < 0) return "truncated header";
    return ParseY4mHeader(line, format);
}

int ReadY4mFrameHeader(std::FILE* in, std::string& error) {
    // "FRAME\n", or "FRAME " and parameters that are skipped: the shortest
    // frame header is 6 bytes, so reading 6 takes nothing of the planes.
    char tag[6];
    const std::size_t got = std::fread(tag, 1, sizeof(tag), in);
    if (got == 0 && std::feof(in)) return 0;
    if (got < sizeof(tag) || std::memcmp(tag, "FRAME", 5) != 0 || (tag[5] != '\n' && tag[5] != ' ') ||
        (tag[5] == ' ' && !SkipLine(in))) {
        error = std::ferror(in) ? "cannot read the clip" : "malformed frame header";
        return -1;
    }
    return 1;
}

int ReadY4mFrame(std::FILE* in, const Y4mFormat& format, std::vector<std::uint8_t>& planes, std::string& error) {
    const int header = ReadY4mFrameHeader(in, error);
    if (header <= 0) return header;
    planes.resize(format.FrameBytes());
    const std::size_t read = std::fread(planes.data(), 1, planes.size(), in);
    if (read != planes.size()) {
        error = "truncated frame: " + std::to_string(read) + " of " + std::to_string(planes.size()) + " bytes";
        return -1;
    }
    return 1;
}

bool WriteY4mHeader(std::FILE* out, const Y4mFormat& format) {
    // Byte for byte, whatever the line holds (a NUL too).
    return std::fwrite(format.header.data(), 1, format.header.size(), out) == format.header.size() &&
           std::fputc('\n', out) != EOF;
}

bool WriteY4mFrame(std::FILE* out, const Y4mFormat& format, std::span<const std::uint8_t> planes) {
    return std::fwrite("FRAME\n", 1, 6, out) == 6 &&
           std::fwrite(planes.data(), 1, format.FrameBytes(), out) == format.FrameBytes();
}

void PlanesToYc(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch) {
    CurrentYcConversion().planes_to_yc(format, planes, frame, pitch);
}

void YcToPlanes(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes) {
    CurrentYcConversion().yc_to_planes(format, frame, pitch, planes);
}
