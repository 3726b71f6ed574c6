#pragma once

#include "sessiontables.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QSize>
#include <QString>
#include <array>
#include <optional>

// The picture in a file, decoded no larger than the frame: a larger picture is decoded scaled
// down to fit it, keeping its aspect ratio (a JPEG decoder does most of that while decoding, so
// the full-size picture is never held); a smaller one keeps its own size. Null when the file
// holds no picture.
QImage previewImage(const QString &path, QSize frame);

// The preview picture of one appearance. It decodes its JPEG when it is shown on screen, so
// start-up and quick scrolling decode only what the player actually sees, and at the label's
// size, so a player's photograph costs no more than a built-in picture. The player's own
// picture in AppDir\previews replaces the built-in one.
class PreviewLabel : public QLabel {
public:
    PreviewLabel(int appearance, QString appDir, QWidget *parent)
        : QLabel(parent), m_appearance(appearance), m_appDir(std::move(appDir)) {}

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_appearance;
    QString m_appDir;
};

// The picture array Image1(0)..Image1(43), children of the window, of which at most one is
// visible. Only the preview on screen and the few shown just before it keep their pictures;
// the others are decoded again when they come back.
class PreviewArray {
public:
    static constexpr int count = selectors::maximum(selectors::Appearance) + 1;
    // Previews that hold a picture at any time: the one on screen and the last ones before it.
    static constexpr qsizetype kept = 3;

    PreviewArray(const QString &appDir, QWidget *window);

    // Shows the preview of this appearance alone, or none for an appearance without one.
    void show(std::optional<int> appearance);

private:
    std::array<PreviewLabel *, count> m_labels{};
    QList<int> m_recent;   // appearances last shown, the latest first
};
