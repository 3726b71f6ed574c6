#pragma once

#include <QLabel>
#include <QString>

// The preview picture of one appearance. It decodes its JPEG when it is first shown on
// screen, so start-up and quick scrolling decode only what the player actually sees. The
// player's own picture in AppDir\previews replaces the built-in one.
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
