#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

// Posters for views that paint their items (the movie and series grids, the series header), so that a grid of
// thousands of titles needs no widget per poster. A poster is fetched the first time a view asks for it, through the
// shared artwork loader and decoded-image cache (decoded 480 wide), and kept scaled and cropped to the size the view
// draws. ready() asks the views to paint again.
class PosterImages : public QObject
{
    Q_OBJECT
public:
    static constexpr int decodeWidth = 480;

    explicit PosterImages(QObject* parent = nullptr);

    // The poster cropped to fill size; null while it loads, when it failed or without a URL.
    QPixmap poster(const QString& url, QSize size);
    bool isLoading(const QString& url) const { return m_loading.contains(url); }

Q_SIGNALS:
    void ready(const QString& url);

private:
    void fetch(const QString& url);

    QHash<QString, QPixmap> m_scaled; // by size + URL
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};
