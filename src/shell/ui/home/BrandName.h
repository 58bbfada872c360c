#pragma once

#include <QTextLayout>
#include <QWidget>

// The product's name on the home's header, in two weights: its first four letters heavy in the light text colour,
// its last three thin in the accent colour. The name is laid out once per size and drawn from that layout: no text
// document, and no font of the widget's own that nothing draws with.
class BrandName : public QWidget
{
    Q_OBJECT
public:
    explicit BrandName(QWidget* parent = nullptr);

    // pixels: the size of both parts.
    void setPixelSize(int pixels);

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTextLayout m_layout;
    QSize m_size;
};
