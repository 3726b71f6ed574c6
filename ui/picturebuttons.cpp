/*
 * Each press makes a plan in pictures, puts the plan's questions to the player through the sink
 * unless the plan is refused, then has pictures carry the plan out and shows the result.
 */
#include "picturebuttons.h"

#include "message.h"
#include "pictures.h"

namespace picturebuttons {

void importClicked(pictures::Region region, const QString &sourceText, const QString &gameText, const QString &appDir,
                   MessageSink &messages)
{
    const pictures::ImportPlan plan = pictures::planImport(region, sourceText, gameText, appDir);
    // A refused plan asks nothing; importPicture still runs on it and its result is shown.
    if (!plan.refusal) {
        for (const Message &question : plan.questions) {
            // The first "no" ends the press: nothing is written and nothing is shown.
            if (!messages.ask(question))
                return;
        }
    }
    messages.show(pictures::importPicture(plan));
}

void restoreClicked(pictures::Region region, const QString &gameText, const QString &appDir, MessageSink &messages)
{
    pictures::RestorePlan plan = pictures::planRestore(region, gameText, appDir);
    // The question is whether to cut the archive back; "no" still writes the bytes back.
    if (!plan.refusal && plan.question && !messages.ask(*plan.question))
        plan.cutTo.reset();
    messages.show(pictures::restorePicture(plan));
}

} // namespace picturebuttons
