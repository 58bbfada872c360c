#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

// Channel logos for views that paint their items (the live TV grid and list, the guide's channel column), so
// that a list of twenty thousand channels needs no widget per logo. A logo is fetched the first time a view
// asks for it, through the shared artwork loader and decoded-image cache (decoded 480 wide, as every logo), and
// kept here scaled to the size the view draws. ready() asks the views to paint again.
class ChannelLogos : public QObject
{
    Q_OBJECT
public:
    static constexpr int decodeWidth = 480;

    explicit ChannelLogos(QObject* parent = nullptr);

    // The logo fitted in a square of side pixels; null while it loads, when it failed or without a URL.
    QPixmap logo(const QString& url, int side);
    bool hasFailed(const QString& url) const { return m_failed.contains(url); }

Q_SIGNALS:
    void ready(const QString& url);

private:
    void fetch(const QString& url);

    QHash<QString, QPixmap> m_scaled; // by side + URL
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};
