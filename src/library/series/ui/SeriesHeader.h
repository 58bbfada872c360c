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
    // A control over the backdrop's top corner on the reading side (the page's Back), inset from both edges: at
    // the top left, or the top right in a right-to-left layout, as every page places its Back.
    void setCornerControl(QWidget* control, int inset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeTexts();
    void placeCorner();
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
    QWidget* m_corner = nullptr;
    int m_cornerInset = 0;
};
