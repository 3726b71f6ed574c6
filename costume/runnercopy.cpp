// The runner's copying, what both systems share; each system's side is in
// runnercopy_posix.cpp and runnercopy_win.cpp.
#include "runnercopy.h"

#include "scriptlauncher.h"

#include <atomic>
#include <thread>

namespace runner {

namespace {

std::atomic<int> stopping{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets it");

// Reads the editor's lines until one says stop; an input that ends says nothing.
void watchInput()
{
    const QByteArray stop = costume::runnerStopLine();
    QByteArray line;
    char buffer[256];
    qint64 got;
    while ((got = readStandardInput(buffer, sizeof buffer)) > 0) {
        for (qint64 i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                // A line far longer than any request is none.
                if (line.size() <= stop.size())
                    line += buffer[i];
                continue;
            }
            if (line == stop || line == stop + '\r')
                requestStop();
            line.clear();
        }
    }
}

} // namespace

void requestStop()
{
    stopping.store(1);
}

bool stopRequested()
{
    return stopping.load() != 0;
}

void startInputWatch()
{
    // It blocks on the input for the whole run; the runner ends without waiting for it.
    std::thread(watchInput).detach();
}

bool isTemporaryName(const QByteArray &name, qint64 *pid)
{
    if (name.size() < 9 || !name.startsWith('.') || !name.endsWith(".tmp"))
        return false;
    // Back from ".tmp": digits, "-", digits, ".".
    qsizetype i = name.size() - 4;
    qsizetype digits = 0;
    while (i > 1 && name[i - 1] >= '0' && name[i - 1] <= '9') {
        --i;
        ++digits;
    }
    if (digits == 0 || i < 2 || name[i - 1] != '-')
        return false;
    --i;
    const qsizetype pidEnd = i;
    while (i > 1 && name[i - 1] >= '0' && name[i - 1] <= '9')
        --i;
    if (i == pidEnd || i < 2 || name[i - 1] != '.' || pidEnd - i > 9)
        return false;
    *pid = name.sliced(i, pidEnd - i).toLongLong();
    return *pid > 0;
}

QByteArray temporaryName(const QByteArray &name, qint64 pid, int serial)
{
    return '.' + name + '.' + QByteArray::number(pid) + '-' + QByteArray::number(serial) + ".tmp";
}

QByteArray TargetFolder::otherCase(const QByteArray &name)
{
    if (m_names.isEmpty() && m_byFoldedName.isEmpty())
        return QByteArray();
    // Folded once, at the first name that is missing as written.
    if (!m_names.isEmpty()) {
        for (const QByteArray &entry : std::as_const(m_names))
            m_byFoldedName.insert(fsText(entry).toCaseFolded(), entry);
        m_names.clear();
    }
    return m_byFoldedName.value(fsText(name).toCaseFolded());
}

bool TargetFolder::listedWithout(const QByteArray &name)
{
    return m_listed && otherCase(name).isEmpty();
}

bool AllowedFolders::contains(const fileaccess::FileIdentity &folder) const
{
    return folder.known() && m_folders.contains(folder);
}

} // namespace runner
