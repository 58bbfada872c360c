#pragma once

#include "core/ui/controls/StyledLabel.h"

#include <QImage>

#include <memory>

template <typename Result> class ParallelStep;

// The profile's avatar on the home's header: an emoji in one of the theme's text styles.
//
// An emoji comes from the system's colour emoji font, and the first text that needs that font walks the whole font
// fallback list and loads it (some 10 MB): about 10 ms of the way to the first frame of every start. So the label
// never lays out the emoji itself. It draws it into pictures on the thread pool, as a plain-text label would draw
// that text (same font, colour, pixel ratio, and the same fraction of a pixel where the label centres the line),
// takes the size such a label asks for, and shows the picture once drawn, and at the latest when its window is
// about to draw its next frame: the drawing begun on the pool is then taken as it stands (waited for while a thread
// draws it, drawn there when none has begun), so the first frame of a start shows the avatar with the rest of the
// header. Pictures drawn once are kept for the process: a home built again, or a profile chosen again, shows its
// avatar at once.
class AvatarLabel : public StyledLabel
{
    Q_OBJECT
public:
    // What a plain-text label shows for one text: pictures by [aligned right][odd spare height], each with the text
    // at the fraction of a pixel the label would draw it at, and the size the label would ask for.
    struct Picture
    {
        QImage pictures[2][2];
        QSize size;
        QSizeF textSize;
    };

    explicit AvatarLabel(const TextStyle& style, QWidget* parent = nullptr);

    // Shows avatar (an emoji, or any short text); the text stays readable through avatar().
    void setAvatar(const QString& avatar);
    const QString& avatar() const { return m_avatar; }
    // Whether the avatar last set is drawn.
    bool isAvatarShown() const { return !m_picture.size.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The picture of the avatar last set is shown.
    void avatarShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPicture(const Picture& picture);
    // Shows the drawing of the avatar in hand, waiting for it or drawing it here when it is not made yet.
    void takeDrawing();
    // No drawing is awaited any more.
    void stopWaiting();
    // The drawing with this key is made: the labels waiting for it show it.
    static void deliverDrawn(const QString& key);

    QString m_avatar;
    Picture m_picture;
    // The drawing of m_avatar while it is not shown yet.
    std::shared_ptr<ParallelStep<Picture>> m_drawing;
};
