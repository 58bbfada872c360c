#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

// Posters for the views that paint their items (the series grid, the details header), so a grid of thousands
// of series needs no widget per poster. A poster is fetched the first time it is asked for, through the shared
// artwork loader and decoded-image cache (decoded 480 wide), and handed out cropped to fill the size asked for.
// ready() asks the views to paint again.
class PosterPixmaps : public QObject
{
    Q_OBJECT

public:
    static constexpr int decodeWidth = 480;

    explicit PosterPixmaps(QObject* parent = nullptr);

    // The poster cropped to fill size; null while it loads, when it failed, and without a URL.
    QPixmap poster(const QString& url, QSize size);
    bool hasFailed(const QString& url) const { return m_failed.contains(url); }

Q_SIGNALS:
    void ready(const QString& url);

private:
    void fetch(const QString& url);

    QHash<QString, QPixmap> m_scaled; // by size and URL
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};
