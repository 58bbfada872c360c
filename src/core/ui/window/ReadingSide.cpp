/*
 * Rewrites the horizontal alignment of the labels below a widget from its layout direction.
 */
#include "core/ui/window/ReadingSide.h"

#include <QLabel>

void alignTextsToReadingSide(QWidget& root)
{
    const Qt::Alignment side = root.layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    for (QLabel* text : root.findChildren<QLabel*>()) {
        const Qt::Alignment horizontal = text->alignment() & Qt::AlignHorizontal_Mask;
        // The vertical bits are kept: under a right-to-left root, AlignLeft with AlignTop becomes
        // AlignRight with AlignTop.
        if (horizontal == Qt::AlignLeft || horizontal == Qt::AlignRight)
            text->setAlignment(side | (text->alignment() & Qt::AlignVertical_Mask));
    }
}
