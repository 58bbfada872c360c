#pragma once

#include <QStringView>

namespace ProviderRating {

// A provider's rating text as a number: "7.5", "7,5" (a decimal comma, as European panels write it) and blanks
// around it read as 7.5; a text that is no number ("N/A", "") counts 0.
double valueOf(QStringView rating);

} // namespace ProviderRating
