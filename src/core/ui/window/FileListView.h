#pragma once

#include "core/ui/window/FolderListing.h"

#include <QListView>

// The file picker's rows: one painted list that is a single focus stop. Up and Down move the focused row (past the
// first row the window's directional focus takes over, towards the picker's header), Select, Enter or a click
// activates the row. A folder with nothing to show says why in place of the rows. Names keep both ends
// (the middle is elided, so an extension stays readable) and each runs in its own script's direction; a file's
// size stands at the row's far end.
class FileListView : public QListView
{
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    // Shows listing's rows with the row named focusName current (the first row when none is named or found).
    void showListing(const FolderListing& listing, const QString& focusName = {});
    const FolderListing& listing() const { return m_listing; }
    // The current row's entry, or null.
    const FolderEntry* currentEntry() const;
    // What the list says in place of its rows, or an empty string while it shows rows.
    QString placeholderText() const;

Q_SIGNALS:
    void entryActivated(const FolderEntry& entry);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    FolderListing m_listing;
};
