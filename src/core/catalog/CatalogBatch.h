#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Statements that run together in one transaction: all of them take effect, or none does. Values are kept in
// one flat list and statement texts are shared, so a batch of a hundred thousand inserts stays compact and
// each distinct text is prepared once.
class CatalogBatch
{
public:
    struct Step
    {
        int sqlIndex;
        qsizetype firstValue;
        int valueCount;
    };

    void add(const QString& sql, std::initializer_list<QVariant> values)
    {
        addStep(sql, values.begin(), qsizetype(values.size()));
    }
    void add(const QString& sql, const QVariantList& values = {}) { addStep(sql, values.constData(), values.size()); }
    void reserve(qsizetype steps, qsizetype values)
    {
        m_steps.reserve(steps);
        m_values.reserve(values);
    }

    bool isEmpty() const { return m_steps.isEmpty(); }
    qsizetype size() const { return m_steps.size(); }
    const QList<Step>& steps() const { return m_steps; }
    const QStringList& statements() const { return m_sql; }
    const QVariant* values(const Step& step) const { return m_values.constData() + step.firstValue; }

private:
    void addStep(const QString& sql, const QVariant* values, qsizetype count)
    {
        // Batches repeat one or two texts; looking back from the end finds them at once.
        int index = -1;
        for (int i = int(m_sql.size()) - 1; i >= 0; --i) {
            if (m_sql.at(i) == sql) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            index = int(m_sql.size());
            m_sql.append(sql);
        }
        m_steps.append(Step { index, m_values.size(), int(count) });
        for (qsizetype i = 0; i < count; ++i)
            m_values.append(values[i]);
    }

    QStringList m_sql;
    QList<Step> m_steps;
    QVariantList m_values;
};
