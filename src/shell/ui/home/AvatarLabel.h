#pragma once

#include "core/ui/controls/StyledLabel.h"

#include <QCoroTask>
#include <QImage>

// The profile's avatar on the home's header: an emoji in one of the theme's text styles.
//
// An emoji comes from the system's colour emoji font, and the first text that needs that font walks the whole font
// fallback list and loads it (some 10 MB): about 10 ms of the way to the first frame of every start. So the label
// never lays out the emoji itself. It draws it into pictures on the thread pool, as a plain-text label would draw
// that text (same font, colour, pixel ratio, and the same fraction of a pixel where the label centres the line),
// takes the size such a label asks for, and shows the picture once drawn; that is before the first frame as a rule,
// and until then the label is empty. Pictures drawn once are kept for the process: a home built again, or a profile
// chosen again, shows its avatar at once.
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

private:
    QCoro::Task<> drawAndShow(QString avatar);
    void showPicture(const Picture& picture);

    QString m_avatar;
    Picture m_picture;
};
