#pragma once

#include "core/ui/AppIcon.h"
#include "shell/ui/kit/ElideLines.h"

#include <QWidget>

#include <optional>

// The face of a film or series tile of the home: the cover (the picture over a dark rounded box, or the fallback
// icon on it), the rating badge over the cover's top corner on the side where the page ends, and the name under the
// cover in at most two lines. The face draws the box and the name itself, the name laid out once for its width; the
// picture and the badge are its only children, so that a row of posters costs few widgets and no layouts.
class PosterFace : public QWidget
{
    Q_OBJECT
public:
    // coverHeight in pixels; nameSize in units of the theme; decodeWidth is the picture's.
    PosterFace(const QString& name, const QString& url, AppIcon fallback, int coverHeight, int nameSize,
        int decodeWidth, std::optional<QString> badge);

    // The cover's box, at the face's top.
    QRect coverBox() const { return { 0, 0, width(), m_coverHeight }; }
    // The name as shown at the face's width (lines joined by line feeds) and the box it is drawn in.
    QString shownName() const;
    QRect nameBox() const;
    // The badge's text, or nothing when the tile has none.
    std::optional<QString> badgeText() const;
    // The picture (an ArtworkImage) or the fallback icon.
    QWidget* picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();
    void layOutName() const { m_name.layOut(font(), width()); }

    mutable ElidedText m_name;
    int m_coverHeight;
    QWidget* m_picture = nullptr;
    bool m_pictureFills = false;
    QWidget* m_badge = nullptr;
};
