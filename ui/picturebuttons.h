#pragma once

#include "pictureregions.h"

#include <QString>

class MessageSink;

// The eight picture buttons of the main window: import asks the import's questions, stops
// at the first "no", and then writes; restore asks whether to cut the archive back when the
// archive changed after the import; both show what came of it.
namespace picturebuttons {

void importClicked(pictures::Region region, const QString &sourceText, const QString &gameText, const QString &appDir,
                   MessageSink &messages);
void restoreClicked(pictures::Region region, const QString &gameText, const QString &appDir, MessageSink &messages);

} // namespace picturebuttons
