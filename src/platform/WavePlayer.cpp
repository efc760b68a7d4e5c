/*
 * Looks for paplay and starts it detached, ringing the bell when the player, the file or the start
 * fails.
 */
#include "WavePlayer.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

void playWaveAsync(const QString &path) {
    const QString player = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (!player.isEmpty() && QFileInfo(path).isFile() && QProcess::startDetached(player, {path}))
        return;
    QApplication::beep();
}
