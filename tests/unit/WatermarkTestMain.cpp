// Text is drawn with QPainter, which needs a QGuiApplication; the offscreen platform keeps
// these tests free of a display.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
