#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <functional>

// Posters and channel logos for views that paint their items (the movie and series grids, the series header, the
// live TV grid and list, the guide's channel column), so that a grid of thousands of titles needs no widget per
// image. An image is fetched the first time a view asks for it, through the shared artwork loader and
// decoded-image cache (decoded 480 wide), and kept scaled to the size the view draws: a poster cropped to fill
// it, a logo fitted inside it. ready() asks the views to paint again.
class PosterImages : public QObject
{
    Q_OBJECT
public:
    static constexpr int decodeWidth = 480;

    explicit PosterImages(QObject* parent = nullptr);

    // The poster cropped to fill size; null while it loads, when it failed or without a URL.
    QPixmap poster(const QString& url, QSize size);
    // The logo fitted in a square of side pixels; null while it loads, when it failed or without a URL.
    QPixmap logo(const QString& url, int side);
    bool isLoading(const QString& url) const { return m_loading.contains(url); }

Q_SIGNALS:
    void ready(const QString& url);

private:
    QPixmap scaled(const QString& url, const QString& sizeKey, const std::function<QImage(const QImage&)>& scale);
    void fetch(const QString& url);

    QHash<QString, QPixmap> m_scaled; // by size + URL
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};
