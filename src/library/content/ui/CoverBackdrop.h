#pragma once

#include <QColor>
#include <QWidget>

class PosterImages;

// A cover drawn cropped to fill the widget, darkened, with an optional fade into the page colour towards the
// bottom; a plain dark box without a cover or when it fails. Children lie over it.
class CoverBackdrop : public QWidget
{
    Q_OBJECT

public:
    explicit CoverBackdrop(QWidget* parent = nullptr);

    void setCover(const QString& url);
    // Black at darkness over the picture; then, when given, a layer of the page colour at layer opacity.
    void setShade(qreal darkness, qreal layer);
    // The narrow header's fade: clear at the top and still at 30 %, the page colour at 80 % at 70 %, and the
    // full page colour at the bottom.
    void setFade(bool fade)
    {
        m_fade = fade;
        update();
    }

    // The poster form: rounded corners, and a mark (a film glyph) on the dark box when there is no cover.
    void setPosterForm(qreal radius, const QString& mark)
    {
        m_radius = radius;
        m_mark = mark;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PosterImages* m_images;
    QString m_url;
    qreal m_darkness = 0.3;
    qreal m_layer = 0;
    bool m_fade = false;
    qreal m_radius = 0;
    QString m_mark;
};
