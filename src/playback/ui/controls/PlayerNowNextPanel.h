#pragma once

#include "core/records/EpgProgram.h"

#include <QDateTime>
#include <QWidget>

class PlayerElidedLabel;
class StyledLabel;

// The live channel's guide under the live row: "NOW" with the programme airing, its time range and a progress
// bar, then "NEXT" with the first programme still to come and its start. Hidden when neither exists.
class PlayerNowNextPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerNowNextPanel(QWidget* parent = nullptr);

    // Shows programs as of now; false (and nothing drawn) when there is no programme to show.
    bool setPrograms(const EpgProgramList& programs, const QDateTime& now);

    QString nowTitle() const;
    QString nextTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_nowLine;
    PlayerElidedLabel* m_nowTitle;
    StyledLabel* m_nowRange;
    QWidget* m_progress;
    QWidget* m_nextLine;
    PlayerElidedLabel* m_nextTitle;
    StyledLabel* m_nextStart;
};
