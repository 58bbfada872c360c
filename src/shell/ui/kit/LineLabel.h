#pragma once

#include "core/ui/controls/StyledLabel.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>

// A label of plain text that lays its text out once, for its text and font, and answers every size question and
// every paint from that layout. A plain label shapes its text again for each of the three sizes it reckons and for
// every paint; on the home, where dozens of labels are measured and drawn before the first frame, that was a good
// part of the start. It measures and draws exactly as a plain label does (alignment, margins, minimum size, the
// direction of the text's own script, lines on whole pixels); what it does not draw itself (an empty text, word
// wrap, a frame, an indent, selectable or disabled text) it leaves to the plain label.
class LineLabel : public StyledLabel
{
    Q_OBJECT
public:
    LineLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr);
    ~LineLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawsItself() const;
    // Lays the text out again only when the text or the font is another than last time.
    void layOut() const;

    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable QString m_laidText;
    mutable QFont m_laidFont;
    // The lines' widest natural width and their height as a label reckons it.
    mutable qreal m_width = 0;
    mutable qreal m_height = 0;
};
