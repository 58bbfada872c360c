/*
 * Folds progress events into per-item state, kept in hashes that share the download id as key. An
 * event ends the item, marks it as waiting, or advances its bytes; only the last kind feeds the
 * speed. The caller supplies the time, so nowMs must come from one clock throughout.
 */
#include "downloads/SavedContentModel.h"

bool SavedContentModel::onProgress(const DownloadProgress& event, qint64 nowMs)
{
    if (event.isEnd()) {
        forget(event.id);
        return true;
    }
    if (event.statusText) {
        m_statusTexts.insert(event.id, *event.statusText);
        // Dropping the sample and speed takes a waiting item out of totalSpeed and keeps the wait
        // out of the next measurement.
        m_samples.remove(event.id);
        m_speeds.remove(event.id);
        return false;
    }
    m_statusTexts.remove(event.id);
    m_live.insert(event.id, event);
    // The speed is measured over at least a second, so that bursts of small pieces do not make it jump.
    const auto sample = m_samples.constFind(event.id);
    if (sample != m_samples.constEnd()) {
        const qint64 elapsedMs = nowMs - sample->atMs;
        // The old sample stays, so short gaps add up: 0 bytes at 0 ms and 4000000 at 2000 ms give
        // 2000000 bytes per second, whatever came at 500 ms.
        if (elapsedMs < 1001) {
            return false;
        }
        m_speeds.insert(event.id, double(event.received - sample->bytes) / double(elapsedMs) * 1000.0);
    }
    m_samples.insert(event.id, Sample { event.received, nowMs });
    return false;
}

void SavedContentModel::forget(const QString& id)
{
    m_live.remove(id);
    m_statusTexts.remove(id);
    m_samples.remove(id);
    m_speeds.remove(id);
}

void SavedContentModel::forgetAll()
{
    m_live.clear();
    m_statusTexts.clear();
    m_samples.clear();
    m_speeds.clear();
}

std::optional<DownloadProgress> SavedContentModel::liveProgress(const QString& id) const
{
    const auto found = m_live.constFind(id);
    return found == m_live.constEnd() ? std::nullopt : std::optional<DownloadProgress>(*found);
}

std::optional<QString> SavedContentModel::statusText(const QString& id) const
{
    const auto found = m_statusTexts.constFind(id);
    return found == m_statusTexts.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

double SavedContentModel::totalSpeed() const
{
    double sum = 0;
    for (double speed : m_speeds) {
        // A speed is negative when received fell below the last sample; it must not lower the sum
        // of the others.
        sum += std::max(0.0, speed);
    }
    return sum;
}
