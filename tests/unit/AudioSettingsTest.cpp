// The sound settings' rules without a sound server: the format list, the level and balance on a
// server volume, and the device table whose indexes stay put for the whole run.
#include "audio/AudioFormats.h"
#include "audio/AudioSourceTable.h"
#include "audio/AudioVolume.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

TEST(AudioFormats, NamesDescribeTheFormatsAndTheDefaultComesFirst) {
    const QStringList lines = AudioFormats::names().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), AudioFormats::count());
    EXPECT_EQ(lines.first(), QStringLiteral("44100 Hz, 16 Bit, Stereo"));
    EXPECT_TRUE(lines.contains(QStringLiteral("48000 Hz, 16 Bit, Mono")));
    EXPECT_TRUE(lines.contains(QStringLiteral("22050 Hz, 16 Bit, Stereo")));
    const QRegularExpression form(QStringLiteral("^(\\d+) Hz, 16 Bit, (Stereo|Mono)$"));
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = form.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(AudioFormats::at(i).sampleRate, m.captured(1).toInt());
        EXPECT_EQ(AudioFormats::at(i).channels, m.captured(2) == QLatin1String("Stereo") ? 2 : 1);
    }
    for (int outside : {-1, AudioFormats::count()}) {
        EXPECT_EQ(AudioFormats::at(outside).sampleRate, 44100);
        EXPECT_EQ(AudioFormats::at(outside).channels, 2);
    }
}

namespace {
pa_cvolume stereo(pa_volume_t left, pa_volume_t right) {
    pa_cvolume v;
    v.channels = 2;
    v.values[0] = left;
    v.values[1] = right;
    return v;
}
pa_channel_map stereoMap() {
    pa_channel_map m;
    pa_channel_map_init_stereo(&m);
    return m;
}
} // namespace

TEST(AudioVolume, LevelIsLinearInTheServerVolume) {
    struct Row {
        int level;
        pa_volume_t volume; // what the server then holds on the louder channel
    } rows[] = {{0, 0}, {65535, PA_VOLUME_NORM}, {32768, PA_VOLUME_NORM / 2 + 1}, {16384, 16384}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.level);
        const pa_cvolume v =
            AudioVolume::withLevel(stereo(PA_VOLUME_NORM, PA_VOLUME_NORM), r.level);
        EXPECT_NEAR(double(pa_cvolume_max(&v)), double(r.volume), 1.0);
        EXPECT_EQ(AudioVolume::level(v), r.level);
    }
    // Above 100 % reads as the top of the range.
    EXPECT_EQ(AudioVolume::level(stereo(PA_VOLUME_NORM * 2, PA_VOLUME_NORM)), 65535);
    // A new level keeps the balance, and a silent source comes back in the middle.
    const pa_cvolume leaning = stereo(PA_VOLUME_NORM, PA_VOLUME_NORM / 2);
    const pa_cvolume halved = AudioVolume::withLevel(leaning, 32768);
    EXPECT_NEAR(double(halved.values[1]) / halved.values[0], 0.5, 0.01);
    const pa_cvolume fromSilence = AudioVolume::withLevel(stereo(0, 0), 32768);
    EXPECT_EQ(fromSilence.values[0], fromSilence.values[1]);
}

TEST(AudioVolume, BalanceMovesOneSideDown) {
    const pa_channel_map map = stereoMap();
    struct Row {
        int balance;
        double left, right; // share of the full volume
    } rows[] = {{0, 1, 1}, {-16384, 1, 0.5}, {16384, 0.5, 1}, {-32768, 1, 0}, {32767, 0, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.balance);
        const pa_cvolume v =
            AudioVolume::withBalance(stereo(PA_VOLUME_NORM, PA_VOLUME_NORM), map, r.balance);
        EXPECT_NEAR(double(v.values[0]) / PA_VOLUME_NORM, r.left, 0.001);
        EXPECT_NEAR(double(v.values[1]) / PA_VOLUME_NORM, r.right, 0.001);
        EXPECT_NEAR(AudioVolume::balance(v, map), r.balance, 2);
    }
    // Mono has no balance: it reads 0 and setting one changes nothing.
    pa_channel_map mono;
    pa_channel_map_init_mono(&mono);
    pa_cvolume one;
    pa_cvolume_set(&one, 1, PA_VOLUME_NORM);
    EXPECT_EQ(AudioVolume::balance(one, mono), 0);
    const pa_cvolume same = AudioVolume::withBalance(one, mono, -20000);
    EXPECT_TRUE(pa_cvolume_equal(&same, &one));
}

namespace {
PulseSource source(uint32_t index, const char *name, const char *description, bool monitor) {
    PulseSource s;
    s.index = index;
    s.name = name;
    s.description = description;
    s.monitor = monitor;
    return s;
}
} // namespace

TEST(AudioSourceTable, IndexesStayPutWhileDevicesComeAndGo) {
    AudioSourceTable t;
    const PulseSource recMonitor = source(0, "rec.monitor", "Monitor of RecSink", true);
    const PulseSource micMonitor = source(1, "mic.monitor", "Monitor of MicFeed", true);
    const PulseSource mic = source(2, "mic", "Virtual\nMic", false);
    EXPECT_TRUE(t.update({recMonitor, micMonitor, mic}));
    // Real inputs first, then the monitors of outputs; labels are single lines.
    EXPECT_EQ(t.labels(), QStringLiteral("Virtual Mic\nMonitor of RecSink\nMonitor of MicFeed"));
    EXPECT_FALSE(t.update({micMonitor, mic, recMonitor})); // same sources: nothing changed

    // The recording sink goes away: its entry stays, absent; a USB microphone arrives.
    EXPECT_TRUE(t.update({mic, micMonitor, source(7, "usb", "USB Mic", false)}));
    EXPECT_EQ(t.size(), 4);
    EXPECT_EQ(t.present(1), nullptr);
    ASSERT_NE(t.present(2), nullptr);
    EXPECT_EQ(t.present(2)->name, "mic.monitor");
    EXPECT_EQ(t.indexOf("usb"), 3);
    EXPECT_EQ(t.present(4), nullptr);
    EXPECT_EQ(t.present(-1), nullptr);

    // It comes back under a new server index: same entry again.
    PulseSource back = recMonitor;
    back.index = 9;
    EXPECT_TRUE(t.update({mic, micMonitor, source(7, "usb", "USB Mic", false), back}));
    ASSERT_NE(t.present(1), nullptr);
    EXPECT_EQ(t.present(1)->index, 9u);

    // A second source with a description already listed is told apart by its name.
    t.update({mic, micMonitor, back, source(8, "usb2", "USB Mic", false)});
    EXPECT_TRUE(t.labels().endsWith(QStringLiteral("\nUSB Mic\nUSB Mic (usb2)")));

    // The server goes away: every entry is absent, none is dangling.
    EXPECT_TRUE(t.update({}));
    for (int i = 0; i < t.size(); ++i)
        EXPECT_EQ(t.present(i), nullptr);
}
