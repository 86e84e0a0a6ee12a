// Key handlers of the masked entry fields.
//
// Entry fields have no input mask of their own: a handler runs after every
// key press (see rt::BindKeyHandler) and repairs the text so that it keeps
// its shape: a time HH:MM, a date with the regional separator, a number with
// sign and decimals, a yes/no letter. Enter and Down move to the next field,
// Up to the previous one. A rejected key is undone with a 400 Hz tone.
//
// The Cal* names are the same handlers under the names the calendar dialogs
// use.
//
// Thread safety: event-loop thread only.
#pragma once

#include "runtime/ui/entry_field.h"

// Deletes the character before the caret (the first one when the caret is
// at 1) and beeps, if `nKey` is a printable non-digit.
void RemoveNonNumChr(int nKey, rt::EntryField& o);
// Deletes the character before the caret (the first one when the caret is
// at 1) and beeps.
void RemoveCurrentChr(int nKey, rt::EntryField& o);

void SLETime(int nKey, rt::EntryField& o);          // HH:MM
void SLEDate(int nKey, rt::EntryField& o);          // nn/nn/nn, regional separator
void SLEMonthYear(int nKey, rt::EntryField& o);     // nn/nn, regional separator
void SLEPhone(int nKey, rt::EntryField& o);         // nnn-nnnn
void SLEPhonePerenth(int nKey, rt::EntryField& o);  // (nnn)nnn-nnnn
void SLEPhoneDash(int nKey, rt::EntryField& o);     // nnn-nnn-nnnn
void SLESSnumber(int nKey, rt::EntryField& o);      // nnn-nn-nnnn
void SLEZip(int nKey, rt::EntryField& o);           // digits
void SLEZipLong(int nKey, rt::EntryField& o);       // nnnnn-nnnn, dash typed by hand
void SLEInteger(int nKey, rt::EntryField& o);       // optional leading minus, digits
// A number `nlen` characters wide (sign and point included) with `ndec`
// decimals: the point is put in by itself once the whole part is full.
void SLENumeric(int nKey, rt::EntryField& o, int nlen, int ndec);
void SLELogical(int nKey, rt::EntryField& o);  // "Y" or "N"
void SLEatK(int nKey, rt::EntryField& o);      // free text
void SLEMove(int nKey, rt::KeyTarget& o);      // navigation only

// Checks a date field when the user leaves it, with the day, month and
// separator positions of the regional date order. Shows what is wrong,
// returns false and (unless only a separator is missing) puts the focus back
// on the field. An empty field is valid.
bool SLEValidateDate(rt::EntryField& o);

// Where the month, the day and the two separators of a date text stand in
// the regional date order (1-based positions), and the pattern the date
// messages name ("MM/DD/YY", "DD/MM/YY", "YYYY/MM/DD", "YY/MM/DD").
struct DateLayout {
  int month;
  int day;
  int separators[2];
  const char* pattern;
};
DateLayout RegionalDateLayout();
// The number the leading digits of the two characters at `pos` form; 0 when
// they begin otherwise.
int DatePieceValue(const QString& text, int pos);

inline constexpr auto& CalTime = SLETime;
inline constexpr auto& CalDate = SLEDate;
inline constexpr auto& CalatK = SLEatK;
inline constexpr auto& CalMove = SLEMove;
