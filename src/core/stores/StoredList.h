#pragma once

#include "core/log/AppLog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// A preference list of JSON texts read as records, where an element that does not decode is kept as its raw
// text: it is logged, skipped by readers, and written back unchanged, so one damaged element (from a restored
// backup, say) neither hides nor erases the others.
template <typename Record> struct StoredList
{
    struct Element
    {
        std::optional<Record> record;
        QString raw; // the stored text when record is empty
    };

    QList<Element> elements;

    static StoredList read(
        const QStringList& texts, const std::function<Record(const QString&)>& decode, const QString& logTag)
    {
        StoredList list;
        list.elements.reserve(texts.size());
        for (const QString& text : texts) {
            try {
                list.elements.append(Element { decode(text), {} });
            } catch (const std::exception& error) {
                AppLog::log(
                    logTag, QStringLiteral("skipped an unreadable stored entry: ") + AppException::messageOf(error));
                list.elements.append(Element { std::nullopt, text });
            }
        }
        return list;
    }

    QStringList texts(const std::function<QString(const Record&)>& encode) const
    {
        QStringList result;
        result.reserve(elements.size());
        for (const Element& element : elements)
            result.append(element.record ? encode(*element.record) : element.raw);
        return result;
    }

    QList<Record> records() const
    {
        QList<Record> result;
        for (const Element& element : elements) {
            if (element.record)
                result.append(*element.record);
        }
        return result;
    }
};
