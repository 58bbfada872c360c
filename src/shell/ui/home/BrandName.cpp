#include "shell/ui/home/BrandName.h"

#include "core/i18n/UiTexts.h"
#include "core/ui/Theme.h"

#include <QPainter>
#include <QTextCharFormat>

#include <cmath>

namespace {

constexpr int heavyLetters = 4;

} // namespace

BrandName::BrandName(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(UiTexts::productName());
}

void BrandName::setPixelSize(int pixels)
{
    const QString name = UiTexts::productName();
    // The heavy part's font is the layout's own, so the two parts are all the fonts it needs.
    QFont heavy = font();
    heavy.setPixelSize(pixels);
    heavy.setWeight(QFont::ExtraBold);
    QTextCharFormat heavyPart;
    heavyPart.setForeground(theme().color.lightText);
    QTextCharFormat thinPart;
    thinPart.setFontWeight(QFont::ExtraLight);
    thinPart.setForeground(theme().color.accent);
    // A Latin name: it reads left to right on a mirrored page too.
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    m_layout.clearLayout();
    m_layout.setText(name);
    m_layout.setFont(heavy);
    m_layout.setTextOption(option);
    m_layout.setFormats({ QTextLayout::FormatRange { 0, heavyLetters, heavyPart },
        QTextLayout::FormatRange { heavyLetters, int(name.size()) - heavyLetters, thinPart } });
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    line.setLineWidth(1e6);
    m_layout.endLayout();
    m_size = QSize(int(std::ceil(line.naturalTextWidth())), int(std::ceil(line.height())));
    updateGeometry();
    update();
}

void BrandName::paintEvent(QPaintEvent*)
{
    // At the reading start of the room the header gives it, centred in its height, as a label places its text.
    const qreal x = isRightToLeft() ? width() - m_size.width() : 0;
    const qreal y = (height() - m_size.height()) / 2;
    QPainter painter(this);
    m_layout.draw(&painter, QPointF(x, y));
}
