// Splitting a text into a string array (by a character set, by a separator text,
// with strtok and as CSV fields) and sorting string arrays, with the comparison
// routines that list sorting shares.
#pragma once

#include <cstdint>

// Each splitter allocates a new array into the slot (callers pass an empty slot)
// and returns its item count; a null text or separator gives 0 and allocates
// nothing.

// A run of set characters separates two fields (set membership ignoring ASCII case
// with nocase). A leading run gives one null item first; other runs and trailing
// separators give none; "" gives 0.
int32_t split_by_char_set(const char* text, char*** slot, const char* set, int16_t nocase);
// Every single set character separates two fields; empty fields are null items;
// "" gives one item "".
int32_t split_by_char_set_keep_empty(const char* text, char*** slot, const char* set);
// Each occurrence of the separator text ends a field. With keep_empty a leading or
// inner empty field is an item ""; a trailing empty field never makes an item.
int32_t split_by_text(const char* text, char*** slot, const char* separator, int16_t keep_empty);
// The same with the separator found ignoring ASCII case; empty fields are skipped.
int32_t split_by_text_nocase(const char* text, char*** slot, const char* separator);
// strtok on a private copy: runs of separator characters, never an empty item.
int32_t split_strtok(const char* text, char*** slot, const char* separators);
// Comma, CR and LF end a field outside double quotes; a double quote toggles
// quoting and is dropped; inside quotes CR and LF are dropped. Empty fields are
// dropped; reading stops once maximum (when positive) items are made. A slot that
// already holds an array gives 0.
int32_t split_csv_fields(const char* text, char*** slot, int32_t maximum);

// Sorts the array in place: direction 1 ascending, anything else descending; by
// unsigned bytes, or ignoring ASCII case with nocase. A null item sorts as "".
void sort_strings(char*** slot, int32_t count, int32_t direction, int16_t nocase);

// qsort comparisons of two char* items (null counts as "").
int compare_str_asc(const void* a, const void* b);
int compare_str_desc(const void* a, const void* b);
int compare_stri_asc(const void* a, const void* b);
int compare_stri_desc(const void* a, const void* b);
// qsort comparisons of doubles and of uint32_t values, ascending.
int compare_doubles(const void* a, const void* b);
int compare_uint32(const void* a, const void* b);
