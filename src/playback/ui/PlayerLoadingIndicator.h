#pragma once

#include <QWidget>

class BusySpinner;
class QLabel;

// The player's loading layer: a turning ring in the accent colour with "Loading..." below it, centred over the
// picture. Start, buffering and reconnection all show this same indicator. It lets the pointer through to the
// layers below.
class PlayerLoadingIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerLoadingIndicator(QWidget* parent = nullptr);

    QString shownText() const;

private:
    BusySpinner* m_spinner;
    QLabel* m_label;
};
