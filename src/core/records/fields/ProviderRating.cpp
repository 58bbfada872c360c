#include "core/records/fields/ProviderRating.h"

#include <QString>

namespace ProviderRating {

double valueOf(QStringView rating)
{
    QString text = rating.trimmed().toString();
    // Only one comma can be a decimal one; "1,234.5" is no rating a provider sends.
    if (text.count(u',') == 1 && !text.contains(u'.'))
        text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && qIsFinite(value) ? value : 0.0;
}

} // namespace ProviderRating
