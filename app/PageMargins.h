// Print margins of the text viewer: kept in twips (1/1440 inch), shown by
// the page setup in thousandths of an inch where the locale measures in
// inches and in hundredths of a millimetre elsewhere, always as multiples of
// ten units.
#pragma once

namespace vesmar {

struct PageMargins {
    int Left = 1140;
    int Top = 1440;
    int Right = 1140;
    int Bottom = 1440;
};

// twips * 1000 / 1440 (inches) or * 2540 / 1440 (millimetres), the nearest
// whole unit, halves away from zero.
int TwipsToUnits(int twips, bool inches);
// units * 1440 / 1000 or / 2540, nearest twip, halves away from zero.
int UnitsToTwips(int units, bool inches);
// The nearest multiple of ten, halves away from zero.
int RoundToTen(int units);

// What the page setup shows for a margin of `twips`: TwipsToUnits, then RoundToTen.
int ShownMargin(int twips, bool inches);
// A margin given in the page setup back in twips: RoundToTen, then UnitsToTwips.
int StoredMargin(int units, bool inches);

// True when the user's locale uses the U.S. measurement system.
bool LocaleUsesInches();

}  // namespace vesmar
