// zepho-host under the faults of its surroundings and of its plug-in: each
// ends with its exit code and one line, and leaves no output that looks
// complete (no file under the output's name, no .part file).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "tests/zepho_host/host_runner.h"

namespace {
constexpr int kWidth = 32, kHeight = 20;
constexpr std::size_t kFrameBytes = 6 + kWidth * kHeight * 3 / 2;  // "FRAME\n" and the planes

// A 4:2:0 clip whose columns carry a stripe pattern, so that a search of
// any of its lines replaces the gains.
std::string StripedClip(int frames) {
    std::string clip = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " F25:1 C420jpeg\n";
    for (int f = 0; f < frames; ++f) {
        clip += "FRAME\n";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) clip += char(100 + x % 5 * 4 + f);
        clip += std::string(kWidth * kHeight / 2, char(128));
    }
    return clip;
}

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

void ExpectNoOutput(const char* what) {
    EXPECT_FALSE(Exists("faults_out.y4m")) << what;
    EXPECT_FALSE(Exists("faults_out.y4m.part")) << what;
}

class HostFaults : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"faults_out.y4m", "faults_out.y4m.part", "faults_gains.bin", "faults_gains.bin.part"})
            DeleteFileA(f);
        WriteFile("faults_clip.y4m", StripedClip(6));
    }
    void TearDown() override { SetEnvironmentVariableA("ZEPHO_MISBEHAVE", nullptr); }
};

// A search of 5 frames from frame 0: from a file the frames are read again
// and nothing is held; from a pipe 4 frames of the 6 MiB... here of a tiny
// clip; the bound is given in MiB, so 0 MiB holds exactly one frame.
TEST_F(HostFaults, ReadAheadFromAPipeIsBoundedAndFromAFileIsNot) {
    const HostRun file = RunHost("--read-ahead 0 --search 2,17,5 zepho.auf faults_clip.y4m faults_out.y4m");
    ASSERT_EQ(file.exit_code, 0u) << file.err;
    const std::string from_file = ReadFile("faults_out.y4m");

    std::string piped;
    const HostRun roomy = RunHostPiped("--search 2,17,5 zepho.auf - -", StripedClip(6), &piped);
    ASSERT_EQ(roomy.exit_code, 0u) << roomy.err;
    EXPECT_TRUE(piped == from_file) << "a search from a pipe gave another clip than from a file";

    const HostRun bounded = RunHostPiped("--read-ahead 0 --search 2,17,5 zepho.auf - faults_out2.y4m", StripedClip(6), &piped);
    EXPECT_EQ(bounded.exit_code, 6u) << bounded.err;
    EXPECT_NE(bounded.err.find("the search asked for frame 1, but from a pipe at most 1 frames of this clip are held"),
              std::string::npos)
        << bounded.err;
    EXPECT_EQ(Lines(bounded.err), 1) << bounded.err;
    EXPECT_FALSE(Exists("faults_out2.y4m") || Exists("faults_out2.y4m.part"));
}

// A search that starts at frame 2 from a pipe: frames 0 and 1 pass before it
// with the neutral table, the frames it looks at are counted from frame 2,
// and the clip is the one a search from the file gives.
TEST_F(HostFaults, ASearchFromAPipeStartsAfterFrameZero) {
    const HostRun file = RunHost("--search 2,17,3@2 zepho.auf faults_clip.y4m faults_out.y4m");
    ASSERT_EQ(file.exit_code, 0u) << file.err;
    EXPECT_NE(file.err.find("search at frame 2 (dialog offered 16,3,1, confirmed 2,17,3): gain table replaced"),
              std::string::npos)
        << file.err;
    const std::string from_file = ReadFile("faults_out.y4m"), in = StripedClip(6);
    const std::size_t two_frames = in.find('\n') + 1 + 2 * kFrameBytes;
    EXPECT_EQ(from_file.substr(0, two_frames), in.substr(0, two_frames));
    EXPECT_NE(from_file, in);

    std::string piped;
    const HostRun pipe = RunHostPiped("--search 2,17,3@2 zepho.auf - -", in, &piped);
    ASSERT_EQ(pipe.exit_code, 0u) << pipe.err;
    EXPECT_TRUE(piped == from_file) << "a search from a pipe at frame 2 gave another clip than from a file";

    const HostRun bounded = RunHostPiped("--read-ahead 0 --search 2,17,3@2 zepho.auf - -", in, &piped);
    EXPECT_EQ(bounded.exit_code, 6u) << bounded.err;
    EXPECT_NE(bounded.err.find("the search asked for frame 3, but from a pipe at most 1 frames"), std::string::npos)
        << bounded.err;
}

// A service slot the host does not serve, called by the filter on every
// frame, is named in the summary; the run itself succeeds.
TEST_F(HostFaults, AnUnservedServiceSlotIsReported) {
    SetEnvironmentVariableA("ZEPHO_MISBEHAVE", "unserved");
    const HostRun run = RunHost("misbehaving.auf faults_clip.y4m faults_out.y4m");
    EXPECT_EQ(run.exit_code, 0u) << run.err;
    EXPECT_NE(run.err.find("; no search; unserved slot 3 called"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("unserved slot"), run.err.rfind("unserved slot")) << run.err;
    // The summary, and the result in keys for scripts: the table as it was.
    EXPECT_EQ(Lines(run.err), 2) << run.err;
    EXPECT_NE(run.err.find("zepho-host: result source=table"), std::string::npos) << run.err;
}

// The gain block is replaced only together with the clip: when the clip
// cannot be committed (its name is a folder), the old block stays.
TEST_F(HostFaults, AFailedClipLeavesTheOldGainBlock) {
    WriteFile("faults_gains.bin", "old block");
    CreateDirectoryA("faults_folder.y4m", nullptr);
    const HostRun run = RunHost("--search defaults --gains faults_gains.bin zepho.auf faults_clip.y4m faults_folder.y4m");
    EXPECT_EQ(run.exit_code, 5u) << run.err;
    EXPECT_NE(run.err.find("cannot rename faults_folder.y4m.part to faults_folder.y4m"), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_EQ(ReadFile("faults_gains.bin"), "old block");
    EXPECT_FALSE(Exists("faults_gains.bin.part"));
    EXPECT_FALSE(Exists("faults_folder.y4m.part"));
    RemoveDirectoryA("faults_folder.y4m");
}

TEST_F(HostFaults, APlugInThatCrashesOrHangsEndsTheRunCleanly) {
    struct Case {
        const char* misbehaviour;
        const char* args;
        DWORD exit_code;
        const char* message;
    } cases[] = {
        {"crash", "", 3, "crashed: exception 0xc0000005"},
        {"hang", "--search defaults --search-timeout 2", 7, "the search did not end within 2 s"},
    };
    for (const Case& c : cases) {
        SetEnvironmentVariableA("ZEPHO_MISBEHAVE", c.misbehaviour);
        const HostRun run = RunHost(std::string(c.args) + " misbehaving.auf faults_clip.y4m faults_out.y4m", "", "", 30000);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.misbehaviour << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.misbehaviour << ": " << run.err;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        ExpectNoOutput(c.misbehaviour);
    }
}

TEST_F(HostFaults, EachFaultOfTheSurroundingsHasItsCodeAndLine) {
    CreateDirectoryA("faults_folder", nullptr);
    WriteFile("faults_gains_short.bin", std::string(8191, '\0'));
    struct Case {
        const char* what;
        std::string args;
        DWORD exit_code;
        const char* message;
    } cases[] = {
        {"plug-in missing", "nothere.auf faults_clip.y4m faults_out.y4m", 3, "cannot load plug-in nothere.auf"},
        {"plug-in is a folder", "faults_folder faults_clip.y4m faults_out.y4m", 3, "cannot load plug-in faults_folder"},
        {"plug-in is not a DLL", "faults_clip.y4m faults_clip.y4m faults_out.y4m", 3,
         "cannot load plug-in faults_clip.y4m"},
        {"a module but no filter", "kernel32.dll faults_clip.y4m faults_out.y4m", 3,
         "kernel32.dll is not a filter plug-in"},
        {"gain block missing", "--gains nothere.bin zepho.auf faults_clip.y4m faults_out.y4m", 4,
         "cannot read gain block nothere.bin"},
        {"gain block is a folder", "--gains faults_folder zepho.auf faults_clip.y4m faults_out.y4m", 4,
         "gain block faults_folder"},
        {"gain block one byte short", "--gains faults_gains_short.bin zepho.auf faults_clip.y4m faults_out.y4m", 4,
         "holds 8191 bytes, not 8192"},
        {"input is a folder", "zepho.auf faults_folder faults_out.y4m", 4, "faults_folder"},
        {"output folder missing", "zepho.auf faults_clip.y4m no_such_folder/faults_out.y4m", 5,
         "cannot write no_such_folder/faults_out.y4m.part"},
    };
    for (const Case& c : cases) {
        const HostRun run = RunHost(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(Lines(run.err), 1) << c.what << ": " << run.err;
        ExpectNoOutput(c.what);
    }
    RemoveDirectoryA("faults_folder");
}

TEST_F(HostFaults, PipesThatEndEarly) {
    const std::string clip = StripedClip(6);
    std::string out;
    // Standard input ends inside the fourth frame.
    const std::size_t cut = clip.find('\n') + 1 + 3 * kFrameBytes + 100;
    const HostRun short_input = RunHostPiped("zepho.auf - faults_out.y4m", clip.substr(0, cut), &out);
    EXPECT_EQ(short_input.exit_code, 4u) << short_input.err;
    EXPECT_NE(short_input.err.find("standard input: frame 3: truncated frame: 94 of 960 bytes"), std::string::npos)
        << short_input.err;
    EXPECT_EQ(Lines(short_input.err), 1) << short_input.err;
    ExpectNoOutput("standard input ending inside a frame");

    // The reader of standard output goes away after the header and a frame;
    // a clip long enough that the host cannot finish before it notices.
    std::string long_clip = StripedClip(1);
    const std::string frame = long_clip.substr(long_clip.find('\n') + 1);
    for (int i = 0; i < 2000; ++i) long_clip += frame;
    const HostRun gone = RunHostPiped("zepho.auf - -", long_clip, &out, 100);
    EXPECT_EQ(gone.exit_code, 5u) << gone.err;
    EXPECT_NE(gone.err.find("cannot write to standard output"), std::string::npos) << gone.err;
    EXPECT_EQ(Lines(gone.err), 1) << gone.err;
}
}  // namespace

namespace {
// A clip cut at every byte: a cut at a frame boundary is a shorter clip
// (exit 0, its frames written); any other cut, in the header, in a frame
// marker or in any plane, is a bad clip: exit 4, one line naming it, and no
// output.
TEST(HostTruncation, EveryCutIsACleanEndOrAnInputError) {
    const std::string clip = "YUV4MPEG2 W6 H3 F25:1 C420jpeg\n"
                             "FRAME\n" + std::string(18, 'y') + std::string(6, 'u') + std::string(6, 'v') +
                             "FRAME Ixyz\n" + std::string(18, 'Y') + std::string(6, 'U') + std::string(6, 'V');
    const std::size_t header = clip.find('\n') + 1, first_end = header + 6 + 30;
    for (std::size_t cut = 0; cut < clip.size(); ++cut) {
        WriteFile("cut_in.y4m", clip.substr(0, cut));
        DeleteFileA("cut_out.y4m");
        const HostRun run = RunHost("--strength 0 zepho.auf cut_in.y4m cut_out.y4m");
        const bool boundary = cut == header || cut == first_end;
        if (boundary) {
            EXPECT_EQ(run.exit_code, 0u) << "cut at " << cut << ": " << run.err;
            EXPECT_EQ(ReadFile("cut_out.y4m").size(), cut) << "cut at " << cut;
        } else {
            EXPECT_EQ(run.exit_code, 4u) << "cut at " << cut << ": " << run.err;
            EXPECT_EQ(Lines(run.err), 1) << "cut at " << cut << ": " << run.err;
            EXPECT_FALSE(Exists("cut_out.y4m") || Exists("cut_out.y4m.part")) << "cut at " << cut;
        }
    }
}
}  // namespace
