/*
 * Translates libretro's button and key codes into the controls and PC keys that the program plays.
 * The pad table is handed out as it stands, while the keyboard table starts as names that
 * pc::key_by_name turns into key pointers on the first request. Session numbers its input sources
 * by position, the pad entries first and the keyboard entries after them, and save states store
 * those numbers. The order of both tables is therefore part of what a saved state means: moving,
 * inserting or removing an entry makes older states replay other inputs.
 */
#include "libretro/retro_keys.h"

#include <libretro.h>

#include <array>
#include <string_view>

namespace libretro {

namespace {

// The seven entries are input sources 0 to 6, so the first keyboard key, "esc", is source 7. D-pad
// up and A stay separate sources although both are labelled "Jump", and each has its own held
// state.
constexpr PadButton kPad[] = {
    {RETRO_DEVICE_ID_JOYPAD_LEFT, host::PadControl::DpadLeft, "Walk left"},
    {RETRO_DEVICE_ID_JOYPAD_RIGHT, host::PadControl::DpadRight, "Push right"},
    {RETRO_DEVICE_ID_JOYPAD_UP, host::PadControl::DpadUp, "Jump"},
    {RETRO_DEVICE_ID_JOYPAD_A, host::PadControl::East, "Jump"},
    {RETRO_DEVICE_ID_JOYPAD_B, host::PadControl::South, "Punch"},
    {RETRO_DEVICE_ID_JOYPAD_START, host::PadControl::Start, "The ending (Escape)"},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, host::PadControl::Back, "The ending (Escape)"},
};

// Pairs a code with a name instead of a key pointer, so that the table can be a compile-time
// constant; the lookup waits for make_keys.
struct Named {
    unsigned code;
    // Has to be a name that the key table knows: the pointer found for it is stored unchecked, and
    // Session::step_to_run dereferences it.
    std::string_view name;
};

// RETROK_ codes by the PC key's name in the key table; the ISO key left of
// Z (OEM 102) by its make code, as the key table names it.
// clang-format off
constexpr Named kNamed[] = {
    {RETROK_ESCAPE, "esc"},          {RETROK_KP1, "kp1"},             {RETROK_KP2, "kp2"},
    {RETROK_KP3, "kp3"},             {RETROK_KP4, "kp4"},             {RETROK_KP5, "kp5"},
    {RETROK_KP6, "kp6"},             {RETROK_KP7, "kp7"},             {RETROK_KP8, "kp8"},
    {RETROK_KP9, "kp9"},             {RETROK_KP0, "kp0"},             {RETROK_KP_PERIOD, "kpdot"},
    {RETROK_KP_ENTER, "kpenter"},    {RETROK_KP_PLUS, "kpplus"},      {RETROK_KP_MINUS, "kpminus"},
    {RETROK_KP_MULTIPLY, "kpstar"},  {RETROK_KP_DIVIDE, "kpslash"},   {RETROK_NUMLOCK, "numlock"},
    {RETROK_HOME, "home"},           {RETROK_END, "end"},             {RETROK_PAGEUP, "pgup"},
    {RETROK_PAGEDOWN, "pgdn"},       {RETROK_INSERT, "ins"},          {RETROK_DELETE, "del"},
    {RETROK_LEFT, "left"},           {RETROK_RIGHT, "right"},         {RETROK_UP, "up"},
    {RETROK_DOWN, "down"},           {RETROK_RETURN, "enter"},        {RETROK_SPACE, "space"},
    {RETROK_TAB, "tab"},             {RETROK_BACKSPACE, "backspace"}, {RETROK_a, "a"},
    {RETROK_b, "b"},                 {RETROK_c, "c"},                 {RETROK_d, "d"},
    {RETROK_e, "e"},                 {RETROK_f, "f"},                 {RETROK_g, "g"},
    {RETROK_h, "h"},                 {RETROK_i, "i"},                 {RETROK_j, "j"},
    {RETROK_k, "k"},                 {RETROK_l, "l"},                 {RETROK_m, "m"},
    {RETROK_n, "n"},                 {RETROK_o, "o"},                 {RETROK_p, "p"},
    {RETROK_q, "q"},                 {RETROK_r, "r"},                 {RETROK_s, "s"},
    {RETROK_t, "t"},                 {RETROK_u, "u"},                 {RETROK_v, "v"},
    {RETROK_w, "w"},                 {RETROK_x, "x"},                 {RETROK_y, "y"},
    {RETROK_z, "z"},                 {RETROK_1, "1"},                 {RETROK_2, "2"},
    {RETROK_3, "3"},                 {RETROK_4, "4"},                 {RETROK_5, "5"},
    {RETROK_6, "6"},                 {RETROK_7, "7"},                 {RETROK_8, "8"},
    {RETROK_9, "9"},                 {RETROK_0, "0"},                 {RETROK_MINUS, "minus"},
    {RETROK_EQUALS, "equals"},       {RETROK_LEFTBRACKET, "lbracket"}, {RETROK_RIGHTBRACKET, "rbracket"},
    {RETROK_BACKSLASH, "backslash"}, {RETROK_SEMICOLON, "semicolon"}, {RETROK_QUOTE, "quote"},
    {RETROK_BACKQUOTE, "backquote"}, {RETROK_COMMA, "comma"},         {RETROK_PERIOD, "period"},
    {RETROK_SLASH, "slash"},         {RETROK_F1, "f1"},               {RETROK_F2, "f2"},
    {RETROK_F3, "f3"},               {RETROK_F4, "f4"},               {RETROK_F5, "f5"},
    {RETROK_F6, "f6"},               {RETROK_F7, "f7"},               {RETROK_F8, "f8"},
    {RETROK_F9, "f9"},               {RETROK_F10, "f10"},             {RETROK_F11, "f11"},
    {RETROK_F12, "f12"},             {RETROK_LSHIFT, "lshift"},       {RETROK_RSHIFT, "rshift"},
    {RETROK_LCTRL, "lctrl"},         {RETROK_RCTRL, "rctrl"},         {RETROK_LALT, "lalt"},
    {RETROK_RALT, "ralt"},           {RETROK_LSUPER, "lwin"},         {RETROK_RSUPER, "rwin"},
    {RETROK_MENU, "menu"},           {RETROK_CAPSLOCK, "capslock"},   {RETROK_SCROLLOCK, "scrolllock"},
    {RETROK_PRINT, "prtsc"},         {RETROK_PAUSE, "pause"},         {RETROK_OEM_102, "sc:56"},
};
// clang-format on

constexpr std::size_t kKeys = sizeof kNamed / sizeof kNamed[0];

// Resolves each name once and keeps entry i at index i, so the positions in kNamed are the ones
// Session counts with.
std::array<KeyboardKey, kKeys> make_keys() {
    std::array<KeyboardKey, kKeys> keys{};
    for (std::size_t i = 0; i < kKeys; ++i)
        keys[i] = {kNamed[i].code, pc::key_by_name(kNamed[i].name)};
    return keys;
}

} // namespace

// The span views a constant with static storage, so callers may keep it for the life of the
// program.
std::span<const PadButton> pad_buttons() {
    return kPad;
}

std::span<const KeyboardKey> keyboard_keys() {
    // Built on the first call and kept, so later calls cost no lookups; Session::sources asks for
    // the size again on each pass of its input loop. Being static, it also keeps the returned span
    // valid after the return.
    static const std::array<KeyboardKey, kKeys> keys = make_keys();
    return keys;
}

} // namespace libretro
