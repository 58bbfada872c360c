#pragma once

#include "enrichment/UpdateChecker.h"

#include <QWidget>

// "Update available": the offered and the running version, the release notes when there are any, how the update
// is obtained, and the buttons "Skip", "Later" and the main one ("Open store" for a store page, else "Update"),
// which has the focus. Its texts are in the interface language; the notes are shown as the service wrote them. The
// content of an AppWindow dialog; it closes with its Choice as an int, and Back or a click outside close it with none,
// which counts as "Later".
class UpdateDialog : public QWidget
{
    Q_OBJECT
public:
    enum class Choice { skip, later, open };

    explicit UpdateDialog(const UpdateOffer& offer, QWidget* parent = nullptr);

    static QString title();
    // "Kelvora 1.5.0 is available — you have 1.4.0." in the interface language.
    static QString availableText(const UpdateOffer& offer);
    static QString howText(const UpdateOffer& offer);
};
