#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace enrichd {

// A form-encoded query ("a=b+c&d=%C3%A9"): "+" is a blank and percent escapes are UTF-8 bytes. QUrlQuery keeps
// "+" as it is, which would turn "Ada+Vance" into a different name than the one the app signed.
class FormQuery
{
public:
    explicit FormQuery(const QByteArray& encodedQuery);

    // The first value of the name, decoded; empty when missing.
    QString value(const char* name) const;
    bool contains(const char* name) const;

private:
    QList<QPair<QByteArray, QString>> m_items;
};

} // namespace enrichd
