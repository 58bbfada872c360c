#pragma once

#include <QScrollArea>

// A scroll area for remote-driven screens. A plain QScrollArea takes the arrow keys that its controls leave,
// so the window's directional focus would never see them; this one passes them on, takes no focus itself,
// and scrolls whichever control inside it takes the focus into view.
class TvScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit TvScrollArea(QWidget* parent = nullptr);
    ~TvScrollArea() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);

    QMetaObject::Connection m_focusWatch;
};
