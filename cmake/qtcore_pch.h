// The headers nearly every file of the project includes, parsed once per build (see
// EDITOR_PCH in the top-level CMakeLists.txt). Only QtCore and the standard library: every
// target links QtCore, and a header of another Qt module would need its include path.
#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
