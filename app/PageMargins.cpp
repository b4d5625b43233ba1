/*
 * Converts print margins between twips and page setup units in whole-number arithmetic, with
 * DivideRounded doing every rounding.
 */
#include "app/PageMargins.h"

#include <QLocale>
#include <cstdlib>

namespace vesmar {
namespace {

// numerator / denominator to the nearest integer, halves away from zero.
int DivideRounded(long long numerator, long long denominator) {
    // The denominator must be positive; doubling both sides keeps the added half exact even when
    // it is odd.
    const long long magnitude = (std::llabs(numerator) * 2 + denominator) / (2 * denominator);
    return static_cast<int>(numerator < 0 ? -magnitude : magnitude);
}

}  // namespace

int TwipsToUnits(int twips, bool inches) {
    // Widened before multiplying, since the product can overflow int.
    return DivideRounded(static_cast<long long>(twips) * (inches ? 1000 : 2540), 1440);
}

int UnitsToTwips(int units, bool inches) {
    return DivideRounded(static_cast<long long>(units) * 1440, inches ? 1000 : 2540);
}

int RoundToTen(int units) {
    return DivideRounded(units, 10) * 10;
}

int ShownMargin(int twips, bool inches) {
    return RoundToTen(TwipsToUnits(twips, inches));
}

int StoredMargin(int units, bool inches) {
    // In millimetre units 2011 becomes 2010, then 1139.53 twips, stored as 1140.
    return UnitsToTwips(RoundToTen(units), inches);
}

bool LocaleUsesInches() {
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
}

}  // namespace vesmar
