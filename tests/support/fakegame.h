#pragma once

#include "pictureregions.h"
#include "savelayout.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

// A fake game install in a given folder, for tests, benchmarks and the first-run demo:
// the game executable, a save file with known values in the four slots, the model files
// of every roster officer (stock, costume and "m2" variants) and the two picture
// archives with a real picture at each region the editor patches.
class FakeGame {
public:
    struct Options {
        // The game's folders with other case than the program forms ("Media/Data/Model"),
        // to exercise the case-insensitive path lookup.
        bool mixedCase = false;
        // Leave files that already exist as they are and create only the missing ones.
        bool keepExisting = false;
    };

    // The regions and their archives are those of the program (pictures::regions): a region
    // added there gets its picture here without a change to the fake game.
    using Region = pictures::Region;

    static constexpr int saveLength = 2048;
    // The program cuts exactly this many characters off the executable path.
    static inline const QString executableName = QStringLiteral("VarnowCustomOfficer.exe");

    FakeGame(const QString &root, Options options);
    explicit FakeGame(const QString &root) : FakeGame(root, Options{}) {}

    // False when a file could not be made; errorString() says which.
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    QString root() const { return m_root; }
    QString gameDir() const { return m_root + u'/'; }   // what the program derives from executablePath()
    QString executablePath() const { return m_root + u'/' + executableName; }
    QString savePath() const { return m_root + QStringLiteral("/save/VARNOW00.SAV"); }

    // File-system paths as built (with the chosen case).
    QString modelDir() const;
    QString m2Dir() const;
    QString modelFilePath(const QString &fileName) const { return modelDir() + u'/' + fileName; }
    QString m2FilePath(const QString &fileName) const { return m2Dir() + u'/' + fileName; }
    // An archive as the region table names it (pictures::backgroundArchive).
    QString archivePath(std::u16string_view archive) const;
    QString regionArchivePath(Region region) const { return archivePath(pictures::regionOf(region).archive); }

    // The save file as built: pseudo-random bytes with the slot values written over them.
    static QByteArray defaultSaveBytes();
    // The values written into a slot 1..4, in savelayout::Entry order.
    static SlotValues slotValues(int slot);
    // The byte the fixture puts at savelayout::clearedByCommit: never 0, so a commit shows.
    static constexpr char clearedByCommitValue = 0x5A;

    // The archives of the region table, each once, in the table's order.
    static QList<std::u16string_view> archives();

    // The files of a roster stem in media/data/model and in media/data/model/m2: the live
    // files the swap scripts replace and every file the costume rule takes from a backup of
    // these folders.
    static QStringList modelFileNames(const QString &stem);
    static QStringList m2FileNames(const QString &stem);
    // What a costume backup leaves in an AppDir for one stem: its files of the model folder in
    // AppDir/1, those of the m2 folder in AppDir/2. False when a file could not be copied.
    bool keepCostumesIn(const QString &appDir, const QString &stem) const;
    // Every model file holds its own name, repeated, so a copy shows where it came from.
    static QByteArray modelFileContent(const QString &fileName);

    // The picture stored at a region (JPEG backgrounds, BMP portraits) and its size; every
    // region's picture is its own.
    static QByteArray pictureBytes(Region region);
    static QSize pictureSize(Region region);
    static qint64 archiveLength(std::u16string_view archive);

private:
    void build();
    void writeFile(const QString &path, const QByteArray &bytes);
    void writeArchive(std::u16string_view archive);
    // A path below GameDir as the program writes it (backslashes), as built.
    QString gamePath(QStringView programText) const;

    QString m_root;
    Options m_options;
    QString m_error;
};
