#include "atomicwriter.h"

// Windows: the runs are written in place. A copy renamed over the save would need
// ReplaceFileW to keep the file's security and attributes; until then the in-place write,
// which keeps everything of the file but its bytes, is the safer of the two.
WriteStatus writeAllOrNothing(const QString &programPath, const QList<ByteRun> &runs)
{
    return writeInPlace(programPath, runs);
}

WriteStatus writeAllOrNothing(const QString &programPath, fileaccess::OpenFile file, const QList<ByteRun> &runs)
{
    file.close();
    return writeInPlace(programPath, runs);
}

void setWriteStepHook(std::function<void(const char *)>)
{
}
