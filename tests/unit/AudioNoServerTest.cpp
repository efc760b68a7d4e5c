// Without a sound server: no devices, every index -1, nothing crashes, and a recording that asks
// for sound still gets a complete (silent) track and is told the sound is missing.
#include "audio/AudioControl.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Each setting is tried against a PULSE_SERVER path in a fresh directory, where no socket exists.
// The environment has to be in place before AudioControl is built.
TEST(AudioWithoutServer, ListsAreEmptyAndTheTrackIsSilence) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + home.path() + QStringLiteral("/no-server")).toLocal8Bit());

    std::atomic<int> selected{0};
    AudioControl audio([&] { ++selected; });
    EXPECT_EQ(audio.devices(), QString());
    EXPECT_EQ(audio.device(), -1);
    audio.setDevice(0);
    EXPECT_EQ(audio.device(), -1);
    EXPECT_EQ(selected, 1); // the caller still hears back, and finds nothing selected
    EXPECT_EQ(audio.inputs(), QString());
    EXPECT_EQ(audio.input(), -1);
    // With no input selected these setters have nothing to act on, so level and balance still read
    // 0 despite the 30000 and -100 passed in.
    audio.setInput(0);
    audio.setLevel(30000);
    audio.setBalance(-100);
    EXPECT_EQ(audio.level(), 0);
    EXPECT_EQ(audio.balance(), 0);
    EXPECT_FALSE(audio.formats().isEmpty()); // the engine's own list

    audio.setRecording(false);
    EXPECT_EQ(audio.createRecordingAudio(), nullptr);
    audio.setRecording(true);
    auto sound = audio.createRecordingAudio();
    ASSERT_NE(sound, nullptr);

    RecordingClock clock;
    clock.start();
    // Guards track, stopped and afterStop, which the sound callback shares with the test body.
    std::mutex mutex;
    std::vector<int16_t> track;
    bool stopped = false, afterStop = false;
    int lost = 0;
    ASSERT_TRUE(sound->start(
        clock,
        [&](const int16_t *s, int frames) {
            std::lock_guard lock(mutex);
            afterStop = afterStop || stopped;
            // A frame is two samples here, left and right: 10 frames append 20 values. The
            // division by 2 further down relies on the same layout.
            track.insert(track.end(), s, s + size_t(frames) * 2);
        },
        [&](const QString &reason) {
            EXPECT_FALSE(reason.isEmpty());
            ++lost;
        }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Read before stop(), as the silence has to fill the media time up to this point. At 44100 Hz,
    // 0.3 s is 13230 frames, or 26460 samples.
    const int64_t mediaUs = clock.mediaNowUs();
    sound->stop();
    {
        // Set after stop() has returned, so a block delivered during the following 50 ms would
        // turn afterStop true.
        std::lock_guard lock(mutex);
        stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(afterStop);
    const double seconds = double(track.size() / 2) / sound->format().sampleRate;
    EXPECT_NEAR(seconds, mediaUs / 1e6, 0.04);
    EXPECT_TRUE(std::all_of(track.begin(), track.end(), [](int16_t v) { return v == 0; }));
}
