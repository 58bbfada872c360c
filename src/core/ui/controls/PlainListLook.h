#pragma once

class QListView;

// The look every painted list of the app shares: no frame, no background of its own (the page shows through),
// smooth vertical scrolling, no horizontal scroll bar, and one focus stop for the keyboard.
void applyPlainListLook(QListView& view);
