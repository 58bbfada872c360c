#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

// Memory taken from the system directly and handed back to it whole when freed (mapped pages on Linux).
void* takeSystemMemory(size_t bytes);
void* regrowSystemMemory(void* memory, size_t oldBytes, size_t newBytes);
void giveBackSystemMemory(void* memory, size_t bytes);

// A growable array of plain values in system memory. A run's encoded rows take a megabyte or two, made on a pool
// thread and freed on the database thread; from the C heap, blocks like these raise glibc's trim threshold and then
// stay resident at the top of every pool thread's arena long after the sync.
template <typename T> class SystemArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    SystemArray() = default;
    SystemArray(const SystemArray& other) { append(other.m_data, other.m_size); }
    SystemArray(SystemArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
        , m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    SystemArray& operator=(SystemArray other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~SystemArray()
    {
        if (m_data)
            giveBackSystemMemory(m_data, m_capacity * sizeof(T));
    }

    void reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        m_data = static_cast<T*>(m_data ? regrowSystemMemory(m_data, m_capacity * sizeof(T), capacity * sizeof(T))
                                        : takeSystemMemory(capacity * sizeof(T)));
        m_capacity = capacity;
    }
    // Room for count more values after the last, written through the pointer returned and kept with grow().
    T* spare(size_t count)
    {
        if (m_size + count > m_capacity)
            reserve(std::max(m_capacity * 2, m_size + count));
        return m_data + m_size;
    }
    void grow(size_t count) { m_size += count; }
    void push_back(const T& value)
    {
        *spare(1) = value;
        ++m_size;
    }
    void append(const T* values, size_t count)
    {
        if (count == 0)
            return;
        std::memcpy(spare(count), values, count * sizeof(T));
        m_size += count;
    }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Rows whose values are already in the form the database stores: integers, and texts as UTF-8 back to back in one
// buffer. A table's rows are encoded where they are made (off the database thread, several pieces at once), so the
// one thread that writes them only binds what is there: no conversion and no allocation per value. A text with a
// lone surrogate is kept as it came (a rare case) and converted by SQLite itself, so every text is stored exactly
// as binding it as UTF-16 would store it.
class EncodedRows
{
public:
    enum class Kind : quint8 { integer, text, wideText };
    struct Cell
    {
        qint64 value; // the integer, or where the text starts (in the buffer, or in the wide texts)
        quint32 length; // of a text, in bytes
        Kind kind;
    };

    explicit EncodedRows(int columnCount = 0)
        : m_columnCount(columnCount)
    {
    }
    void reserve(qsizetype rows, qsizetype textBytes)
    {
        m_cells.reserve(size_t(rows) * size_t(m_columnCount));
        m_text.reserve(size_t(textBytes));
    }
    void addInteger(qint64 value) { m_cells.push_back(Cell { value, 0, Kind::integer }); }
    // A null text is stored as an empty one, never as NULL.
    void addText(const QString& text);

    int columnCount() const { return m_columnCount; }
    qsizetype rowCount() const { return m_columnCount ? qsizetype(m_cells.size()) / m_columnCount : 0; }
    const Cell* row(qsizetype row) const { return m_cells.data() + row * m_columnCount; }
    const char* textOf(const Cell& cell) const { return m_text.data() ? m_text.data() + cell.value : ""; }
    const QString& wideTextOf(const Cell& cell) const { return m_wideTexts[size_t(cell.value)]; }
    // The value of a cell as the other statements of a batch carry theirs.
    QVariant variantOf(const Cell& cell) const;

private:
    int m_columnCount;
    SystemArray<Cell> m_cells;
    SystemArray<char> m_text;
    std::vector<QString> m_wideTexts;
};

// Statements that run together in one transaction: all of them take effect, or none does. Values are kept in
// one flat list and statement texts are shared, so each distinct text is prepared once.
//
// A table's worth of inserts is better added as a run of rows (addRows): either encoded beforehand (EncodedRows,
// what the writer binds fastest), or made one row at a time while the batch is written from what the caller
// already holds.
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
    // rows.rowCount() statements of the one text sql with values made beforehand.
    void addRows(const QString& sql, EncodedRows rows)
    {
        const qsizetype rowCount = rows.rowCount();
        if (rowCount <= 0)
            return;
        m_steps.append(
            Step { sqlIndexOf(sql), m_values.size(), rows.columnCount(), rowCount, -2 - int(m_encodedRows.size()) });
        m_encodedRows.push_back(std::move(rows));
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
        forEachStep(run, [&run](int sqlIndex, const EncodedRows& rows) {
            QVariantList row(rows.columnCount());
            for (qsizetype i = 0; i < rows.rowCount(); ++i) {
                const EncodedRows::Cell* cells = rows.row(i);
                for (int c = 0; c < rows.columnCount(); ++c)
                    row[c] = rows.variantOf(cells[c]);
                run(sqlIndex, row.constData(), rows.columnCount());
            }
        });
    }

    // As forEachStatement, but a run of encoded rows goes whole to runEncoded(sqlIndex, rows), for a writer that
    // binds them as they stand.
    template <typename Run, typename RunEncoded> void forEachStep(Run run, RunEncoded runEncoded) const
    {
        QVariantList row;
        for (const Step& step : m_steps) {
            if (step.rowSource <= -2) {
                runEncoded(step.sqlIndex, m_encodedRows[size_t(-2 - step.rowSource)]);
                continue;
            }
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
        int rowSource; // index in m_rowSources; -1 for one statement with stored values; -2 - i for m_encodedRows[i]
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
    std::vector<EncodedRows> m_encodedRows;
    qsizetype m_statementCount = 0;
};
