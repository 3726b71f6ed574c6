#include "saverecognise.h"

#include "fileaccess.h"
#include "savefilecheck.h"
#include "saveslot.h"
#include "selectors.h"

namespace saverecognise {

bool fitsSaveLayout(const QString &path)
{
    // Opened first, then looked at: a pipe put in the file's place is refused without waiting.
    // The search offers files of the file system's own folders: no drive letter to resolve.
    const fileaccess::OpenFile save = fileaccess::openRegular(path, fileaccess::Access::Read, paths::WinePrefixes());
    if (!save.isOpen() || save.size() < minimumLength || savefilecheck::checkOpenedSave(save))
        return false;
    const std::optional<SaveBuffer> buffer = saveslot::read(save);
    if (!buffer)
        return false;
    for (int slot = 1; slot <= savelayout::slotCount; ++slot) {
        const std::optional<SlotValues> values = saveslot::values(*buffer, slot);
        if (!values)
            return false;
        for (int e = 0; e < savelayout::EntryCount; ++e) {
            if ((*values)[std::size_t(e)] < 0 || (*values)[std::size_t(e)] > selectors::maximum(selectors::selectorOf(savelayout::Entry(e))))
                return false;
        }
    }
    return true;
}

} // namespace saverecognise
