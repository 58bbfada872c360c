#pragma once

#include <QScrollArea>

// A scroll area for remote-driven screens. A plain QScrollArea takes the arrow keys that its controls leave,
// so the window's directional focus would never see them; this one passes them on, takes no focus itself,
// and scrolls whichever control inside it takes the focus into view. Its scroll bars are the theme's.
class TvScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit TvScrollArea(QWidget* parent = nullptr);
    ~TvScrollArea() override;

    // Asks for the height of its whole content at the width it is given, so that a panel around it grows to
    // show everything and the area scrolls only when that panel is capped.
    void setFitsContentHeight(bool fits);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);

    QMetaObject::Connection m_focusWatch;
    bool m_fitsContent = false;
};
