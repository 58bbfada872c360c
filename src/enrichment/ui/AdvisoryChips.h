#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// A painted run of small rounded chips that wraps onto further lines when the width runs out: the label in its
// colour on a faint fill of the same colour (a badge: bolder, stronger fill), optionally ending in a chevron.
class AdvisoryChips : public QWidget
{
    Q_OBJECT

public:
    struct Chip
    {
        QString label;
        QColor color;
        bool badge = false;
    };

    explicit AdvisoryChips(QWidget* parent = nullptr);

    void setChips(QList<Chip> chips, bool chevron);
    const QList<Chip>& chips() const { return m_chips; }
    QStringList labels() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The chips' rectangles laid out in width (the chevron last when shown).
    QList<QRectF> layoutFor(int width) const;

    QList<Chip> m_chips;
    bool m_chevron = false;
};
