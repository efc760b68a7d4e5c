// End-to-end: a recording is never lost. A full disk ends it with the event and a playable
// file; SIGTERM finishes the file; after kill -9 the start-up repair makes it whole.
#include "EngineFixture.h"

#include <fstream>

namespace fs = std::filesystem;
using namespace EngineTest;

namespace {
// Looks only at the folder itself, not below it, and matches the text anywhere in the name. The
// iterator throws if `dir` does not exist, so the folder has to be there first. Entries come in no
// fixed order, so callers test only how many there are.
std::vector<std::string> markersIn(const std::string &dir) {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".capturo-unfinished") != std::string::npos)
            out.push_back(e.path().string());
    return out;
}
} // namespace

TEST_F(EngineRecording, FullDiskEndsTheRecordingWithTheEventAndAPlayableFile) {
    // threads "2": MS-MPEG4 V2 and WMV coding key-frame groups on two encoders
    const struct {
        const char *ext, *codec, *threads;
    } cases[] = {{"avi", "ffv1", nullptr}, {"wmv", "ffv1", nullptr},  {"mp4", "mjpeg", nullptr},
                 {"mkv", "ffv1", nullptr}, {"avi", "msmpeg4v2", "2"}, {"wmv", "wmv2", "2"}};
    for (const auto &[ext, codec, threads] : cases) {
        const std::string file = path(std::string("full.") + codec + "." + ext);
        // 400 kB file-size limit: lossless (or all-intra) video with sound reaches it within a
        // few seconds
        std::vector<std::string> args{"--out",     file, "--crop", "0,0,640,480", "--fps", "20",
                                      "--seconds", "30", "--tone", "--codec",     codec};
        // A null `threads` must not reach the insert, which would build a std::string from it.
        if (threads)
            args.insert(args.end(), {"--threads", threads});
        // The wait outlasts the 30 s asked for by 10 s. A recorder that hangs is killed and gives
        // -1, so it fails the exit code check instead of blocking the test.
        Child c = startRecord(args, 400 * 1024);
        const int code = c.wait(40);
        const std::string log = c.output();
        // wait() reports a death by signal as 128 + signal, e.g. 139 for SIGSEGV, so 3 can only be
        // the program's own exit code.
        EXPECT_EQ(code, 3) << file << ": the program lives and reports the error\n" << log;
        EXPECT_NE(log.find("error: "), std::string::npos) << log;
        // Has to stop the test here: fs::file_size throws on a missing file.
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_LE(fs::file_size(file), 400u * 1024) << file;
        const Decoded d = decode(file);
        EXPECT_EQ(d.errors, 0) << file;
        EXPECT_GE(d.frames, 5) << file << ": what was written before the disk filled";
        // decode() names an audio codec only once a decoder for the stream has opened, so an empty
        // name means the sound is missing or unusable.
        EXPECT_FALSE(d.audioCodec.empty()) << file;
    }
}

TEST_F(EngineRecording, TerminationSignalsFinishTheFile) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string file = path("sig" + std::to_string(sig) + ".avi");
        Child c = startRecord(
            {"--out", file, "--crop", "0,0,320,240", "--fps", "20", "--seconds", "60", "--tone"});
        // The signal may go out only once the tool has reported that it is recording; the 2 s
        // below are counted from that point too.
        ASSERT_TRUE(c.waitFor("recording", 20)) << c.output();
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        // Must come before wait(), which sets pid to -1 once the child is reaped; kill() with -1
        // would signal every process the user may signal.
        kill(c.pid, sig);
        // A process that the signal itself ended would give 128 + signal, e.g. 143 for SIGTERM.
        // With 60 s asked for, an exit within 20 s comes from the signal, not from the time
        // running out.
        EXPECT_EQ(c.wait(20), 0) << c.output();
        const Decoded d = decode(file);
        EXPECT_EQ(d.errors, 0);
        EXPECT_NEAR(d.duration, 2.0, 0.5) << "an indexed file whose header knows its length";
        // 2 s at 20 fps make 40 frame slots; the margin of 8 is 0.4 s.
        EXPECT_NEAR(d.frames, 40, 8);
        EXPECT_TRUE(markersIn(m_dir).empty());
    }
}

TEST_F(EngineRecording, KilledRecordingIsRepairedAtTheNextStart) {
    const struct {
        const char *ext, *codec, *audioCodec;
    } cases[] = {{"avi", "msmpeg4v2", "libmp3lame"},
                 {"wmv", "msmpeg4v2", "libmp3lame"},
                 {"mp4", "libx264", "aac"},
                 {"mkv", "libx264", "aac"}};
    for (const auto &[ext, codec, audioCodec] : cases) {
        const std::string file = path(std::string("killed.") + ext);
        // All four cases share this folder, so each has to leave it without markers, or the count
        // of exactly one fails in the next case.
        const std::string recovery = path("recovery");
        Child c = startRecord({"--out", file, "--crop", "0,0,640,480", "--fps", "20", "--seconds",
                               "60", "--tone", "--codec", codec, "--audio-codec", audioCodec,
                               "--recovery", recovery});
        ASSERT_TRUE(c.waitFor("recording", 20)) << c.output();
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(4500));
        // Measured instead of assumed to be 4.5 s, because a sleep may overrun on a busy machine.
        // With 4.5 s the checks below ask for at least 2.5 s, which is 50 frame slots at 20 fps.
        const double recorded =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        kill(c.pid, SIGKILL);
        // Reaps the child, so nothing is still writing the file when the repair opens it.
        c.wait(10);
        ASSERT_EQ(markersIn(recovery).size(), 1u) << ext << ": the unfinished file is noted";

        // The tool is given only the folder; which file to repair it has to learn from the marker.
        Child repair = spawn({CAPTURO_RECORD_TOOL, "--repair", recovery}, path("repair.log"));
        EXPECT_EQ(repair.wait(60), 0);
        const std::string out = repair.output();
        EXPECT_NE(out.find("repaired " + file), std::string::npos) << out;
        EXPECT_TRUE(markersIn(recovery).empty());
        const Decoded d = decode(file);
        EXPECT_EQ(d.errors, 0) << ext;
        EXPECT_GE(d.frames / 20.0, recorded - 2.0) << ext << ": at most 2 s lost";
        EXPECT_GE(d.duration, recorded - 2.0) << ext << ": the repaired file knows its length";
        EXPECT_FALSE(d.audioCodec.empty()) << ext;
        if (std::string(ext) == "mp4") {
            const std::vector<std::string> boxes = topLevelBoxes(file);
            // Without a moov, find() returns end(), which is less than no other position, so a
            // missing moov fails here as well.
            EXPECT_LT(std::find(boxes.begin(), boxes.end(), "moov"),
                      std::find(boxes.begin(), boxes.end(), "mdat"))
                << "repaired with the moov in front";
        }
    }
}

TEST_F(EngineRecording, UnrepairableFileIsLeftUntouched) {
    const std::string file = path("junk.avi"), recovery = path("recovery");
    // No recording runs in this test, so the folder for the hand-written marker is made here.
    fs::create_directories(recovery);
    {
        // Both streams are temporaries that close at the end of their statement, so the contents
        // are written out before the repair starts. The marker's first line is the path of the
        // file it stands for.
        std::ofstream(file) << "not a video at all";
        std::ofstream(recovery + "/0123456789abcdef.capturo-unfinished") << file << "\n1 x\n";
    }
    Child repair = spawn({CAPTURO_RECORD_TOOL, "--repair", recovery}, path("repair.log"));
    // A file that cannot be repaired is reported in the output but does not make the run fail.
    EXPECT_EQ(repair.wait(60), 0);
    EXPECT_NE(repair.output().find("unrepairable " + file), std::string::npos) << repair.output();
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "not a video at all");
}

// Without room for the remux at Stop, an MP4 stays as it was written (fragmented, playable to
// its end) and keeps its marker; the next start, with room again, finishes it with the moov in
// front.
TEST_F(EngineRecording, Mp4WithoutRoomForItsRemuxStaysPlayableAndIsFinishedAtTheNextStart) {
    const char *disk = std::getenv("CAPTURO_TEST_SMALL_DISK");
    ASSERT_TRUE(disk && *disk) << "the test desktop mounted no small disk";
    const std::string folder = std::string(disk) + "/remux";
    fs::create_directories(folder);
    // The destructor also runs when an ASSERT leaves the test early, so the filler cannot keep the
    // small disk full for a later run.
    struct Cleanup {
        std::string folder;
        ~Cleanup() { fs::remove_all(folder); }
    } cleanup{folder};
    const std::vector<std::string> args{"--crop",    "0,0,320,240", "--fps",   "20",
                                        "--seconds", "2",           "--codec", "mjpeg"};
    // Both recordings use the same settings, which is what lets the size of the first predict the
    // size of the second.
    const auto recordTo = [&](const std::string &file) {
        std::vector<std::string> a{"--out", file, "--recovery", path("recovery")};
        a.insert(a.end(), args.begin(), args.end());
        return record(a);
    };
    // How big this recording gets, then room for it and half of it again: not for a copy.
    ASSERT_EQ(recordTo(folder + "/probe.mp4"), 0) << m_log;
    const auto size = fs::file_size(folder + "/probe.mp4");
    fs::remove(folder + "/probe.mp4");
    {
        std::ofstream filler(folder + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Flushing after each block makes a full disk show at once; otherwise the data could sit
        // in the stream's buffer and the loop would run on.
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush())
            ;
    }
    // If the probe took 1,000,000 bytes, this frees 1,500,000: the recording fits and leaves about
    // 500,000, too little for a second copy beside it.
    fs::resize_file(folder + "/filler", fs::file_size(folder + "/filler") - size * 3 / 2);

    const std::string file = folder + "/tight.mp4";
    ASSERT_EQ(recordTo(file), 0) << "the recording itself fits\n" << m_log;
    EXPECT_NE(m_log.find("kept fragmented"), std::string::npos) << m_log;
    std::vector<std::string> boxes = topLevelBoxes(file);
    // A moof box occurs only in a fragmented MP4, so finding one shows that the file was not
    // rewritten.
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "moof"), boxes.end()) << "as written";
    Decoded d = decode(file);
    EXPECT_EQ(d.errors, 0);
    EXPECT_NEAR(d.lastVideoTime, 2.0, 0.2) << "plays to its end";
    ASSERT_EQ(markersIn(path("recovery")).size(), 1u) << "left for the next start";

    // Gives the disk its room back, which the remux in the repair needs.
    fs::remove(folder + "/filler");
    Child repair = spawn({CAPTURO_RECORD_TOOL, "--repair", path("recovery")}, path("repair.log"));
    EXPECT_EQ(repair.wait(60), 0);
    EXPECT_NE(repair.output().find("repaired " + file), std::string::npos) << repair.output();
    boxes = topLevelBoxes(file);
    EXPECT_LT(std::find(boxes.begin(), boxes.end(), "moov"),
              std::find(boxes.begin(), boxes.end(), "mdat"));
    // The order of moov and mdat is not enough here, since a fragmented file can also begin with
    // its moov. That no moof is left shows that the file was really rewritten.
    EXPECT_EQ(std::find(boxes.begin(), boxes.end(), "moof"), boxes.end());
    d = decode(file);
    EXPECT_EQ(d.errors, 0);
    EXPECT_NEAR(d.lastVideoTime, 2.0, 0.2);
}
