#pragma once

#include "core/ui/Page.h"

#include <QPointer>

class FocusableTile;
class HomeScreenState;
class QLabel;
class QVBoxLayout;

// The hub of the program: the header, the five tab names, the synchronisation's status, the Resume Channel
// card and the rows of the catalog's previews. It owns its state; a new catalog source gets a new screen.
class HomeScreen : public Page
{
    Q_OBJECT
public:
    static const QStringList& tabNames();

    explicit HomeScreen(HomeScreenState* state, QWidget* parent = nullptr);

    HomeScreenState& state() const { return *m_state; }
    // The first tile of the previews, or null while they are empty.
    QWidget* firstTile() const;
    QString statusShown() const;
    int tileCount() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void apply();

    HomeScreenState* m_state;
    bool m_started = false;
    QPointer<QLabel> m_title;
    QPointer<QLabel> m_status;
    QPointer<FocusableTile> m_retry;
    QPointer<QWidget> m_resumeCard;
    QPointer<QLabel> m_resumeText;
    QPointer<QWidget> m_rows;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<QPointer<FocusableTile>> m_tiles;
    int m_shownRowsSignature = -1;
};
