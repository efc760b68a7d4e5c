#pragma once

#include <QString>

// The desktop's autostart entry that starts the program at log-in:
// $XDG_CONFIG_HOME/autostart/"Orvanta Capturo.desktop" (default ~/.config/autostart).
// It is recognised by its name only, so an entry of that name made by hand counts too.
namespace AutostartEntry {

QString path();
bool exists();
// Writes the entry for `program` (an absolute path) whole or not at all. False, with the
// reason in `error`, when it cannot be written or the path cannot be put in an Exec line.
bool create(const QString &program, QString *error = nullptr);
bool remove(QString *error = nullptr);

// The Desktop Entry text for `program`; empty when the path holds a character no Exec line
// can carry (a line break or another control character).
QString text(const QString &program);
// `program` as one quoted Exec argument: inside double quotes ", `, $ and \ take a backslash,
// then the string escape doubles every backslash and % becomes %%.
QString quotedExec(const QString &program);

} // namespace AutostartEntry
