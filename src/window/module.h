/* The window module's interface: plain C, so that nothing of either C++
   runtime crosses it.

   The window lives in a module of its own, i3demo-window.so, which alone
   links SDL2 (and through it Xlib, Wayland, the sound servers): a headless
   run maps none of them, and starts as fast as a small program does. The
   executable opens it with dlopen when a window is to open, and never
   closes it (SDL's threads and atexit handlers may point into it until
   exit). Where it is: libexec/i3demo/i3demo-window.so beside the bin/
   that holds the executable (found through /proc/self/exe), in a build
   tree and in an installed or unpacked tree alike; no path is compiled
   in.

   The module is a back end and nothing more: a window that shows 320 x 200
   RGB pictures, the host's input as events, and a message box. It needs
   nothing from the executable (it is linked with no undefined symbol but
   the libraries it names) and exports one symbol, I3_WINDOW_ENTRY. Every
   rule of the run (the clock, the keys' way to the emulated keyboard, the
   key map, screenshots, what the title says, the settings and what is
   kept between runs) is the executable's own. The window's own look on the
   desktop is the module's: the demo's icon, the desktop entry's name as
   its class (X11) and app id (Wayland), and a smallest size of the
   picture at scale 1 (320 x 240, or 320 x 200 with square pixels).

   Versions: a change to what a field or a call means, or to the order of
   the fields, takes a new I3_WINDOW_INTERFACE. Fields and calls may be
   added at the end of a struct without one: each struct carries its own
   size, and a reader takes only the fields that size holds. */
#ifndef I3_WINDOW_MODULE_H
#define I3_WINDOW_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define I3_WINDOW_INTERFACE 2
#define I3_WINDOW_ENTRY "i3demo_window_module"

/* The picture: 320 x 200 pixels of 3 bytes (R, G, B, 0-255), row by row. */
#define I3_WINDOW_PICTURE_WIDTH 320
#define I3_WINDOW_PICTURE_HEIGHT 200

enum i3_window_filter { I3_WINDOW_SHARP_BILINEAR = 0, I3_WINDOW_NEAREST = 1 };

/* Who scales the picture: the GPU through SDL's renderer where the machine
   has a GPU device (no renderer, and no GL driver, is tried where it has
   none), SDL's renderer whatever it runs on, or the processor into the
   window's own framebuffer. A renderer named in SDL_RENDER_DRIVER is used
   as asked, unless the processor is asked for. */
enum i3_window_render {
    I3_WINDOW_RENDER_AUTO = 0,
    I3_WINDOW_RENDER_GPU = 1,
    I3_WINDOW_RENDER_PROCESSOR = 2
};

/* How the window looks and where it opens (i3demo's window options, and
   what the last run's window was). */
struct i3_window_config {
    size_t size;      /* sizeof(struct i3_window_config) */
    int scale;        /* the window's size: this many times 320 x 240, as
                         much of it as fits the desktop */
    int filter;       /* enum i3_window_filter */
    int integer;      /* whole multiples only */
    int no_aspect;    /* square pixels (no 4:3 correction) */
    int fullscreen;   /* desktop fullscreen from the start */
    int render;       /* enum i3_window_render */
    int width;        /* the window's size outside fullscreen instead of */
    int height;       /* scale's (0: scale's); never below the smallest */
    int has_position; /* 1: open at x, y (the desktop's coordinates) when */
    int x;            /* enough of the window is then on a display to be */
    int y;            /* reached; elsewhere, and at 0, centred */
};

/* The window's size and place outside fullscreen (as the user last left
   it, or as it opened), and whether it is in fullscreen now: what the next
   run may open with. */
struct i3_window_geometry {
    size_t size;      /* sizeof(struct i3_window_geometry) of the caller */
    int width;
    int height;
    int has_position; /* 0 when the place is not known */
    int x;
    int y;
    int fullscreen;
};

enum i3_window_event_type {
    I3_WINDOW_CLOSED = 1,     /* the user closed the window */
    I3_WINDOW_FOCUS_LOST = 2, /* the window lost the keyboard */
    I3_WINDOW_KEY = 3,        /* a key went down or up (never a repeat) */
    I3_WINDOW_SCREENSHOT = 4, /* the screenshot hotkey (F12) */
    I3_WINDOW_PAD_BUTTON = 5, /* a gamepad control went down or up */
    I3_WINDOW_PAD_STICK = 6,  /* a gamepad's left stick moved across */
    I3_WINDOW_PAD_GONE = 7    /* a gamepad was unplugged */
};

/* A gamepad's controls, as SDL's game controller names them, numbered as
   the executable's pad table (input/pad_table.h) has them; that table says
   what each plays. */
enum i3_window_pad_control {
    I3_PAD_DPAD_LEFT,
    I3_PAD_DPAD_RIGHT,
    I3_PAD_DPAD_UP,
    I3_PAD_DPAD_DOWN,
    I3_PAD_SOUTH,
    I3_PAD_EAST,
    I3_PAD_WEST,
    I3_PAD_NORTH,
    I3_PAD_START,
    I3_PAD_BACK
};

/* What the user did. The hotkeys that the module answers itself
   (Alt+Enter: fullscreen on or off) are no event; every key going up is
   one, hotkey or not. */
struct i3_window_event {
    int type;         /* enum i3_window_event_type */
    int down;         /* KEY, PAD_BUTTON: 1 down, 0 up */
    int scancode;     /* KEY: the key's USB HID usage (SDL_Scancode) */
    uint32_t pad;     /* PAD_*: the gamepad, a number that stays its own */
    int control;      /* PAD_BUTTON: enum i3_window_pad_control */
    double stick;     /* PAD_STICK: -1 (left) to 1 (right) */
};

/* One open window; the module's own. */
struct i3_window;

/* The calls. A call that fails writes why (one line, NUL-terminated, cut to
   why_size bytes) into `why`. No call throws or keeps a pointer it was
   given. */
struct i3_window_module {
    size_t size;   /* sizeof(struct i3_window_module) of the module */
    int interface; /* I3_WINDOW_INTERFACE of the module */

    /* Opens a window, black, as `config` says; NULL (and why) when none
       can be opened (no display, or SDL failed). */
    struct i3_window* (*open)(const struct i3_window_config* config, char* why,
                              size_t why_size);
    /* Closes it. */
    void (*close)(struct i3_window* window);
    /* Shows a picture (I3_WINDOW_PICTURE_WIDTH x _HEIGHT x 3 bytes). */
    void (*show)(struct i3_window* window, const uint8_t* rgb);
    /* The host's next event: 1 with it in `event`, or 0 when none has come
       within `timeout_ms` (0: only what is there now). It may return 0
       before the time is up. */
    int (*next_event)(struct i3_window* window, int timeout_ms, struct i3_window_event* event);
    /* Shows `text` in a message box titled `title` over the window, and
       returns when the user has closed it: 1, or 0 (and why) when no box
       could be shown. */
    int (*message_box)(struct i3_window* window, const char* title, const char* text,
                       char* why, size_t why_size);
    /* Sets the window's title (UTF-8); it is "i3demo" until then. */
    void (*set_title)(struct i3_window* window, const char* title);
    /* The window's geometry, into the fields that geometry->size holds:
       1, or 0 when there is none to give. */
    int (*geometry)(struct i3_window* window, struct i3_window_geometry* geometry);
};

/* The module's one entry point, by the name I3_WINDOW_ENTRY: its calls. */
typedef const struct i3_window_module* (*i3_window_entry)(void);

#ifdef __cplusplus
}
#endif

#endif
