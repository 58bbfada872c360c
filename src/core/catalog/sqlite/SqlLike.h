#pragma once

#include <QString>

// The one way a LIKE pattern is made from outside text: the text is found as it is, anywhere in the value.
namespace SqlLike {

// "%" and "_" in text are letters to find, not patterns; they and the backslash are escaped with a backslash, so
// the statement must say ESCAPE '\' (escapeClause) after the LIKE.
QString containing(const QString& text);

inline const QString escapeClause = QStringLiteral(" ESCAPE '\\'");

} // namespace SqlLike
