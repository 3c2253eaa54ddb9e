// The page's core: fetches the demo's data, runs the WebAssembly module
// (i3demo.js, loaded after this file), draws its screen on the canvas and
// hands it the keyboard, the on-screen keys and gamepads.
//
// Other scripts of the page build on the global I3 object:
//   I3.events         an EventTarget: 'runstarted', 'runended' (detail:
//                     {status, ticks}), 'frame', 'console' (detail: text),
//                     'diagnostic' (detail: text), 'ready'
//   I3.loadData(dir)  fetches the eight files from `dir` (relative to the
//                     page, same origin only) into the machine's /data
//   I3.restart()      ends the run, if one is going, and starts a new one on
//                     what /data holds (ticks from 0)
//   I3.installData(files)  puts [name, bytes or null] pairs into /data
//   I3.holdStart(f)   before the first run, once the data is in, awaits
//                     f(); when it gives false the run does not start
//   I3.module         the emscripten Module (Module._ticks(), ...)
//
// Time: the program runs in its own waits (emscripten_sleep); the page does
// nothing between them but answer events. A key, button or gamepad change
// is given to the emulated keyboard at the start of the next timer tick.
'use strict';

var Module; // emscripten's, global: i3demo.js fills it in

const I3 = (() => {
  const DATA_FILES = ['back.pcx', 'z0.act', 'z1.act', 'z2.act', 'z3.act', 'z4.act', 'zz.act',
                      'z5.act'];
  const DATA_DIR = '/data';
  // host::PadControl's order (src/input/live_keys.h); which PC key each one
  // plays is decided there, by pad_key.
  const PAD = { DpadLeft: 0, DpadRight: 1, DpadUp: 2, DpadDown: 3, South: 4, East: 5, West: 6,
                North: 7, Start: 8, Back: 9, StickLeft: 10, StickRight: 11 };
  // The browser's standard gamepad mapping: button index -> control.
  const STANDARD_BUTTONS = [[0, PAD.South], [1, PAD.East], [2, PAD.West], [3, PAD.North],
                            [8, PAD.Back], [9, PAD.Start], [12, PAD.DpadUp],
                            [13, PAD.DpadDown], [14, PAD.DpadLeft], [15, PAD.DpadRight]];

  const $ = id => document.getElementById(id);
  const canvas = $('screen');
  const ctx = canvas.getContext('2d', { alpha: false });
  const picture = ctx.createImageData(320, 200);
  const consoleOut = $('console');
  const status = $('status');
  const again = $('again');
  const touchKeys = $('touch-keys');
  const touchToggle = $('touch-toggle');
  const events = new EventTarget();
  // performance.now() at the first frame and at the start of the last run.
  const timing = { firstFrame: null, runStart: null };
  let started = false;
  const emit = (type, detail) => events.dispatchEvent(new CustomEvent(type, { detail }));

  function setState(state, text) {
    document.body.dataset.state = state;
    status.textContent = text;
  }

  // --- data -------------------------------------------------------------

  // The folder `dir` names, relative to the page; only on the page's origin.
  function dataFolder(dir) {
    const url = new URL(dir.endsWith('/') ? dir : dir + '/', location.href);
    if (url.origin !== location.origin)
      throw new Error(`the data folder must be on this page's site, not ${url.origin}`);
    return url;
  }

  // The most the page reads of a file: a key script as the native --keys
  // takes it, and a data file far larger than any back.pcx or act (the
  // program reads 64 KiB of an act, and a PCX only until the screen is full).
  const MAX_KEYS_BYTES = 16 << 20;
  const MAX_DATA_BYTES = 16 << 20;

  // The body of `response`, refused past `limit` bytes: by the length it
  // announces, before anything is read, and while it streams (a length may
  // be missing, or be that of a compressed body). `tooLarge` makes the error.
  async function readBounded(response, limit, tooLarge) {
    const announced = Number(response.headers.get('Content-Length'));
    if (announced > limit) {
      if (response.body) response.body.cancel().catch(() => {});
      throw tooLarge();
    }
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > limit) {
        reader.cancel().catch(() => {});
        throw tooLarge();
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  const tooLargeData = name => () =>
    new Error(`${name} holds more than ${MAX_DATA_BYTES >> 20} MiB, more than the page reads`);

  // A file chosen or dropped, whose size is known before it is read.
  async function readFileBounded(file, limit, tooLarge) {
    if (file.size > limit) throw tooLarge();
    return new Uint8Array(await file.arrayBuffer());
  }

  // The eight files, a 404 as a missing file (null).
  async function fetchData(dir) {
    const folder = dataFolder(dir);
    return Promise.all(DATA_FILES.map(async name => {
      const response = await fetch(new URL(name, folder), { credentials: 'same-origin' });
      if (response.status === 404) return [name, null];
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return [name, await readBounded(response, MAX_DATA_BYTES, tooLargeData(name))];
    }));
  }

  function installData(files) {
    const FS = Module.FS;
    if (!FS.analyzePath(DATA_DIR).exists) FS.mkdir(DATA_DIR);
    for (const [name, bytes] of files) {
      const path = `${DATA_DIR}/${name}`;
      if (FS.analyzePath(path).exists) FS.unlink(path);
      if (bytes) FS.writeFile(path, bytes);
    }
  }

  let runtimeReady;
  const runtime = new Promise(resolve => { runtimeReady = resolve; });

  async function loadData(dir) {
    const files = await fetchData(dir);
    await runtime;
    installData(files);
  }

  function restart() {
    consoleOut.textContent = '';
    again.hidden = true;
    if (!started) {
      started = true;
      Module.callMain([]);
    } else {
      Module._web_restart();
    }
  }

  // --- the screen -------------------------------------------------------

  function drawFrame(ptr) {
    picture.data.set(Module.HEAPU8.subarray(ptr, ptr + picture.data.length));
    ctx.putImageData(picture, 0, 0);
    if (timing.firstFrame === null) timing.firstFrame = performance.now();
    emit('frame');
  }

  // --- keys -------------------------------------------------------------

  // Writes `text` (ASCII) into the module's key buffer.
  function putText(text) {
    const ptr = Module._web_text();
    const heap = Module.HEAPU8;
    const n = Math.min(text.length, 63);
    for (let i = 0; i < n; ++i) heap[ptr + i] = text.charCodeAt(i) & 0x7f;
    heap[ptr + n] = 0;
  }

  const ready = () => started && Module._web_text !== undefined;

  // A control of the page (button, file chooser, select) has the keys.
  function controlHasFocus() {
    const el = document.activeElement;
    return !!el && el !== document.body &&
           el.matches('button, input, select, textarea, [contenteditable=""], [contenteditable="true"]');
  }

  function onKey(e, down) {
    if (!ready() || controlHasFocus()) return;
    if (down && (e.code === 'Tab' || e.ctrlKey || e.altKey || e.metaKey)) return;
    putText(e.code);
    if (e.repeat) {
      // The emulated keyboard repeats held keys itself.
      if (Module._web_key_known()) e.preventDefault();
      return;
    }
    if (Module._web_key(down ? 1 : 0)) e.preventDefault();
  }
  window.addEventListener('keydown', e => onKey(e, true));
  window.addEventListener('keyup', e => onKey(e, false));

  function releaseAll() {
    for (const held of heldButtons.values()) held.clear();
    for (const b of touchKeys.querySelectorAll('button')) b.classList.remove('held');
    padState.clear();
    if (ready()) Module._web_release_all();
  }
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseAll(); });

  // --- on-screen keys (pointer events) ----------------------------------

  const heldButtons = new Map(); // button -> Set of pointer ids holding it
  for (const button of touchKeys.querySelectorAll('button[data-key]')) {
    const held = new Set();
    heldButtons.set(button, held);
    const send = down => {
      if (!ready()) return;
      putText(button.dataset.key);
      Module._web_button(down ? 1 : 0);
    };
    button.addEventListener('pointerdown', e => {
      e.preventDefault(); // no focus, no text selection
      // A touch captures its pointer; without it, leaving the button lets go.
      try { button.releasePointerCapture(e.pointerId); } catch (err) { /* not a live pointer */ }
      if (held.has(e.pointerId)) return;
      held.add(e.pointerId);
      button.classList.add('held');
      if (held.size === 1) send(true);
    });
    const up = e => {
      if (!held.delete(e.pointerId)) return;
      if (held.size === 0) {
        button.classList.remove('held');
        send(false);
      }
    };
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) button.addEventListener(type, up);
    button.addEventListener('contextmenu', e => e.preventDefault());
  }

  function showTouchKeys(on) {
    touchKeys.hidden = !on;
    document.body.classList.toggle('touch-keys', on);
    touchToggle.setAttribute('aria-pressed', String(on));
  }
  const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  showTouchKeys(touchScreen);

  // A page button does its work and gives the keys back to the demo.
  function action(button, f) {
    button.addEventListener('click', () => { f(); button.blur(); });
  }
  action(touchToggle, () => showTouchKeys(touchKeys.hidden));
  action($('fullscreen'), () => {
    const box = $('screen-box');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (box.requestFullscreen) box.requestFullscreen().catch(() => {});
  });
  action(again, restart);

  // --- gamepads, polled at every wake of the machine's wait -------------

  const padState = new Map(); // gamepad index -> Set of controls down

  function padControls(pad, deadZone) {
    const down = new Set();
    const buttons = pad.buttons || [];
    for (const [i, control] of STANDARD_BUTTONS)
      if (buttons[i] && (buttons[i].pressed || buttons[i].value > 0.5)) down.add(control);
    const x = pad.axes && pad.axes.length ? pad.axes[0] : 0;
    if (x < -deadZone) down.add(PAD.StickLeft);
    if (x > deadZone) down.add(PAD.StickRight);
    return down;
  }

  function pollGamepads() {
    if (!navigator.getGamepads) return;
    let pads;
    try { pads = navigator.getGamepads(); } catch (e) { return; }
    const deadZone = Module._web_stick_dead_zone();
    const seen = new Set();
    for (const pad of pads || []) {
      if (!pad || !pad.connected) continue;
      seen.add(pad.index);
      const now = padControls(pad, deadZone);
      const before = padState.get(pad.index) || new Set();
      for (const c of before) if (!now.has(c)) Module._web_pad(pad.index, c, 0);
      for (const c of now) if (!before.has(c)) Module._web_pad(pad.index, c, 1);
      padState.set(pad.index, now);
    }
    for (const [index, before] of padState) {
      if (seen.has(index)) continue;
      for (const c of before) Module._web_pad(index, c, 0);
      padState.delete(index);
    }
  }

  // --- the module ---------------------------------------------------------

  Module = {
    noInitialRun: true,
    print: text => console.log(text),
    printErr: text => console.warn(text),
    onRuntimeInitialized: () => runtimeReady(),
    onFrame: drawFrame,
    onConsole: text => {
      consoleOut.textContent += text;
      emit('console', text);
    },
    onDiagnostic: text => {
      console.warn(`i3demo: ${text}`);
      emit('diagnostic', text);
    },
    onWake: pollGamepads,
    onRunStarted: () => {
      timing.runStart = performance.now();
      setState('running', 'Running: the keys below play the demo.');
      emit('runstarted');
    },
    onRunEnded: (status, ticks) => {
      setState('ended', status === 0 ? 'The demo ended.' : `The demo ended (status ${status}).`);
      again.hidden = false;
      emit('runended', { status, ticks });
    },
    onAbort: what => setState('error', `The demo stopped: ${what}`),
  };

  const startHolds = [];

  // The data named by ?data=DIR, or the page's own folder.
  async function start() {
    const dir = new URLSearchParams(location.search).get('data') || '.';
    try {
      await loadData(dir);
    } catch (e) {
      setState('error', `Could not load the demo's data: ${e.message}`);
      return;
    }
    for (const hold of startHolds) if (!(await hold())) return;
    emit('ready');
    restart();
  }
  start();

  return { events, loadData, installData, restart, timing, get module() { return Module; },
           drawFrame, setState, DATA_FILES, holdStart: f => startHolds.push(f),
           MAX_KEYS_BYTES, MAX_DATA_BYTES, readBounded, readFileBounded, tooLargeData };
})();
