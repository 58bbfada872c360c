#pragma once

#include "core/ui/window/FolderListing.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class FileListView;
class FolderPathLabel;
class FocusableTile;
class WideLayout;

// The program's own file browser, the content of a dialog in the window, made to be driven from the couch: the list
// of the folder holds the focus from the start, Up and Down walk it, Select opens a folder or picks a file, and Back
// goes to the parent folder, closing the dialog at the top of the file system. Above the list a back button, the
// title and a close button serve the mouse and are reached by Up from the first row, as is the filter when there
// are several to choose from (Select switches to the next). Picking closes the dialog with the file's path;
// closing it any other way gives nothing. It lays itself out again when the window's scale changes.
//
//     auto* picker = new FilePicker(title, { QStringLiteral("Backups (*.json)") }, startingFolder(folder));
//     const QVariant path = co_await window.showDialog(picker, options);
class FilePicker : public QWidget
{
    Q_OBJECT
public:
    // The first of nameFilters applies at first; with none, every file shows.
    FilePicker(QString title, QStringList nameFilters, const QString& folder, QWidget* parent = nullptr);

    QString folder() const { return m_listing.folder; }
    QString nameFilter() const;
    FileListView* list() const { return m_list; }
    // The filter chooser, or null with fewer than two filters.
    FocusableTile* filterButton() const { return m_filterButton; }
    FocusableTile* closeButton() const { return m_closeButton; }
    FocusableTile* upButton() const { return m_upButton; }

    // Lists folder with the row named focusName focused.
    void openFolder(const QString& folder, const QString& focusName = {});
    // Back: the parent folder with the folder left focused in it, or closing at the top.
    void goUp();

    // The size of the dialog, whatever the folder holds (a panel that changed size with each folder would jump).
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildHeader();
    void onActivated(const FolderEntry& entry);
    void nextFilter();

    QString m_title;
    QStringList m_nameFilters;
    int m_filterIndex = 0;
    FolderListing m_listing;
    WideLayout* m_layoutWidth;
    FileListView* m_list;
    QPointer<QWidget> m_header;
    FocusableTile* m_upButton = nullptr;
    FocusableTile* m_closeButton = nullptr;
    FocusableTile* m_filterButton = nullptr;
    FolderPathLabel* m_path = nullptr;
    bool m_focusedOnce = false;
};
