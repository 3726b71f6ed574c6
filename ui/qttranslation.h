#pragma once

class QCoreApplication;

// Qt's own texts (the standard buttons 是/否/确定/取消, the text boxes' context menus) in
// Chinese. The catalogue is looked for beside the program first, where the portable folder
// carries it, then where Qt keeps its translations. Without it the buttons stay English.
namespace qttranslation {

inline constexpr const char *catalogue = "qtbase_zh_CN";

// Installs the catalogue into the application; true when it was found.
bool install(QCoreApplication &app);

} // namespace qttranslation
