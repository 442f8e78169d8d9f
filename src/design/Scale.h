#pragma once

#include <QtGlobal>

namespace varnu {

// The sizes every view is drawn with, beside the palette: one type scale, the steps of
// space between and around things, and the corner radii. A view names the step it means;
// a size that is on no step (a glyph's optical nudge, a chart's bar) stays the view's own.

// Text sizes in points, where one point is one device-independent pixel.
struct TypeScale {
    static constexpr qreal micro = 9;      // counts on badges, the smallest marks
    static constexpr qreal tiny = 10;      // tags, keyboard hints
    static constexpr qreal caption = 11;   // notes, captions, group titles, technical details
    static constexpr qreal footnote = 12;  // secondary lines, buttons, fields
    static constexpr qreal body = 13;      // running text and the names in rows
    static constexpr qreal headline = 15;  // the heading of a card or a section
    static constexpr qreal title = 17;     // the title of a sheet or a page
};

// Space between and around things, in points.
struct Spacing {
    static constexpr int xxs = 2;
    static constexpr int xs = 4;
    static constexpr int s = 6;
    static constexpr int m = 8;
    static constexpr int l = 12;
    static constexpr int xl = 16;
    static constexpr int xxl = 20;
    static constexpr int section = 24;  // between the sections of a sheet
    static constexpr int page = 32;     // between the groups of a page; a page's margin
};

// Corner radii, in points.
struct Radius {
    static constexpr qreal control = 6;  // buttons, chips, fields, rows
    static constexpr qreal box = 8;      // lists, panels, tiles, wells
    static constexpr qreal field = 10;   // search fields, segment tracks, large buttons
    static constexpr qreal card = 12;    // cards, sheets, bubbles
};

}  // namespace varnu
