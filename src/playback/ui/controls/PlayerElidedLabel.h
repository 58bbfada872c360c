#pragma once

#include "core/ui/ThemeStyles.h"

#include <QWidget>

// A text of the player in one of the theme's text styles, cut with an ellipsis to its width over up to
// maxLines lines.
class PlayerElidedLabel : public QWidget
{
    Q_OBJECT
public:
    PlayerElidedLabel(const TextStyle& style, int maxLines = 1, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextStyle(const TextStyle& style);
    void setAlignment(Qt::Alignment alignment);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines(int width) const;

    TextStyle m_style;
    int m_maxLines;
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeading | Qt::AlignVCenter;
};
