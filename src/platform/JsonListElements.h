#pragma once

#include <QByteArrayView>
#include <QList>

#include <optional>

// The texts of the elements of a JSON list, each exactly as written (without the white space around it), for a
// list whose elements must be read one by one because one of them may be nested too deep to read. Nothing when
// the text is not valid JSON or not a list. Checks and scans without recursion and without building any value,
// so it is safe on text nested to any depth. The views point into utf8.
std::optional<QList<QByteArrayView>> listElementTexts(QByteArrayView utf8);
