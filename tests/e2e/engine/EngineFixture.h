#pragma once

// The fixture of the engine's end-to-end tests: a full-desktop pattern window for the whole run,
// a temporary folder per test and capturo-record as a child process.
#include "EngineTestSupport.h"
#include "TestPattern.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace EngineTest {
inline Child g_window;

class PatternDesktop : public ::testing::Environment {
public:
    void SetUp() override {
        g_window = spawn({CAPTURO_PATTERN_WINDOW, "0", "0", "1920", "1080"},
                         (std::filesystem::temp_directory_path() /
                          ("engine-pattern-" + std::to_string(getpid()) + ".log"))
                             .string());
        ASSERT_TRUE(g_window.waitFor("ready", 20)) << g_window.output();
        movePointer(1700, 60); // out of the way of the crops below
    }
    void TearDown() override { g_window.terminate(); }
    static void movePointer(int x, int y) {
        const std::string cmd = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
};

class EngineRecording : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "engine-e2e.XXXXXX").string();
        m_dir = mkdtemp(tmpl.data());
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string path(const std::string &name) const {
        return (std::filesystem::path(m_dir) / name).string();
    }

    // Runs capturo-record to the end; returns its exit code and keeps its output.
    int record(std::vector<std::string> args, double timeout = 60) {
        Child c = startRecord(std::move(args));
        const int code = c.wait(timeout);
        m_log = c.output();
        return code;
    }
    // capturo-record in the background, with this test's folder as HOME and data folder.
    Child startRecord(std::vector<std::string> args, long fileSizeLimit = 0) {
        args.insert(args.begin(), CAPTURO_RECORD_TOOL);
        return spawn(args, path("record.log"), fileSizeLimit, m_dir);
    }
    std::string m_dir, m_log;
};
} // namespace EngineTest
