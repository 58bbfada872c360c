#pragma once

class QWidget;

// A label aligns by the direction of its own text, so an English title would start at the left of an Arabic
// page. This puts every left- or right-aligned label under root on the side the page reads from (its layout
// direction); centred labels stay centred. Call it after building the labels and when the direction changes.
void alignTextsToReadingSide(QWidget& root);
