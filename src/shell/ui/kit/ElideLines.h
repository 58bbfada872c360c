#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <memory>

class QPainter;
class QRect;
struct TextStyle;

// Lays out every line of layout at lineWidth, one under another as a label lays them: leading between the lines, not
// above the first, each line on a whole pixel. Gives their exact height (QTextLine::height() is rounded up) and the
// widest line's natural width.
struct LaidLines
{
    qreal height = 0;
    qreal widest = 0;
};
LaidLines layOutLines(QTextLayout& layout, qreal lineWidth, qreal leading);

// The text cut to at most maxLines lines of width, the last one ending in an ellipsis when the text goes on.
QString elideLines(const QString& text, const QFont& font, int width, int maxLines);

// A text cut as elideLines cuts it, laid out once for a font and a width and drawn from that layout as
// often as it is painted: no measuring and shaping again for every size question and every frame. It is drawn as a
// word-wrapped label draws its text (in the direction of the text's own script, lines on whole pixels, centred on the
// height).
class ElidedText
{
public:
    ElidedText(const QString& text, int maxLines);

    // Lays the text out again only when the font or the width is another than last time.
    void layOut(const QFont& font, int width);
    // The lines shown, joined by line feeds, and their height as a label reckons it (whole pixels); both of the last
    // layout.
    const QString& shown() const { return m_shown; }
    int height() const { return m_height; }
    const QString& text() const { return m_text; }
    // Draws the last layout in box, centred on its height, in the painter's pen.
    void draw(QPainter& painter, const QRect& box) const;

private:
    QString m_text;
    int m_maxLines;
    QFont m_font;
    int m_width = -1;
    QString m_shown;
    qreal m_exactHeight = 0;
    int m_height = 0;
    bool m_alignRight = false;
    std::unique_ptr<QTextLayout> m_layout;
};

// A name in at most a given number of lines, the last one ending in an ellipsis when the name goes on (the names of
// the home's tiles). It is laid out once for the width it is given and drawn from that layout; its height is that of
// the lines shown, up to the lines it may take.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(const QString& text, int maxLines, const TextStyle& style, QWidget* parent = nullptr);

    const QString& text() const { return m_text.text(); }
    // The lines shown at the label's width, joined by line feeds.
    QString shownText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The width is the layout's to give; only the height follows the text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return { 0, 0 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layOut(int width) const { m_text.layOut(font(), width); }

    mutable ElidedText m_text;
    QColor m_color;
};
