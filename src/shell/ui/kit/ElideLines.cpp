#include "shell/ui/kit/ElideLines.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>

QString elideLines(const QString& text, const QFont& font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    if (maxLines <= 1)
        return metrics.elidedText(text, Qt::ElideRight, width);
    QTextLayout layout(text);
    layout.setFont(font);
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size())
        lines.append(metrics.elidedText(text.mid(consumed).trimmed(), Qt::ElideRight, width));
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}
