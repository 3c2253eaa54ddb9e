/*
 * Translates between SDL scancodes and the PC keyboard's key definitions, in both directions, from
 * a single constant table. The table pairs numbers with key names only; going from SDL, the name
 * found is resolved through pc::key_by_name, and going back, the key's own name is searched for.
 * Two extra scancodes are handled outside the table, so they translate one way only.
 */
#include "window/sdl_keys.h"

#include <string_view>

namespace window {

namespace {

struct SdlKey {
    int scancode;
    // Has to be spelled exactly as in pc::KeyDef::name, since sdl_scancode compares the two for
    // equality.
    std::string_view name;
};

// SDL_Scancode numbers, written out so that the table builds (and is
// tested) without SDL's headers.
constexpr SdlKey kSdlKeys[] = {
    {41, "esc"},       {89, "kp1"},        {90, "kp2"},       {91, "kp3"},       {92, "kp4"},
    {93, "kp5"},       {94, "kp6"},        {95, "kp7"},       {96, "kp8"},       {97, "kp9"},
    {98, "kp0"},       {99, "kpdot"},      {88, "kpenter"},   {87, "kpplus"},    {86, "kpminus"},
    {85, "kpstar"},    {84, "kpslash"},    {83, "numlock"},   {74, "home"},      {77, "end"},
    {75, "pgup"},      {78, "pgdn"},       {73, "ins"},       {76, "del"},       {80, "left"},
    {79, "right"},     {82, "up"},         {81, "down"},      {40, "enter"},     {44, "space"},
    {43, "tab"},       {42, "backspace"},  {4, "a"},          {5, "b"},          {6, "c"},
    {7, "d"},          {8, "e"},           {9, "f"},          {10, "g"},         {11, "h"},
    {12, "i"},         {13, "j"},          {14, "k"},         {15, "l"},         {16, "m"},
    {17, "n"},         {18, "o"},          {19, "p"},         {20, "q"},         {21, "r"},
    {22, "s"},         {23, "t"},          {24, "u"},         {25, "v"},         {26, "w"},
    {27, "x"},         {28, "y"},          {29, "z"},         {30, "1"},         {31, "2"},
    {32, "3"},         {33, "4"},          {34, "5"},         {35, "6"},         {36, "7"},
    {37, "8"},         {38, "9"},          {39, "0"},         {45, "minus"},     {46, "equals"},
    {47, "lbracket"},  {48, "rbracket"},   {49, "backslash"}, {51, "semicolon"}, {52, "quote"},
    {53, "backquote"}, {54, "comma"},      {55, "period"},    {56, "slash"},     {58, "f1"},
    {59, "f2"},        {60, "f3"},         {61, "f4"},        {62, "f5"},        {63, "f6"},
    {64, "f7"},        {65, "f8"},         {66, "f9"},        {67, "f10"},       {68, "f11"},
    {69, "f12"},       {225, "lshift"},    {229, "rshift"},   {224, "lctrl"},    {228, "rctrl"},
    {226, "lalt"},     {230, "ralt"},      {227, "lwin"},     {231, "rwin"},     {101, "menu"},
    {57, "capslock"},  {71, "scrolllock"}, {70, "prtsc"},     {72, "pause"},
};

constexpr int kSdlNonUsHash = 50;
constexpr int kSdlNonUsBackslash = 100;

} // namespace

// Callers must be ready for nullptr, for instance for scancode 103, which has no row.
const pc::KeyDef* key_by_sdl(int scancode) {
    if (scancode == 0) return nullptr;
    // Scancodes 49 and 50 both give "backslash", but sdl_scancode answers 49 for that key, the one
    // in the table.
    if (scancode == kSdlNonUsHash) return pc::key_by_name("backslash");
    if (scancode == kSdlNonUsBackslash) return pc::key_by_name("sc:56");
    // No scancode occurs twice in the table, so the order of its rows doesn't affect the result.
    for (const SdlKey& k : kSdlKeys)
        if (k.scancode == scancode) return pc::key_by_name(k.name);
    return nullptr;
}

int sdl_scancode(const pc::KeyDef& key) {
    if (key.name.empty()) return 0;
    for (const SdlKey& k : kSdlKeys)
        if (k.name == key.name) return k.scancode;
    // A name without a row gives 0 too, which key_by_sdl turns back into nullptr.
    return 0;
}

} // namespace window
