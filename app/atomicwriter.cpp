#include "atomicwriter.h"
#include "atomicwriter_p.h"

// What both systems' writers share; each system's side holds the replace itself.

namespace {

std::function<void(const char *)> &stepHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

} // namespace

void atomicwriter::stepDone(const char *step)
{
    if (const auto &hook = stepHook())
        hook(step);
}

void setWriteStepHook(std::function<void(const char *step)> hook)
{
    stepHook() = std::move(hook);
}

WriteStatus writeAllOrNothing(const QString &programPath, const QList<ByteRun> &runs, const paths::WinePrefixes &prefixes)
{
    // Opened for writing, as an in-place write would be: a read-only or immutable file, a
    // folder, a pipe, a device or a file another program holds is refused before anything is
    // made beside it.
    return writeAllOrNothing(programPath, fileaccess::openRegular(programPath, fileaccess::Access::ReadWrite, prefixes), runs, prefixes);
}
