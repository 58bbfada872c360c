#pragma once

#include <QPixmap>
#include <QWidget>

class PosterImages;
class QLabel;
class QVBoxLayout;

// The top of a series' details page: the backdrop cropped to fill and darkened towards the page's colour, the
// poster at the bottom left, and beside it the title, the rating line, the genres and the year.
class SeriesHeader : public QWidget
{
    Q_OBJECT

public:
    explicit SeriesHeader(QWidget* parent = nullptr);

    void setArtwork(const QString& backdropUrl, const QString& posterUrl);
    void setWide(bool wide);
    QLabel* title() const { return m_title; }
    QLabel* rating() const { return m_rating; }
    QLabel* genres() const { return m_genres; }
    QLabel* year() const { return m_year; }
    // The stars of a provider rating (shown instead of the rating chip); below 0: none.
    void setStars(double rating);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTexts();
    QRectF posterRect() const;

    PosterImages* m_images;
    QString m_backdropUrl;
    QString m_posterUrl;
    bool m_wide = true;
    double m_stars = -1;
    QWidget* m_texts;
    QLabel* m_title;
    QLabel* m_rating;
    QLabel* m_genres;
    QLabel* m_year;
    QWidget* m_starsRow;
};
