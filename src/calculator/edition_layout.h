#pragma once

#include "core/edition.h"

namespace tolv {

// Where the main window's controls stand. The 2014 window is 24 px narrower, its captions are
// shorter and its lists have no currency column, so some controls move and change width.
struct MainWindowLayout {
    int clientWidth;
    int inputX;  // DateEdit1, LabeledEdit2, DateEdit2 and their labels
    int label1Top;
    int label1Width;
    // LabeledEdit2's caption: on two lines, or on one line just above the field.
    bool sumCaptionWraps;
    int sumCaptionTop;
    int sumCaptionWidth;
    int sumCaptionHeight;
    int listX;  // Label3, ListViewSUM
    int listWidth;
    int label4X;
    int label6X;
    int addButtonsX;  // Button4, Button5
    int frameX;       // Bevel1, ListViewTOLV, Label5
    int frameWidth;
    int penaltyColumnWidth;  // "Пени" of the result table
    int label7X;             // ends at the frame's right edge, or 4 px before the currency there
    int label7Width;
    int bottomButtonsX[4];  // Button3, Button2, Button6, Button1
};

// The geometry in which the editions' windows differ; what they say differs through
// EditionTraits.
struct EditionLayout {
    MainWindowLayout mainWindow;
    int paymentAmountCaptionWidth;  // Label2 of the payment dialog
};

// Each value given for the current edition, then for the 2014 edition.
constexpr EditionLayout MakeEditionLayout(Edition edition)
{
    const auto pick = [edition](auto current, auto y2014) {
        return edition == Edition::Y2014 ? y2014 : current;
    };
    return EditionLayout{
        .mainWindow = {.clientWidth = pick(816, 792),
                       .inputX = pick(54, 73),
                       .label1Top = pick(34, 36),
                       .label1Width = pick(270, 195),
                       .sumCaptionWraps = pick(true, false),
                       .sumCaptionTop = pick(94, 107),
                       .sumCaptionWidth = pick(230, 260),
                       .sumCaptionHeight = pick(28, 15),
                       .listX = pick(346, 376),
                       .listWidth = pick(312, 257),
                       .label4X = pick(350, 380),
                       .label6X = pick(426, 456),
                       .addButtonsX = pick(686, 645),
                       .frameX = pick(22, 28),
                       .frameWidth = pick(771, 736),
                       .penaltyColumnWidth = pick(125, 150),
                       .label7X = pick(625, 623),
                       .label7Width = pick(109, 141),
                       .bottomButtonsX = {25, pick(224, 213), pick(423, 402), pick(623, 591)}},
        .paymentAmountCaptionWidth = pick(143, 165),
    };
}

inline constexpr EditionLayout kCurrentEditionLayout = MakeEditionLayout(Edition::Current);
inline constexpr EditionLayout k2014EditionLayout = MakeEditionLayout(Edition::Y2014);

inline const EditionLayout& LayoutOf(Edition edition)
{
    return edition == Edition::Y2014 ? k2014EditionLayout : kCurrentEditionLayout;
}

}  // namespace tolv
