#pragma once

#include <QString>

// Whether an X display answers, asked before the toolkit connects (the toolkit ends the
// process without a word of its own when it cannot). Empty when a connection opened, else
// the reason in a few words. Any thread.
QString x11DisplayProblem(const QString &display);
