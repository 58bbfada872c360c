#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// Statements that run together in one transaction: all of them take effect, or none does. Values are kept in
// one flat list and statement texts are shared, so each distinct text is prepared once.
//
// A table's worth of inserts is better added as a run of rows (addRows): its values are made one row at a time
// while the batch is written, from the records the caller already holds, so the rows of a hundred thousand
// records never exist all at once beside those records.
class CatalogBatch
{
public:
    // Writes the valueCount values of row `row` into values (a buffer that is reused from row to row).
    using RowValues = std::function<void(qsizetype row, QVariant* values)>;

    void add(const QString& sql, std::initializer_list<QVariant> values)
    {
        addStep(sql, values.begin(), qsizetype(values.size()));
    }
    void add(const QString& sql, const QVariantList& values = {}) { addStep(sql, values.constData(), values.size()); }
    // rowCount statements of the one text sql, the values of each coming from rowValues. rowValues is called on
    // the thread that writes the batch, in row order, and must only read what it captured.
    void addRows(const QString& sql, qsizetype rowCount, int valueCount, RowValues rowValues)
    {
        if (rowCount <= 0)
            return;
        m_steps.append(Step { sqlIndexOf(sql), m_values.size(), valueCount, rowCount, int(m_rowSources.size()) });
        m_rowSources.append(std::move(rowValues));
        m_statementCount += rowCount;
    }
    void reserve(qsizetype steps, qsizetype values)
    {
        m_steps.reserve(steps);
        m_values.reserve(values);
    }

    bool isEmpty() const { return m_statementCount == 0; }
    // The number of statements, each row of a run counted.
    qsizetype size() const { return m_statementCount; }
    const QStringList& statements() const { return m_sql; }

    // Calls run(sqlIndex, values, valueCount) for every statement, in order; sqlIndex indexes statements().
    template <typename Run> void forEachStatement(Run run) const
    {
        QVariantList row;
        for (const Step& step : m_steps) {
            if (step.rowSource < 0) {
                run(step.sqlIndex, m_values.constData() + step.firstValue, step.valueCount);
                continue;
            }
            const RowValues& rowValues = m_rowSources.at(step.rowSource);
            row.resize(step.valueCount);
            for (qsizetype i = 0; i < step.rowCount; ++i) {
                rowValues(i, row.data());
                run(step.sqlIndex, row.constData(), step.valueCount);
            }
        }
    }

private:
    struct Step
    {
        int sqlIndex;
        qsizetype firstValue;
        int valueCount;
        qsizetype rowCount; // for a run of rows
        int rowSource; // index in m_rowSources, or -1 for one statement with stored values
    };

    int sqlIndexOf(const QString& sql)
    {
        // Batches repeat one or two texts; looking back from the end finds them at once.
        for (int i = int(m_sql.size()) - 1; i >= 0; --i) {
            if (m_sql.at(i) == sql)
                return i;
        }
        m_sql.append(sql);
        return int(m_sql.size()) - 1;
    }

    void addStep(const QString& sql, const QVariant* values, qsizetype count)
    {
        m_steps.append(Step { sqlIndexOf(sql), m_values.size(), int(count), 1, -1 });
        for (qsizetype i = 0; i < count; ++i)
            m_values.append(values[i]);
        ++m_statementCount;
    }

    QStringList m_sql;
    QList<Step> m_steps;
    QVariantList m_values;
    QList<RowValues> m_rowSources;
    qsizetype m_statementCount = 0;
};
