#pragma once

#include "EngineTypes.h"

#include <QString>

class QWidget;
class TVideoGrabber;

// The selected compressor's own settings dialog (the "Settings" buttons of the video panel):
// shows what the engine records that compressor with, hands an accepted change to the engine
// and keeps it in `settingsFile` (when given) so it survives a restart, as a codec's own
// dialog keeps its settings. False when the list has no selection. UI thread only.
bool showCompressorDialog(TVideoGrabber &engine, TDialog dialog, QWidget *parent,
                          const QString &settingsFile);

// Reads every compressor's kept settings from `settingsFile` into the engine. Values out of
// range are held to the dialog's limits; a value that is not a number is skipped with a line
// on stderr, so a damaged file never stops the program.
void loadCompressorSettings(TVideoGrabber &engine, const QString &settingsFile);
