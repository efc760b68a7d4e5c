// The hot-key table and HotKey.ini: loading, saving, key texts, hints and matching, on real
// files in a temporary folder.
#include "HotKeyTable.h"
#include "ConfigError.h"
#include "IniFile.h"
#include "KeyHints.h"
#include "KeyNames.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

class HotKeyFile : public ::testing::Test {
protected:
    QString path() const { return m_dir.path() + "/HotKey.ini"; }
    // WriteOnly truncates, so a second call in one test replaces the earlier file completely. A
    // failed ASSERT_TRUE here leaves only this helper; the calling test is marked failed but runs
    // on.
    void write(const QByteArray &bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Opened without the Text flag, so CR LF pairs reach the comparisons unchanged. A file that
    // can't be opened reads as empty, the same as a file with no bytes.
    QByteArray read() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    HotKeyTable load() const {
        HotKeyTable table;
        LoadHotKeyTable(table, IniFile(path()));
        return table;
    }

    QTemporaryDir m_dir;
};

// A HotKeyN value is the single character whose byte is the key code: x is 120 (F9), y 121, z 122,
// { 123 (F12) and w 119 (F8).
const QByteArray Defaults = "[HotKey]\nCount=5\nHotKey0=x\nCASKey0=0\nHotKey1=y\nCASKey1=0\n"
                            "HotKey2=z\nCASKey2=0\nHotKey3={\nCASKey3=0\nHotKey4=w\nCASKey4=0\n";

// Every hint target records what it was given.
struct Hints {
    // A name is present only once its target has been called, which lets a test tell an untouched
    // hint from one set to an empty text.
    std::map<std::string, QString> seen;
    // The returned callbacks hold a pointer to this object, so it must outlive their use.
    KeyHintTargets targets() {
        auto into = [this](const char *name) {
            return [this, name](const QString &t) { seen[name] = t; };
        };
        // Initialised by position: the names must stay in the member order of KeyHintTargets, or
        // texts are recorded under the wrong name.
        return {into("record"), into("pause"),   into("pauseKey"),
                into("stop"),   into("stopKey"), into("image")};
    }
};

} // namespace

TEST_F(HotKeyFile, DefaultFileGivesTheFunctionKeysAndEveryHint) {
    write(Defaults);
    const HotKeyTable table = load();
    EXPECT_EQ(table.Count, 5);
    const char *texts[] = {"F9", "F10", "F11", "F12", "F8"};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(KeyText(table, n), texts[n]) << "slot " << n;

    Hints hints;
    ApplyKeyHints(table, hints.targets());
    // Comparing whole maps also catches an extra or missing hint. Slot 4 (F8) has a key text but
    // appears in none of the hints.
    const std::map<std::string, QString> want = {{"record", "Start Record - Press <F9>"},
                                                 {"pause", "Pause Record - Press F10"},
                                                 {"pauseKey", "F10"},
                                                 {"stop", "Press <F11> to stop record"},
                                                 {"stopKey", "F11"},
                                                 {"image", "Capture Image - Press <F12>"}};
    EXPECT_EQ(hints.seen, want);
}

TEST_F(HotKeyFile, ModifierSetsAndDeletedSlotsInKeyTexts) {
    // The modifier set is a sum of Ctrl 1, Alt 2 and Shift 4, so 7 is all three and 5 is Ctrl +
    // Shift. Byte 255 with set -1 is a deleted slot, and t is 116, F5.
    write("[HotKey]\nCount=3\nHotKey0=x\nCASKey0=7\nHotKey1=\xff\nCASKey1=-1\nHotKey2=t\n"
          "CASKey2=5\n");
    const HotKeyTable table = load();
    EXPECT_EQ(KeyText(table, 0), "Ctrl + Alt + Shift + F9");
    EXPECT_EQ(table.keyCodes[1], 255);
    EXPECT_EQ(table.modifierSets[1], -1);
    EXPECT_EQ(KeyText(table, 1), "");
    EXPECT_EQ(KeyText(table, 2), "Ctrl + Shift + F5");

    Hints hints;
    ApplyKeyHints(table, hints.targets());
    // Indexing the map inserts an empty text for a missing name, so "image" is checked with count
    // instead.
    EXPECT_EQ(hints.seen["record"], "Start Record - Press <Ctrl + Alt + Shift + F9>");
    EXPECT_EQ(hints.seen["pause"], "Pause Record - Press ");
    EXPECT_EQ(hints.seen["stopKey"], "Ctrl + Shift + F5");
    // Count=3: the snapshot hint is not touched.
    EXPECT_EQ(hints.seen.count("image"), 0u);
}

TEST_F(HotKeyFile, SlotsAtOrAboveCountKeepWhatTheyHeld) {
    write("[HotKey]\nCount=3\nHotKey0=x\nCASKey0=0\nHotKey1=y\nCASKey1=0\nHotKey2=z\nCASKey2=0\n"
          "HotKey3=a\nCASKey3=1\n");
    // Filled in before loading, which the load() helper can't do as it starts from a new table.
    // The file offers 97 and 1 for slot 3, so reading that slot would overwrite 123 and 2.
    HotKeyTable table;
    table.keyCodes[3] = 123;
    table.modifierSets[3] = 2;
    table.keyCodes[4] = 119;
    LoadHotKeyTable(table, IniFile(path()));
    EXPECT_EQ(table.Count, 3);
    EXPECT_EQ(table.keyCodes[3], 123);
    EXPECT_EQ(table.modifierSets[3], 2);
    EXPECT_EQ(table.keyCodes[4], 119);
}

TEST_F(HotKeyFile, MissingFileOrCountLoadsNothingAndSavesOnlyCount) {
    HotKeyTable table = load();
    EXPECT_EQ(table.Count, 0);
    SaveHotKeyTable(table, IniFile(path()));
    EXPECT_EQ(read(), "[HotKey]\r\nCount=0\r\n"); // a new file, as the profile functions write
}

TEST_F(HotKeyFile, MissingKeysTakeTheirDefaultsAndAnEmptyValueIsCodeZero) {
    // Slot 0 has no key at all and takes the default text, character code 48. Slot 1 has its key
    // with nothing after the equals sign, which gives 0 instead of the default.
    write("[HotKey]\nCount=2\nHotKey1=\n");
    const HotKeyTable table = load();
    EXPECT_EQ(table.keyCodes[0], '0'); // the default text "0"
    EXPECT_EQ(table.modifierSets[0], 0);
    EXPECT_EQ(table.keyCodes[1], 0);
    EXPECT_EQ(KeyText(table, 1), "");
}

TEST_F(HotKeyFile, NonIntegerStopsLoadingWithTheConversionMessage) {
    write("[HotKey]\nCount=3\nHotKey0=x\nCASKey0=0\nHotKey1=y\nCASKey1=abc\nHotKey2=z\n");
    // Kept outside the try block so the partly loaded table can be examined after the throw. Slots
    // load in order with no rollback: slot 0 stays set, slot 1 fails on abc, slot 2 stays 0.
    HotKeyTable table;
    try {
        LoadHotKeyTable(table, IniFile(path()));
        FAIL() << "no error";
    } catch (const ConfigError &e) {
        // The standard message, then where the value stands.
        EXPECT_EQ(e.message().section('\n', 0, 0), "'abc' is not a valid integer value");
        EXPECT_TRUE(e.message().section('\n', 1).contains("section ["))
            << e.message().toStdString();
    }
    EXPECT_EQ(table.keyCodes[0], 'x');
    EXPECT_EQ(table.keyCodes[2], 0); // not reached

    write("[HotKey]\nCount=five\n");
    EXPECT_THROW(load(), ConfigError);
}

TEST_F(HotKeyFile, SaveWritesOneByteCodesAndSignedSetsThatReloadUnchanged) {
    HotKeyTable table;
    table.Count = 5;
    // Codes above 127 must be written as one raw byte: 186 becomes \xba and 222 becomes \xde, not
    // a multi-byte UTF-8 sequence.
    const uint8_t codes[] = {120, 186, 255, 123, 222};
    const int8_t sets[] = {0, 3, -1, 4, 7};
    for (int n = 0; n < 5; ++n) {
        table.keyCodes[size_t(n)] = codes[n];
        table.modifierSets[size_t(n)] = sets[n];
    }
    SaveHotKeyTable(table, IniFile(path()));
    EXPECT_EQ(
        read(),
        QByteArray("[HotKey]\nCount=5\nHotKey0=x\nCASKey0=0\nHotKey1=\xba\nCASKey1=3\n"
                   "HotKey2=\xff\nCASKey2=-1\nHotKey3={\nCASKey3=4\nHotKey4=\xde\nCASKey4=7\n")
            .replace("\n", "\r\n"));
    const HotKeyTable back = load();
    EXPECT_EQ(back.keyCodes, table.keyCodes);
    EXPECT_EQ(back.modifierSets, table.modifierSets);
    EXPECT_EQ(KeyText(back, 1), "Ctrl + Alt + ;");
}

TEST_F(HotKeyFile, CountAbove99ReadsAndWrites99Slots) {
    QByteArray bytes = "[HotKey]\nCount=150\n";
    for (int n = 0; n < 150; ++n)
        bytes += "HotKey" + QByteArray::number(n) + "=a\nCASKey" + QByteArray::number(n) + "=1\n";
    write(bytes);
    HotKeyTable table = load();
    EXPECT_EQ(table.Count, 150);
    EXPECT_EQ(table.usedSlots(), 99);
    EXPECT_EQ(table.keyCodes[98], 'a');
    EXPECT_EQ(matchHotKeySlot(table, 'A', 1), -1); // 'a' (97) is not the A key (65)

    // Slot 98 is the last one the table holds. Changing it shows that saving reaches it, while
    // HotKey99 keeping its a shows that saving updates keys within the existing file.
    table.keyCodes[98] = 'b';
    SaveHotKeyTable(table, IniFile(path()));
    const IniFile file(path());
    EXPECT_EQ(file.readString("HotKey", "Count"), "150");
    EXPECT_EQ(file.readString("HotKey", "HotKey98"), "b");
    EXPECT_EQ(file.readString("HotKey", "HotKey99"), "a"); // beyond the table: left as it was
}

TEST_F(HotKeyFile, FirstFileHoldsTheDefaultsAndNeverReplacesOne) {
    EXPECT_TRUE(writeFirstHotKeyIni(path()));
    EXPECT_EQ(read(), QByteArray(Defaults).replace("\n", "\r\n"));
    // Differs from the defaults on purpose, so an overwrite would show in the bytes as well as in
    // the return value.
    write("[HotKey]\nCount=1\nHotKey0=a\nCASKey0=0\n");
    EXPECT_FALSE(writeFirstHotKeyIni(path()));
    EXPECT_EQ(read(), "[HotKey]\nCount=1\nHotKey0=a\nCASKey0=0\n");
}

TEST(HotKeyTable, MatchingNeedsTheExactModifierSetAndTheLowestSlotWins) {
    HotKeyTable table;
    table.Count = 5;
    // Slots 0 and 4 are identical, so code 120 with set 0 must give 0. Slot 1 shares the code but
    // needs Ctrl, and slot 3 is a deleted slot that 255 with set 0 must not match.
    const uint8_t codes[] = {120, 120, 186, 255, 120};
    const int8_t sets[] = {0, 1, 0, -1, 0};
    for (int n = 0; n < 5; ++n) {
        table.keyCodes[size_t(n)] = codes[n];
        table.modifierSets[size_t(n)] = sets[n];
    }
    struct Case {
        uint32_t code;
        int set;
        int slot;
    } cases[] = {
        {120, 0, 0}, {120, 1, 1},  {120, 2, -1}, {120, 5, -1},
        {186, 0, 2}, {186, 4, -1}, {255, 0, -1}, {121, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchHotKeySlot(table, c.code, c.set), c.slot) << c.code << "/" << c.set;
    // Slot 0 still holds 120 with set 0, so only Count can cause the -1. A negative Count likewise
    // means no slots.
    table.Count = 0;
    EXPECT_EQ(matchHotKeySlot(table, 120, 0), -1);
    table.Count = -4;
    EXPECT_EQ(matchHotKeySlot(table, 120, 0), -1);
}

TEST(HotKeyTable, OnlyCodesThatSurviveAsAnIniValueAreStorable) {
    // Zero, the control characters 9 to 13 and the space are refused; 8, just below that range, is
    // accepted in the next loop.
    for (const int code : {0, 9, 10, 11, 12, 13, 32})
        EXPECT_FALSE(isStorableKeyCode(uint8_t(code))) << code;
    for (const int code : {8, 27, 48, 65, 91, 120, 186, 219, 255})
        EXPECT_TRUE(isStorableKeyCode(uint8_t(code))) << code;
}

TEST(HotKeyTable, ModifierPrefixes) {
    // The index is the modifier set itself, for example 6 = 2 + 4 gives Alt + Shift. The names
    // come in the order Ctrl, Alt, Shift.
    const char *want[] = {"",         "Ctrl + ",         "Alt + ",         "Ctrl + Alt + ",
                          "Shift + ", "Ctrl + Shift + ", "Alt + Shift + ", "Ctrl + Alt + Shift + "};
    for (int set = 0; set < 8; ++set)
        EXPECT_EQ(modifierPrefix(set), want[set]) << set;
    // The values on either side of 0 to 7 give an empty prefix; -1 is also the set a deleted slot
    // carries.
    EXPECT_EQ(modifierPrefix(-1), "");
    EXPECT_EQ(modifierPrefix(8), "");
}
